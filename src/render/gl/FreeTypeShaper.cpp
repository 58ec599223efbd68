/*
 * Shapes UI text with HarfBuzz and rasterises the resulting glyphs with FreeType into one atlas.
 * ChainFor resolves a FontSpec to a cached list of fallback faces; Shape cuts the text into runs
 * that share a face, shapes each run and looks up each glyph by face, size and glyph id, drawing
 * it on first use. Faces and chains are only ever added, so their vector indices stay usable as
 * cache keys, while references to them do not survive growth. Init must succeed first; until then
 * Metrics returns estimates and Shape returns 0. A full atlas is wiped and its generation raised,
 * which makes earlier quads stale.
 */
#include "render/gl/FreeTypeShaper.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "platform/Log.h"
#include "platform/ui/RichText.h"
#include "render/gl/FontAtlas.h"

namespace lf {
namespace {

// One opened font file, held by both libraries: ft finds and draws glyphs, hb shapes them. It has
// no destructor, so copies into the vector share the handles and Impl releases them once.
struct Face {
    std::string path;
    int index = 0;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    int ftPixels = 0;  // the size FreeType is set to
};

struct Chain {
    std::string key;
    std::vector<int> faces;  // into faces, fallback order
    hb_language_t language = nullptr;
};

// A cached glyph: its box relative to the pen with y up, and its atlas coordinates. A box of zero
// width marks a glyph with nothing to draw.
struct Slot {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Matching only the start lets tags with a region, such as "zh-tw", through. The test is
// case-sensitive.
bool IsCjkLanguage(const std::string& lang) {
    return lang.rfind("ja", 0) == 0 || lang.rfind("ko", 0) == 0 || lang.rfind("zh", 0) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Characters that keep the face of the text around them (spaces, joiners, combining marks, selectors).
bool FollowsNeighbour(char32_t cp) {
    // Without this, a space inside CJK text would jump to an earlier face in the chain that also
    // has a space and split the run, and a combining mark could be shaped apart from its base
    // letter.
    return cp == U' ' || cp == 0x200D || cp == 0x200C || (cp >= 0x0300 && cp <= 0x036F) ||
           (cp >= 0xFE00 && cp <= 0xFE0F);
}

}  // namespace

struct FreeTypeShaper::Impl {
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::vector<Chain> chains;
    std::unordered_map<uint64_t, Slot> glyphs;
    std::unordered_map<uint64_t, FontMetrics> metrics;
    hb_buffer_t* buffer = nullptr;
    int penX = 1, penY = 1, rowHeight = 0;

    ~Impl() {
        for (Face& f : faces) {
            if (f.hb) hb_font_destroy(f.hb);
            if (f.ft) FT_Done_Face(f.ft);
        }
        if (buffer) hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }

    // Returns the index in faces of this file and face, opening it if it is new, or -1 on failure.
    // Chains that end up with the same face therefore share it and its cached glyphs.
    int OpenFace(const std::string& path, int index) {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].path == path && faces[i].index == index) return static_cast<int>(i);
        Face f;
        f.path = path;
        f.index = index;
        if (FT_New_Face(library, path.c_str(), index, &f.ft) != 0) {
            Log::Warningf("Text: cannot open font {} (face {})", path, index);
            return -1;
        }
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
        if (!blob) {
            FT_Done_Face(f.ft);
            Log::Warningf("Text: cannot read font {}", path);
            return -1;
        }
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
        // The face holds its own reference to the blob, and the font to the face, so the local
        // ones are dropped here and destroying the font later frees all three.
        hb_blob_destroy(blob);
        f.hb = hb_font_create(face);
        hb_face_destroy(face);
        faces.push_back(f);
        return static_cast<int>(faces.size() - 1);
    }

    // Chains are cached by the whole spec, empty ones too, so a font that cannot be found is
    // searched for and logged once per spec. The returned reference is good only until another
    // chain is added.
    const Chain& ChainFor(const FontSpec& spec) {
        std::string key = spec.family + "|" + spec.language + "|" + std::to_string(spec.faceIndex);
        for (const Chain& c : chains)
            if (c.key == key) return c;
        Chain chain;
        chain.key = key;
        if (!spec.language.empty()) chain.language = hb_language_from_string(spec.language.c_str(), -1);
        const std::string family = spec.family.empty() ? "sans-serif" : spec.family;
        const std::string style = Lower(family).find("bold") != std::string::npos ? ":bold" : "";
        const std::string cjk = IsCjkLanguage(spec.language) ? spec.language : "zh-cn";
        auto add = [&](const std::string& pattern, int forcedIndex) {
            FontFile file = FontAtlas::Find(pattern);
            if (file.path.empty()) return;
            // A forced index counts only for a file that was not picked exactly, and a face
            // already in the chain is not added twice.
            int i = OpenFace(file.path, forcedIndex >= 0 && !file.exact ? forcedIndex : file.index);
            if (i >= 0 && std::find(chain.faces.begin(), chain.faces.end(), i) == chain.faces.end())
                chain.faces.push_back(i);
        };
        // For family "sans-serif:bold" and language "ja" the patterns are
        // "sans-serif:bold:lang=ja", "sans-serif:bold" and "sans-serif:bold:lang=ja" again. The
        // last repeats the first, and its face is dropped as a duplicate unless a forced index
        // made the first one differ.
        add(spec.language.empty() ? family : family + ":lang=" + spec.language, spec.faceIndex);
        add("sans-serif" + style, -1);
        add("sans-serif" + style + ":lang=" + cjk, -1);
        if (chain.faces.empty()) Log::Errorf("Text: no font found for \"{}\"", family);
        chains.push_back(std::move(chain));
        return chains.back();
    }

    void SetPixels(Face& f, int px) {
        if (f.ftPixels == px) return;
        FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(px));
        f.ftPixels = px;
    }
};

FreeTypeShaper::FreeTypeShaper(int atlasSize) : impl_(std::make_unique<Impl>()) {
    atlas_.width = atlas_.height = std::max(64, atlasSize);
    atlas_.pixels.assign(static_cast<size_t>(atlas_.width) * static_cast<size_t>(atlas_.height), 0);
    atlas_.version = 1;
    atlas_.generation = 1;
    // The whole image starts out dirty, so the first upload covers all of it.
    atlas_.dirtyTop = 0;
    atlas_.dirtyBottom = atlas_.height;
}

FreeTypeShaper::~FreeTypeShaper() = default;

bool FreeTypeShaper::Init() {
    if (impl_->library) return true;
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        Log::Error("Text: FreeType could not start; UI labels are not drawn");
        return false;
    }
    impl_->buffer = hb_buffer_create();
    return true;
}

bool FreeTypeShaper::ready() const {
    return impl_->library != nullptr;
}

// Counts cache entries, which include blank glyphs that take up no pixels.
int FreeTypeShaper::glyphCount() const {
    return static_cast<int>(impl_->glyphs.size());
}

std::string FreeTypeShaper::FacePath(const FontSpec& font, int* faceIndex) {
    if (!ready()) return {};
    const Chain& c = impl_->ChainFor(font);
    if (c.faces.empty()) return {};
    const Face& f = impl_->faces[static_cast<size_t>(c.faces.front())];
    if (faceIndex) *faceIndex = f.index;
    return f.path;
}

FontMetrics FreeTypeShaper::Metrics(const FontSpec& font, int px) {
    px = std::clamp(px, 1, 1024);
    if (!ready()) return {0.8f * px, -0.2f * px, 1.2f * px};
    const Chain& c = impl_->ChainFor(font);
    // The chain's index sits above the low 16 bits, which hold px; the clamp to 1024 keeps px
    // within them.
    uint64_t key = (static_cast<uint64_t>(&c - impl_->chains.data()) << 16) | static_cast<uint64_t>(px);
    if (auto it = impl_->metrics.find(key); it != impl_->metrics.end()) return it->second;
    FontMetrics m{0.8f * px, -0.2f * px, 1.2f * px};
    if (!c.faces.empty()) {
        Face& f = impl_->faces[static_cast<size_t>(c.faces.front())];
        impl_->SetPixels(f, px);
        const FT_Size_Metrics& sm = f.ft->size->metrics;
        m.ascender = static_cast<float>(sm.ascender) / 64.0f;
        m.descender = static_cast<float>(sm.descender) / 64.0f;
        // Some fonts give a height smaller than their own extent. With ascender 50, descender -14
        // and height 60, the line becomes 64 so that neighbouring lines do not overlap.
        m.lineHeight = std::max(static_cast<float>(sm.height) / 64.0f, m.ascender - m.descender);
    }
    impl_->metrics.emplace(key, m);
    return m;
}

// Appends the glyphs to out without clearing it and returns the total advance in pixels. Positions
// start from a pen at 0, so the caller adds the label's origin.
float FreeTypeShaper::Shape(const FontSpec& font, int px, std::string_view text,
                            std::vector<ShapedGlyph>& out) {
    px = std::clamp(px, 1, 1024);
    if (!ready() || text.empty()) return 0;
    Impl& I = *impl_;
    // Chains live in a vector that may grow: take the index, not a reference, across calls that add one.
    const size_t chainIndex = static_cast<size_t>(&I.ChainFor(font) - I.chains.data());
    if (I.chains[chainIndex].faces.empty()) return 0;

    float pen = 0;
    size_t i = 0;
    while (i < text.size()) {
        // One stretch of text in one face: the first face of the chain that has its first character.
        const Chain& chain = I.chains[chainIndex];
        size_t start = i;
        int faceSlot = -1;
        size_t end = i;
        while (end < text.size()) {
            size_t next = end;
            char32_t cp = NextCodePoint(text, next);
            int has = -1;
            if (FollowsNeighbour(cp) && faceSlot >= 0) {
                has = faceSlot;
            } else {
                for (size_t k = 0; k < chain.faces.size(); ++k)
                    if (FT_Get_Char_Index(I.faces[static_cast<size_t>(chain.faces[k])].ft, cp) != 0) {
                        has = static_cast<int>(k);
                        break;
                    }
                if (has < 0) has = faceSlot >= 0 ? faceSlot : 0;  // nobody has it: the missing-glyph box
            }
            // The first character fixes the run's face, and the run ends before the first
            // character that wants another. With a Latin face ahead of a CJK one, "A 日" gives the
            // run "A " in slot 0, the space following its neighbour, and then "日" in slot 1.
            if (faceSlot < 0) faceSlot = has;
            if (has != faceSlot) break;
            end = next;
        }
        i = end;
        const int faceIndex = chain.faces[static_cast<size_t>(faceSlot)];
        hb_language_t language = chain.language;

        hb_buffer_t* buf = I.buffer;
        hb_buffer_clear_contents(buf);
        // HarfBuzz gets the whole text plus the run's range, so it can see the context around the
        // run, and the cluster values come out as byte offsets into text rather than into the run.
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                           static_cast<int>(end - start));
        hb_buffer_guess_segment_properties(buf);
        // Set after the guess so that the chain's language replaces the guessed one.
        if (language) hb_buffer_set_language(buf, language);
        Face& face = I.faces[static_cast<size_t>(faceIndex)];
        // The scale is state of a font shared by all sizes, so it is set before each shaping. With
        // px * 64 units to the em, positions come back in 1/64 pixel: 640 is 10 pixels.
        hb_font_set_scale(face.hb, px * 64, px * 64);
        hb_shape(face.hb, buf, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        for (unsigned g = 0; g < count; ++g) {
            const uint32_t gid = info[g].codepoint;
            // After shaping, codepoint holds a glyph id, not a character. Face 1 at 20 pixels with
            // glyph 5 gives 0x0001001400000005.
            const uint64_t key =
                (static_cast<uint64_t>(faceIndex) << 48) | (static_cast<uint64_t>(px) << 32) | gid;
            auto it = I.glyphs.find(key);
            if (it == I.glyphs.end()) {
                Slot slot;
                Face& f = I.faces[static_cast<size_t>(faceIndex)];
                I.SetPixels(f, px);
                // Light hinting keeps stems crisp vertically without moving glyphs off HarfBuzz's advances.
                if (FT_Load_Glyph(f.ft, gid, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
                    FT_GlyphSlot s = f.ft->glyph;
                    int w = static_cast<int>(s->bitmap.width), h = static_cast<int>(s->bitmap.rows);
                    // Exactly the sizes that fit an empty atlas with the pen at 1, so no second
                    // check is needed after a wipe. A larger glyph is cached with an empty box and
                    // only advances the pen.
                    if (w > 0 && h > 0 && w + 2 < atlas_.width && h + 2 < atlas_.height) {
                        if (I.penX + w + 1 >= atlas_.width)
                            I.penX = 1, I.penY += I.rowHeight + 1, I.rowHeight = 0;
                        if (I.penY + h + 1 >= atlas_.height) {
                            // Full: start again. Labels see the new generation and shape anew.
                            std::fill(atlas_.pixels.begin(), atlas_.pixels.end(), 0);
                            I.glyphs.clear();
                            I.penX = I.penY = 1, I.rowHeight = 0;
                            // Quads handed out before the wipe, including those from earlier in
                            // this same call, now point at erased pixels; the new generation is
                            // how callers find out.
                            ++atlas_.generation;
                            atlas_.dirtyTop = 0;
                            atlas_.dirtyBottom = atlas_.height;
                        }
                        const int x = I.penX, y = I.penY;
                        for (int r = 0; r < h; ++r)
                            std::copy_n(
                                s->bitmap.buffer + r * s->bitmap.pitch, w,
                                atlas_.pixels.begin() + static_cast<long>((y + r) * atlas_.width + x));
                        I.penX += w + 1;
                        I.rowHeight = std::max(I.rowHeight, h);
                        // An empty range is moved to this glyph first. From 0 to 0, a glyph at y
                        // 300 with height 20 would otherwise mark rows 0 to 320 instead of 300 to
                        // 320.
                        if (atlas_.dirtyTop >= atlas_.dirtyBottom)
                            atlas_.dirtyTop = y, atlas_.dirtyBottom = y;
                        atlas_.dirtyTop = std::min(atlas_.dirtyTop, y);
                        atlas_.dirtyBottom = std::max(atlas_.dirtyBottom, y + h);
                        ++atlas_.version;
                        const float iw = 1.0f / static_cast<float>(atlas_.width);
                        const float ih = 1.0f / static_cast<float>(atlas_.height);
                        slot.x0 = static_cast<float>(s->bitmap_left);
                        slot.x1 = slot.x0 + static_cast<float>(w);
                        // bitmap_top is the height of the top row above the baseline: 14 with h =
                        // 18 gives y1 = 14 and y0 = -4. Image rows run down, so v0 belongs to y1
                        // and v1 to y0.
                        slot.y1 = static_cast<float>(s->bitmap_top);
                        slot.y0 = slot.y1 - static_cast<float>(h);
                        slot.u0 = static_cast<float>(x) * iw, slot.u1 = static_cast<float>(x + w) * iw;
                        slot.v0 = static_cast<float>(y) * ih, slot.v1 = static_cast<float>(y + h) * ih;
                    }
                }
                it = I.glyphs.emplace(key, slot).first;
            }
            const Slot& slot = it->second;
            const float advance = static_cast<float>(pos[g].x_advance) / 64.0f;
            // Blank glyphs add no quad, but their advance below still moves the pen.
            if (slot.x1 > slot.x0) {
                ShapedGlyph sg;
                sg.x = pen + static_cast<float>(pos[g].x_offset) / 64.0f;
                sg.y = static_cast<float>(pos[g].y_offset) / 64.0f;
                sg.advance = advance;
                sg.x0 = slot.x0, sg.y0 = slot.y0, sg.x1 = slot.x1, sg.y1 = slot.y1;
                sg.u0 = slot.u0, sg.v0 = slot.v0, sg.u1 = slot.u1, sg.v1 = slot.v1;
                sg.cluster = info[g].cluster;
                out.push_back(sg);
            }
            pen += advance;
        }
    }
    return pen;
}

}  // namespace lf
