// Glyphs for the text renderer: FreeType faces found through fontconfig (a Latin sans face, and the
// CJK face for Chinese texts), rasterised on demand into one 8-bit atlas image that the GL backend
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
};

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

    // fontconfig's best match for a pattern such as "sans-serif:bold" or "sans-serif:lang=zh-cn".
    static FontFile Find(const std::string& pattern);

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
