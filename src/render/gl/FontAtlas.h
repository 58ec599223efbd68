// Glyphs for the text renderer: FreeType faces found through fontconfig or a font folder (a Latin sans face,
// and the CJK face for Chinese texts), rasterised on demand into one 8-bit atlas image that the GL backend
// uploads when it changes. The inline icons of <sprite=N> (0 coin, 1 crown) live in the same atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lf {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates
    float width = 0, height = 0;           // bitmap size at the base size, pixels
    float bearingX = 0, bearingY = 0;      // offset of the bitmap from the pen, y up
    float advance = 0;                     // pen advance at the base size
    bool valid = false;
};

struct FontFile {
    std::string path;
    int index = 0;
    // The face was chosen for the pattern itself (a font folder's file): a face index a FontSpec forces
    // (fontconfig's numbering of a system collection) does not apply to it.
    bool exact = false;
};

class Json;

class FontAtlas {
public:
    static constexpr int kAtlasSize = 2048;
    static constexpr int kBaseSize = 56;  // pixel size the glyphs are rasterised at

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Finds the fonts through fontconfig and opens them; false when no Latin font can be loaded
    // (text is then skipped, the rest of the game still draws).
    bool Init();
    bool ready() const { return !faces_.empty(); }

    // The glyph of a code point (from the first face that has it), rasterised if new.
    const Glyph& GetGlyph(char32_t cp);
    // Icon glyphs for <sprite=N>; unknown numbers give the coin.
    const Glyph& GetIcon(int sprite);
    float lineHeight() const { return lineHeight_; }  // at the base size
    float ascender() const { return ascender_; }

    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

    // The best font for a pattern such as "sans-serif:bold", "Noto Sans CJK JP:lang=ja" or
    // "sans-serif:lang=zh-cn": from the data folder's fonts/ when it has an index (fonts.json, the
    // browser build's subset fonts), else fontconfig's match.
    static FontFile Find(const std::string& pattern);
    static constexpr const char* kFontFolder = "fonts";
    // The choice within one font folder's index: {"faces": [{"file", "index", "families": [...],
    // "languages": [...], "bold"}]}; the face of the family named, else one made for the pattern's
    // language, else the "sans-serif" face, each preferring the asked weight.
    static FontFile FindInFolder(const std::string& pattern, const Json& index, const std::string& folder);

private:
    bool Place(int w, int h, int& x, int& y);
    Glyph Store(const uint8_t* bitmap, int w, int h, int pitch, float bearingX, float bearingY,
                float advance);
    void MakeIcons();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<void*> faces_;  // FT_Face, in fallback order
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<Glyph> icons_;
    std::vector<uint8_t> pixels_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    float lineHeight_ = kBaseSize * 1.2f;
    float ascender_ = kBaseSize * 0.9f;
    bool dirty_ = true;
};

}  // namespace lf
