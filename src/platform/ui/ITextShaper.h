// How the UI measures and places text: a shaper turns a run of UTF-8 text in a font at a pixel size into
// positioned glyphs with their place in a glyph atlas. The engine layer only declares it; the null shaper
// (NullTextShaper.h) gives fixed metrics so headless layout is the same on every machine, and the desktop
// build installs a FreeType + HarfBuzz shaper (render/gl/FreeTypeShaper.h) that finds fonts through
// fontconfig.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/FontSpec.h"

namespace lf {


// Line metrics in pixels at one pixel size; descender is negative (below the baseline).
struct FontMetrics {
    float ascender = 0;
    float descender = 0;
    float lineHeight = 0;
};

struct ShapedGlyph {
    float x = 0, y = 0;                    // pen position from the start of the shaped text (pixels, y up)
    float advance = 0;                     // how far this glyph moves the pen
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the bitmap's box from the pen on the baseline (y up)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // its place in the glyph atlas (v from the top)
    uint32_t cluster = 0;                  // byte offset in the shaped text of the character it draws
};

// The shaper's glyph coverage image (one byte per pixel, rows from the top). version changes whenever
// pixels change (the renderer re-uploads); generation changes when the atlas was cleared to make room,
// which makes every placed glyph's coordinates stale (labels lay themselves out again).
struct GlyphAtlasImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint64_t version = 0;
    uint32_t generation = 0;
    int dirtyTop = 0, dirtyBottom = 0;  // rows changed since the renderer last took them [top, bottom)
};

class ITextShaper {
public:
    virtual ~ITextShaper() = default;
    virtual FontMetrics Metrics(const FontSpec& font, int pixelSize) = 0;
    // Appends the glyphs of text (one line, no tags) shaped at pixelSize and returns its advance in pixels.
    // Characters no font has come out as the fallback glyph; spaces move the pen and add no glyph.
    virtual float Shape(const FontSpec& font, int pixelSize, std::string_view text,
                        std::vector<ShapedGlyph>& out) = 0;
    // The glyph atlas the glyphs' coordinates refer to (none for shapers that draw nothing).
    virtual const GlyphAtlasImage* atlas() const { return nullptr; }
    virtual GlyphAtlasImage* mutableAtlas() { return nullptr; }
    // Changes when earlier results are no longer valid (the atlas was cleared).
    virtual uint32_t generation() const { return 0; }
};

// The shaper the UI uses: the null shaper until the app installs another. Installing one (or null to go
// back) makes every label lay itself out again. The caller keeps the shaper alive while it is installed.
ITextShaper& CurrentTextShaper();
void SetTextShaper(ITextShaper* shaper);
// Changes each time SetTextShaper is called.
uint32_t TextShaperEpoch();

}  // namespace lf
