/*
 * Turns code points into rectangles of one shared 8-bit image. Init finds and opens the faces and
 * draws the icons; after that GetGlyph rasterises a character on its first request, Store copies
 * the bitmap to a spot that Place reserves, and the result is cached by code point. Place fills
 * rows from left to right and top to bottom and frees nothing, so a full atlas is wiped together
 * with the glyph cache and the icons are drawn again. Font lookup is static and separate: Find
 * uses the font folder's index if there is one, otherwise fontconfig.
 */
#include "render/gl/FontAtlas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#if LF_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {

struct FontAtlas::Impl {
    FT_Library library = nullptr;
};

FontAtlas::FontAtlas()
    : impl_(std::make_unique<Impl>()), pixels_(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0) {}

FontAtlas::~FontAtlas() {
    // Faces go before the library, because FT_Done_FreeType destroys those still open and would
    // leave these handles stale.
    for (void* f : faces_) FT_Done_Face(static_cast<FT_Face>(f));
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

namespace {

std::string Lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The font folder's index, read once: data/fonts/fonts.json, when the build ships one.
const Json& FontFolderIndex() {
    static const Json index = [] {
        if (!Resources::Exists(std::string(FontAtlas::kFontFolder) + "/fonts.json")) return Json();
        return Resources::LoadJson(std::string(FontAtlas::kFontFolder) + "/fonts.json").value_or(Json());
    }();
    return index;
}

}  // namespace

// Scores each face and keeps the highest; the strict comparison lets the earlier entry win a tie.
// An empty path in the result means that no face scored.
FontFile FontAtlas::FindInFolder(const std::string& pattern, const Json& index, const std::string& folder) {
    // "Family:lang=xx:bold": the family, then attributes.
    std::string family, lang;
    bool bold = false;
    std::stringstream parts(pattern);
    std::string part;
    for (bool first = true; std::getline(parts, part, ':'); first = false) {
        part = Lowered(part);
        if (first)
            family = part;
        else if (part.rfind("lang=", 0) == 0)
            lang = part.substr(5);
        else if (part == "bold")
            bold = true;
    }
    if (family.empty()) family = "sans-serif";
    // Best face: the family named (its bold or regular cut as asked), else a face made for the language
    // (as fontconfig answers "sans-serif:lang=ja" with a Japanese face), else the sans-serif face.
    const Json* best = nullptr;
    int bestScore = 0;
    for (const Json& face : index["faces"].Items()) {
        bool familyMatch = false, langMatch = false;
        for (const Json& f : face["families"].Items()) familyMatch |= Lowered(f.AsString()) == family;
        for (const Json& l : face["languages"].Items())
            langMatch |= !lang.empty() && Lowered(l.AsString()) == lang;
        const bool sans = [&] {
            for (const Json& f : face["families"].Items())
                if (f.AsString() == "sans-serif") return true;
            return false;
        }();
        // The steps of 100 outweigh the 10 for weight, so weight decides only within one tier. For
        // "sans-serif:lang=ja" a regular Japanese face gets 200 + 10 and a regular sans-serif face
        // 100 + 10. The generic "sans-serif" is kept out of the 300 tier, where it would beat the
        // language match.
        int score = familyMatch && family != "sans-serif" ? 300 : langMatch ? 200 : sans ? 100 : 0;
        if (score == 0) continue;
        if (face["bold"].AsBool() == bold) score += 10;
        if (score > bestScore) best = &face, bestScore = score;
    }
    FontFile out;
    if (!best) return out;
    out.path = folder + "/" + (*best)["file"].AsString();
    out.index = static_cast<int>((*best)["index"].AsInt());
    out.exact = true;
    return out;
}

FontFile FontAtlas::Find(const std::string& pattern) {
    FontFile out;
    // Once there is an index, fontconfig is not asked, even if the folder cannot be resolved or no
    // face in it fits.
    if (const Json& index = FontFolderIndex(); index.IsObject()) {
        if (auto folder = Resources::Resolve(kFontFolder))
            return FindInFolder(pattern, index, folder->string());
        return out;
    }
#if LF_HAVE_FONTCONFIG
    if (!FcInit()) return out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return out;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        // The string belongs to match, so it is copied into out.path before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            out.path = reinterpret_cast<char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
#endif
    return out;
}

bool FontAtlas::Init() {
    if (!faces_.empty()) return true;
    if (FT_Init_FreeType(&impl_->library) != 0) {
        Log::Error("Text: FreeType could not start; labels are not drawn");
        return false;
    }
    // Latin first (bold reads better on small counters), then the CJK face for Chinese texts.
    for (const char* pattern : {"sans-serif:bold", "sans-serif:lang=zh-cn"}) {
        FontFile f = Find(pattern);
        if (f.path.empty()) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(impl_->library, f.path.c_str(), f.index, &face) != 0) {
            Log::Warningf("Text: cannot open font {} (face {})", f.path, f.index);
            continue;
        }
        FT_Set_Pixel_Sizes(face, 0, kBaseSize);
        faces_.push_back(face);
    }
    if (faces_.empty()) {
        Log::Error("Text: no font found (font folder or fontconfig); labels are not drawn");
        return false;
    }
    // FreeType gives these metrics in 1/64 pixel, so 4288 means 67 pixels. They come from
    // whichever face opened first, which is the CJK one if the Latin pattern failed. MakeIcons has
    // to follow, since it places the icons by ascender_.
    auto* first = static_cast<FT_Face>(faces_.front());
    lineHeight_ = static_cast<float>(first->size->metrics.height) / 64.0f;
    ascender_ = static_cast<float>(first->size->metrics.ascender) / 64.0f;
    MakeIcons();
    return true;
}

// Reserves a w by h spot and leaves one texel between neighbours. With penX_ at 2000 a width of 46
// still fits (2047), while 47 reaches 2048 and starts a new row.
bool FontAtlas::Place(int w, int h, int& x, int& y) {
    if (penX_ + w + 1 >= kAtlasSize) penX_ = 1, penY_ += rowHeight_ + 1, rowHeight_ = 0;
    if (penY_ + h + 1 >= kAtlasSize) return false;
    x = penX_, y = penY_;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
}

Glyph FontAtlas::Store(const uint8_t* bitmap, int w, int h, int pitch, float bearingX, float bearingY,
                       float advance) {
    Glyph g;
    g.advance = advance;
    g.valid = true;
    // Blank glyphs such as the space stay valid with a zero-size box: they move the pen but take
    // no atlas room.
    if (w <= 0 || h <= 0) return g;
    int x = 0, y = 0;
    if (!Place(w, h, x, y)) {
        // The atlas is full: start again. Glyphs in use are rasterised anew on demand.
        std::fill(pixels_.begin(), pixels_.end(), 0);
        glyphs_.clear();
        penX_ = penY_ = 1, rowHeight_ = 0;
        // GetIcon redraws the icons only when icons_ is empty, so they must be restored right
        // after the wipe. They are drawn in a buffer of their own, which leaves bitmap intact for
        // the copy below.
        MakeIcons();
        if (!Place(w, h, x, y)) return g;
    }
    for (int r = 0; r < h; ++r)
        std::copy_n(bitmap + r * pitch, w, pixels_.begin() + static_cast<long>((y + r) * kAtlasSize + x));
    float s = 1.0f / kAtlasSize;
    g.u0 = static_cast<float>(x) * s, g.v0 = static_cast<float>(y) * s;
    g.u1 = static_cast<float>(x + w) * s, g.v1 = static_cast<float>(y + h) * s;
    g.width = static_cast<float>(w), g.height = static_cast<float>(h);
    g.bearingX = bearingX, g.bearingY = bearingY;
    dirty_ = true;
    return g;
}

// The reference lasts until a wipe in Store clears glyphs_, so copy the glyph before asking for
// another.
const Glyph& FontAtlas::GetGlyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    for (void* fp : faces_) {
        auto* face = static_cast<FT_Face>(fp);
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        g = Store(slot->bitmap.buffer, static_cast<int>(slot->bitmap.width),
                  static_cast<int>(slot->bitmap.rows), slot->bitmap.pitch,
                  static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top),
                  static_cast<float>(slot->advance.x) / 64.0f);
        break;
    }
    // The replacement is stored under cp itself, so the faces are not searched again for it.
    // Excluding '?' ends the recursion: if no face has that either, an invalid Glyph is cached.
    if (!g.valid && cp != U'?') {
        Glyph q = GetGlyph(U'?');
        return glyphs_[cp] = q;
    }
    return glyphs_[cp] = g;
}

const Glyph& FontAtlas::GetIcon(int sprite) {
    if (icons_.empty()) MakeIcons();
    return icons_[static_cast<size_t>(sprite == 1 ? 1 : 0)];
}

// The coin (a disc with a raised rim and a bar) and the crown, drawn as coverage masks with a
// little anti-aliasing; the text colour (gold by default) tints them.
void FontAtlas::MakeIcons() {
    icons_.clear();
    const int n = kBaseSize;
    std::vector<uint8_t> img(static_cast<size_t>(n) * n);
    auto cover = [&](auto inside) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Tests 4 by 4 points per pixel and stores the share that lies inside the shape: 8
                // hits give 8 * 255 / 16 = 127. Shape coordinates run from -1 to 1 with y up,
                // while the image rows run down.
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside((static_cast<float>(x) + (sx + 0.5f) / 4) / n * 2 - 1,
                                       1 - (static_cast<float>(y) + (sy + 0.5f) / 4) / n * 2);
                img[static_cast<size_t>(y * n + x)] = static_cast<uint8_t>(hits * 255 / 16);
            }
    };
    cover([](float x, float y) {
        float r = std::sqrt(x * x + y * y);
        if (r > 0.92f) return 0;
        if (r > 0.8f) return 1;
        if (r > 0.68f) return 0;
        return (std::abs(x) < 0.14f && std::abs(y) < 0.45f) ? 0 : 1;
    });
    float adv = static_cast<float>(n) * 1.05f;
    icons_.push_back(Store(img.data(), n, n, n, 0, ascender_ * 0.95f, adv));
    cover([](float x, float y) {
        if (y < -0.55f || y > 0.75f || std::abs(x) > 0.9f) return 0;
        if (y < -0.2f) return 1;  // band
        // Three points rising from the band.
        float ax = std::abs(x);
        // Using abs(x) mirrors one side point to the other. The middle point tops out at 0.75 for
        // x = 0 and the side points at 0.55 for ax = 0.7; at ax = 0.3 the side slope is down to
        // 0.55 - 0.4 * 1.6 = -0.09, which forms the notch.
        float peak = ax < 0.3f ? 0.75f - ax * 1.2f : 0.55f - std::abs(ax - 0.7f) * 1.6f;
        if (ax < 0.3f) peak = std::max(peak, 0.15f + (0.3f - ax));
        return y < peak ? 1 : 0;
    });
    icons_.push_back(Store(img.data(), n, n, n, 0, ascender_ * 0.95f, adv));
}

}  // namespace lf
