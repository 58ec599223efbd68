// The desktop build's text shaper for the UI: fonts found through fontconfig from a FontSpec (a family or
// pattern, a language that picks the face of a collection: Noto Sans CJK JP, KR, SC... and HarfBuzz's
// shaping language), shaped by HarfBuzz (kerning, ligatures, CJK and Cyrillic forms) and rasterised by
// FreeType at the exact pixel size asked, into one 8-bit glyph atlas.
//
// Each font choice has a fallback chain: its own face, the Latin sans face (Latin, Cyrillic, Greek) and the
// CJK face for its language (Simplified Chinese when it names none), so a character missing from one face
// comes from the next; characters no face has draw as the first face's missing-glyph box.
// When the atlas is full it is cleared and its generation moves on; labels then lay themselves out again.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ITextShaper.h"

namespace lf {

class FreeTypeShaper : public ITextShaper {
public:
    static constexpr int kAtlasSize = 2048;

    explicit FreeTypeShaper(int atlasSize = kAtlasSize);
    ~FreeTypeShaper() override;
    FreeTypeShaper(const FreeTypeShaper&) = delete;
    FreeTypeShaper& operator=(const FreeTypeShaper&) = delete;

    // Starts FreeType; false (logged) when it cannot. Fonts are opened when first asked for.
    bool Init();
    bool ready() const;

    FontMetrics Metrics(const FontSpec& font, int pixelSize) override;
    float Shape(const FontSpec& font, int pixelSize, std::string_view text,
                std::vector<ShapedGlyph>& out) override;
    const GlyphAtlasImage* atlas() const override { return &atlas_; }
    GlyphAtlasImage* mutableAtlas() override { return &atlas_; }
    uint32_t generation() const override { return atlas_.generation; }

    // The font file and face index the spec's first face comes from (empty path: none found).
    std::string FacePath(const FontSpec& font, int* faceIndex = nullptr);
    int glyphCount() const;  // glyphs in the atlas now

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    GlyphAtlasImage atlas_;
};

}  // namespace lf
