// A shaper with fixed metrics and no glyph images, for tests and headless runs: every character advances
// half the pixel size (a full one for CJK, kana, hangul and full-width forms), a space a quarter of it;
// the ascender is 0.8, the descender -0.2 and the line height 1.2 times the pixel size. Glyph boxes are
// the character cell (atlas coordinates zero), so draw data has the quads a real font would give.
#pragma once

#include "platform/ui/ITextShaper.h"

namespace lf {

class NullTextShaper : public ITextShaper {
public:
    FontMetrics Metrics(const FontSpec& font, int pixelSize) override;
    float Shape(const FontSpec& font, int pixelSize, std::string_view text,
                std::vector<ShapedGlyph>& out) override;

    // True for characters drawn a full em wide (CJK ideographs, kana, hangul, full-width forms).
    static bool IsWide(char32_t cp);
};

}  // namespace lf
