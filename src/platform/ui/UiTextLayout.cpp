/*
 * Turns rich text runs into quads through member lists used as scratch space. Shape cuts the runs
 * into pieces and glyphs, Break places the pieces on lines, and Layout picks the lines to show and
 * emits their quads; Measure stops after Break. The stages refer to one another by index, so Break
 * needs a fresh Shape, and another Shape makes the placed pieces and lines stale. Work is done in
 * pixels with y pointing up, and divided by ppu only on the way out.
 */
#include "platform/ui/UiTextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/NullTextShaper.h"
#include "platform/ui/UiAtlas.h"

namespace lf {
namespace {

bool IsSpace(char32_t cp) {
    return cp == U' ' || cp == U'\t' || cp == 0x3000;
}

// Korean puts spaces between words, so its wide characters are kept out of BreaksAnywhere and wrap
// at spaces like Latin text.
bool IsHangul(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7A3);
}

// Scripts written without spaces: a line may break between any two of their characters.
bool BreaksAnywhere(char32_t cp) {
    return NullTextShaper::IsWide(cp) && !IsHangul(cp);
}

// Characters a line must not start with (closing marks, small kana, the prolonged sound mark) ...
bool NoBreakBefore(char32_t cp) {
    static const char32_t kList[] = {
        U'、', U'。', U'，', U'．', U'・', U'：', U'；', U'？', U'！', U'ー', U'）', U'」', U'』',
        U'】', U'〕', U'〉', U'》', U'”',  U'’',  U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ',
        U'ゅ', U'ょ', U'ゎ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ',
        U'々', U'…',  U',',  U'.',  U'!',  U'?',  U';',  U':',  U')',  U']',  U'}',  U'%'};
    return std::find(std::begin(kList), std::end(kList), cp) != std::end(kList);
}

// ... and characters it must not end with (opening marks).
bool NoBreakAfter(char32_t cp) {
    static const char32_t kList[] = {U'（', U'「', U'『', U'【', U'〔', U'〈',
                                     U'《', U'“',  U'‘',  U'(',  U'[',  U'{'};
    return std::find(std::begin(kList), std::end(kList), cp) != std::end(kList);
}

// Rounds to a whole pixel but never below 1, so a tiny size still gives the shaper something to
// work with: 36 units at 0.5 give 18, 0.3 units at 1 give 1.
int PixelSize(float units, float ppu) {
    return std::max(1, static_cast<int>(std::lround(units * ppu)));
}

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

}  // namespace

void UiTextLayout::Shape(const std::vector<TextRun>& runs, const UiTextStyle& style, float sizeScale,
                         float ppu, ITextShaper& shaper) {
    runs_ = &runs;
    pieces_.clear();
    glyphs_.clear();
    baseMetrics_ = shaper.Metrics(style.font, PixelSize(style.fontSize * sizeScale, ppu));
    const UiAtlas& atlas = UiAtlas::Main();

    char32_t prev = 0;  // the previous character (0: start, or an icon)
    bool prevSpace = false;
    // prev and prevSpace outlive the run, so a change of style inside a word opens a new piece but
    // adds no break opportunity.
    for (size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        // A size given in points replaces the style's size and the run's scale, but still follows
        // sizeScale, so ShrinkToFit keeps the proportions between runs.
        const float units = (run.points > 0 ? run.points : style.fontSize * run.scale) * sizeScale;
        const int px = PixelSize(units, ppu);
        const FontMetrics m = shaper.Metrics(style.font, px);
        if (run.IsSprite()) {
            Piece p;
            p.run = static_cast<int>(r);
            p.px = px;
            p.metrics = m;
            p.isSprite = true;
            // An icon offers a break before it only after a space; straight after text it stays
            // with that word.
            p.breakBefore = prevSpace;
            const std::string& name =
                run.sprite >= 0 ? UiAtlas::InlineSpriteName(run.sprite) : run.spriteName;
            p.sprite = name.empty() ? nullptr : atlas.Resolve(name);
            // The icon stands a little below the baseline and reaches a little above the capitals, so its
            // middle is the capitals' middle.
            p.spriteH = static_cast<float>(px) * 0.95f;
            float aspect = p.sprite && p.sprite->height > 0 ? p.sprite->width / p.sprite->height : 1.0f;
            p.spriteW = p.spriteH * aspect;
            p.spriteBottom = -static_cast<float>(px) * 0.13f;
            p.advance = p.spriteW + static_cast<float>(px) * 0.08f;
            pieces_.push_back(p);
            prev = 0;
            prevSpace = false;
            continue;
        }
        const std::string& text = run.text;
        size_t i = 0;
        Piece cur;
        bool open = false;
        // Ends the open piece before byte `end` and shapes it alone. Its glyphs are appended to
        // glyphs_, so the indices taken before and after the call mark its range; a newline keeps
        // an empty range and no advance.
        auto close = [&](size_t end) {
            if (!open) return;
            cur.end = static_cast<uint32_t>(end);
            cur.glyphBegin = static_cast<uint32_t>(glyphs_.size());
            if (!cur.newline)
                cur.advance = shaper.Shape(
                    style.font, px, std::string_view(text).substr(cur.begin, cur.end - cur.begin), glyphs_);
            cur.glyphEnd = static_cast<uint32_t>(glyphs_.size());
            pieces_.push_back(cur);
            open = false;
        };
        while (i < text.size()) {
            size_t at = i;
            char32_t cp = NextCodePoint(text, i);
            if (cp == U'\r') continue;
            bool space = IsSpace(cp);
            bool newline = cp == U'\n';
            bool breakHere = false;
            if (!space && !newline) {
                // After a space any character may start a line, even one NoBreakBefore lists; the
                // lists only veto breaks inside unspaced text. In "日本。" a break is offered before
                // 本 but not before 。
                if (prevSpace)
                    breakHere = true;
                else if (prev != 0 && (BreaksAnywhere(cp) || BreaksAnywhere(prev)) && !NoBreakBefore(cp) &&
                         !NoBreakAfter(prev))
                    breakHere = true;
            }
            // Spaces and ink go into separate pieces so that Break can leave trailing spaces out
            // of a line's width: "ab cd" becomes "ab", " " and "cd", with breakBefore only on
            // "cd". A newline is always a piece by itself.
            bool newPiece = !open || newline || cur.newline || space != cur.space || breakHere;
            if (newPiece) {
                close(at);
                cur = Piece{};
                cur.run = static_cast<int>(r);
                cur.begin = static_cast<uint32_t>(at);
                cur.px = px;
                cur.metrics = m;
                cur.space = space;
                cur.newline = newline;
                cur.breakBefore = breakHere;
                open = true;
            }
            prev = newline ? 0 : cp;
            prevSpace = space;
            if (newline) prevSpace = false;
        }
        close(text.size());
    }
}

// The line box grows to its tallest piece; descenders are negative, hence the min. `line` must be
// the newest line, since its end is set to the end of placed_. Trailing spaces do not extend ink,
// so they do not affect alignment.
void UiTextLayout::AddToLine(Line& line, const Placed& p) {
    const Piece& pc = pieces_[p.piece];
    if (!line.any) {
        line.ascender = pc.metrics.ascender;
        line.descender = pc.metrics.descender;
        line.height = pc.metrics.lineHeight;
        line.any = true;
    } else {
        line.ascender = std::max(line.ascender, pc.metrics.ascender);
        line.descender = std::min(line.descender, pc.metrics.descender);
        line.height = std::max(line.height, pc.metrics.lineHeight);
    }
    placed_.push_back(p);
    line.end = static_cast<uint32_t>(placed_.size());
    if (!pc.space) line.ink = p.x + p.width;
}

Vector2 UiTextLayout::Break(float maxWidth, const UiTextStyle& style) {
    placed_.clear();
    lines_.clear();
    const bool wrap = maxWidth > 0 && std::isfinite(maxWidth);
    Line line;
    float x = 0;
    auto newLine = [&] {
        // Only text without any pieces gets here with nothing measured; it takes one line of the
        // style's own height.
        if (!line.any) {
            line.ascender = baseMetrics_.ascender;
            line.descender = baseMetrics_.descender;
            line.height = baseMetrics_.lineHeight;
        }
        lines_.push_back(line);
        line = Line{};
        line.begin = line.end = static_cast<uint32_t>(placed_.size());
        x = 0;
    };

    size_t w = 0;
    while (w < pieces_.size()) {
        if (pieces_[w].newline) {
            // The newline's own size counts for an empty line ("a\n\nb" keeps its gap).
            if (!line.any) {
                const FontMetrics& m = pieces_[w].metrics;
                line.ascender = m.ascender, line.descender = m.descender, line.height = m.lineHeight;
                line.any = true;
            }
            newLine();
            ++w;
            continue;
        }
        // A word: pieces up to the next break opportunity or newline.
        size_t end = w + 1;
        while (end < pieces_.size() && !pieces_[end].breakBefore && !pieces_[end].newline) ++end;
        // full includes the word's trailing spaces, ink does not. Only ink is tested, so spaces
        // may hang past the edge: at width 100 with x = 60, a word of ink 38 and a space of 5
        // stays, and x becomes 103.
        float full = 0, ink = 0;
        for (size_t k = w; k < end; ++k) {
            full += pieces_[k].advance;
            if (!pieces_[k].space) ink = full;
        }
        if (wrap && x > 0 && x + ink > maxWidth) newLine();
        if (wrap && ink > maxWidth) {
            // Too wide for any line: break between characters.
            for (size_t k = w; k < end; ++k) {
                const Piece& pc = pieces_[k];
                // Icons and pieces without glyphs cannot be split and move to a new line whole;
                // spaces never force one.
                if (pc.space || pc.isSprite || pc.glyphBegin == pc.glyphEnd) {
                    if (!pc.space && x > 0 && x + pc.advance > maxWidth) newLine();
                    AddToLine(line, {static_cast<uint32_t>(k), pc.glyphBegin, pc.glyphEnd, x, 0, pc.advance});
                    x += pc.advance;
                    continue;
                }
                uint32_t g = pc.glyphBegin;
                while (g < pc.glyphEnd) {
                    // Glyph positions count from the start of the piece, so the first glyph's
                    // position is subtracted for each part. With four glyphs of 10 and width 25,
                    // the first part takes two glyphs (20, since 30 is too wide); the second has
                    // shift 20 and is 20 wide again.
                    float shift = glyphs_[g].x;
                    uint32_t e = g;
                    float width = 0;
                    while (e < pc.glyphEnd) {
                        float right = glyphs_[e].x - shift + glyphs_[e].advance;
                        if (e > g && x + right > maxWidth) break;
                        // The first glyph is refused only when something is already on the line.
                        // On an empty line it is taken however wide it is, so the retry after
                        // newLine makes progress and the loop ends.
                        if (e == g && x > 0 && x + right > maxWidth) break;
                        width = right;
                        ++e;
                    }
                    if (e == g) {
                        newLine();
                        continue;
                    }
                    // The last piece of the word keeps its trailing advance (spacing after the glyphs).
                    if (e == pc.glyphEnd) width = pc.advance - shift;
                    AddToLine(line, {static_cast<uint32_t>(k), g, e, x, shift, width});
                    x += width;
                    g = e;
                    if (g < pc.glyphEnd) newLine();
                }
            }
        } else {
            for (size_t k = w; k < end; ++k) {
                const Piece& pc = pieces_[k];
                AddToLine(line, {static_cast<uint32_t>(k), pc.glyphBegin, pc.glyphEnd, x, 0, pc.advance});
                x += pc.advance;
            }
        }
        w = end;
    }
    // A closing newline has already ended its line, so "a\n" gives one line rather than two.
    if (line.any || lines_.empty()) newLine();

    float width = 0, height = 0;
    for (const Line& l : lines_) {
        width = std::max(width, l.ink);
        height += LineBoxHeight(l, style);
    }
    return {width, height};
}

// Cuts the line back from its end until the ellipsis fits within `limit` pixels, then records the
// mark. The line's height is left as it was, so the count of lines that fit stays right.
void UiTextLayout::Ellipsize(Line& line, float limit, ITextShaper& shaper, const UiTextStyle& style) {
    // The mark takes the style of the last thing on the line.
    const Piece* last = nullptr;
    for (uint32_t i = line.end; i > line.begin; --i)
        if (!pieces_[placed_[i - 1].piece].newline) {
            last = &pieces_[placed_[i - 1].piece];
            break;
        }
    Piece mark;
    mark.run = last ? last->run : -1;
    mark.px = last ? last->px : std::max(1, static_cast<int>(baseMetrics_.lineHeight / 1.2f));
    mark.metrics = last ? last->metrics : baseMetrics_;
    mark.glyphBegin = static_cast<uint32_t>(glyphs_.size());
    mark.advance = shaper.Shape(style.font, mark.px, "\xE2\x80\xA6", glyphs_);
    mark.glyphEnd = static_cast<uint32_t>(glyphs_.size());
    const float room = std::max(0.0f, limit - mark.advance);

    // Drop what ends past the room, cutting a piece between glyphs, and the spaces before the cut.
    uint32_t end = line.end;
    float ink = 0;
    // With limit 100 and a mark of 10, room is 90. Take a word from 0 to 50, a space up to 55 and
    // then five glyphs of 10: three of them end at 85, so the mark goes at 85 and ink becomes 95.
    while (end > line.begin) {
        Placed& p = placed_[end - 1];
        const Piece& pc = pieces_[p.piece];
        if (pc.space) {
            --end;
            continue;
        }
        if (p.x + p.width <= room) {
            ink = p.x + p.width;
            break;
        }
        if (!pc.isSprite) {
            uint32_t e = p.glyphBegin;
            float width = 0;
            while (e < p.glyphEnd) {
                float right = glyphs_[e].x - p.shift + glyphs_[e].advance;
                if (p.x + right > room) break;
                width = right;
                ++e;
            }
            if (e > p.glyphBegin) {
                p.glyphEnd = e;
                p.width = width;
                ink = p.x + width;
                break;
            }
        }
        --end;
    }
    // Lines are ranges of the placed list: shortening the range drops the rest, and the mark is kept
    // with the line.
    line.end = end;
    // This may reallocate pieces_, so `last` must not be used from here on.
    pieces_.push_back(mark);
    line.mark = static_cast<int>(pieces_.size() - 1);
    line.markX = ink;
    line.ink = ink + mark.advance;
}

Vector2 UiTextLayout::Measure(const std::vector<TextRun>& runs, const UiTextStyle& style, float maxWidth,
                              float ppu, ITextShaper& shaper) {
    // The negated test sends NaN to 1 as well as zero and negative scales.
    if (!(ppu > 0)) ppu = 1;
    Shape(runs, style, 1.0f, ppu, shaper);
    Vector2 px = Break(maxWidth > 0 ? maxWidth * ppu : kUnbounded, style);
    return px / ppu;
}

void UiTextLayout::Layout(const std::vector<TextRun>& runs, const UiTextStyle& style, Vector2 box, float ppu,
                          ITextShaper& shaper, UiTextResult& out) {
    out.quads.clear();
    out.cut = false;
    if (!(ppu > 0)) ppu = 1;
    const Vector2 boxPx = glm::max(box * ppu, Vector2(0));
    // At least one pixel, because Break reads a width of 0 as no wrapping.
    const float maxWidth = style.wrap ? std::max(boxPx.x, 1.0f) : kUnbounded;

    float sizeScale = 1.0f;
    Shape(runs, style, sizeScale, ppu, shaper);
    Vector2 block = Break(maxWidth, style);
    if (style.overflow == TextOverflow::ShrinkToFit) {
        auto fits = [&](Vector2 b) { return b.x <= boxPx.x + 0.01f && b.y <= boxPx.y + 0.01f; };
        if (!fits(block)) {
            // The largest whole pixel size that fits, down to the minimum.
            const int basePx = PixelSize(style.fontSize, ppu);
            // Binary search, on the premise that a smaller size fits whenever a larger one does.
            // From 36 down to 12 it tries 23 first, then 29 if that fits or 17 if not. best starts
            // at the minimum, which is used even when it is still too large.
            int lo = std::min(basePx, PixelSize(std::min(style.minFontSize, style.fontSize), ppu));
            int hi = basePx - 1;
            int best = lo;
            while (lo <= hi) {
                int mid = (lo + hi) / 2;
                float s = static_cast<float>(mid) / static_cast<float>(basePx);
                Shape(runs, style, s, ppu, shaper);
                if (fits(Break(maxWidth, style)))
                    best = mid, lo = mid + 1;
                else
                    hi = mid - 1;
            }
            sizeScale = static_cast<float>(best) / static_cast<float>(basePx);
            // The members hold the result of the last size tried, which need not be the best one,
            // so both stages run again.
            Shape(runs, style, sizeScale, ppu, shaper);
            block = Break(maxWidth, style);
        }
    }

    // Lines that fit below the box (the first one always shows).
    size_t shown = lines_.size();
    if (style.overflow == TextOverflow::Truncate || style.overflow == TextOverflow::Ellipsis) {
        float h = 0;
        shown = 0;
        for (const Line& l : lines_) {
            float lh = LineBoxHeight(l, style);
            if (shown > 0 && h + lh > boxPx.y + 0.01f) break;
            h += lh;
            ++shown;
        }
        out.cut = shown < lines_.size();
        if (style.overflow == TextOverflow::Ellipsis) {
            for (size_t i = 0; i < shown; ++i) {
                bool lastShown = i + 1 == shown;
                // The last shown line gets the mark when lines below it were dropped, even if it
                // fits by itself; other lines only when too wide.
                if ((lastShown && out.cut) || lines_[i].ink > boxPx.x + 0.01f) {
                    Ellipsize(lines_[i], boxPx.x, shaper, style);
                    out.cut = true;
                }
            }
        }
        // Dropped and shortened lines change the block, and the alignment below depends on its
        // size.
        block = {0, 0};
        for (size_t i = 0; i < shown; ++i) {
            block.x = std::max(block.x, lines_[i].ink);
            block.y += LineBoxHeight(lines_[i], style);
        }
    }

    const float hf = HorizontalFactor(style.alignment);
    const float vf = VerticalFactor(style.alignment);
    // Lines are laid from the top down. A block of 60 in a box of 100 with vf 0.5 starts at 60 +
    // 20 = 80; a factor of 0 rests it on the bottom edge.
    float top = block.y + (boxPx.y - block.y) * vf;
    const float inv = 1.0f / ppu;
    for (size_t li = 0; li < shown; ++li) {
        const Line& l = lines_[li];
        const float boxH = LineBoxHeight(l, style);
        // Spare line height is shared equally above and below the text: with top 80, line box 48,
        // ascender 30 and descender -10, 8 is left over and the baseline is 80 - 4 - 30 = 46.
        const float baseline = top - (boxH - (l.ascender - l.descender)) * 0.5f - l.ascender;
        top -= boxH;
        const float lineX = (boxPx.x - l.ink) * hf;
        // The mark is drawn as one extra entry, built on the fly because the slot at l.end in
        // placed_ may hold a dropped piece or the next line's first one.
        const uint32_t count = l.end - l.begin + (l.mark >= 0 ? 1 : 0);
        for (uint32_t k = 0; k < count; ++k) {
            Placed markPlace;
            if (l.begin + k == l.end) {
                const Piece& m = pieces_[static_cast<size_t>(l.mark)];
                markPlace = {static_cast<uint32_t>(l.mark), m.glyphBegin, m.glyphEnd, l.markX, 0, m.advance};
            }
            const Placed& p = l.begin + k < l.end ? placed_[l.begin + k] : markPlace;
            const Piece& pc = pieces_[p.piece];
            const TextRun* run = pc.run >= 0 ? &(*runs_)[static_cast<size_t>(pc.run)] : nullptr;
            UiTextQuad q;
            q.hasColor = run && run->hasColor;
            if (q.hasColor) q.color = run->color;
            if (pc.isSprite) {
                q.sprite = true;
                q.plain = pc.sprite == nullptr;
                q.x0 = (lineX + p.x) * inv;
                q.x1 = (lineX + p.x + pc.spriteW) * inv;
                q.y0 = (baseline + pc.spriteBottom) * inv;
                q.y1 = (baseline + pc.spriteBottom + pc.spriteH) * inv;
                if (pc.sprite)
                    q.u0 = pc.sprite->u0, q.v0 = pc.sprite->v0, q.u1 = pc.sprite->u1, q.v1 = pc.sprite->v1;
                out.quads.push_back(q);
                continue;
            }
            for (uint32_t g = p.glyphBegin; g < p.glyphEnd; ++g) {
                const ShapedGlyph& sg = glyphs_[g];
                // A glyph with an empty box needs no quad; the others keep their shaped positions,
                // so skipping it moves nothing.
                if (sg.x1 <= sg.x0 || sg.y1 <= sg.y0) continue;
                float gx = lineX + p.x + sg.x - p.shift;
                float gy = baseline + sg.y;
                q.x0 = (gx + sg.x0) * inv, q.x1 = (gx + sg.x1) * inv;
                q.y0 = (gy + sg.y0) * inv, q.y1 = (gy + sg.y1) * inv;
                q.u0 = sg.u0, q.v0 = sg.v0, q.u1 = sg.u1, q.v1 = sg.v1;
                out.quads.push_back(q);
            }
        }
    }
    out.size = block * inv;
    out.fontSize = style.fontSize * sizeScale;
    out.lines = static_cast<int>(shown);
}

}  // namespace lf
