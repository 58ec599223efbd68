// Lays rich text out in a box: runs (RichText.h) are shaped by the current text shaper at whole pixel
// sizes (the canvas scale times the font size, so glyphs are drawn one texel per pixel and stay sharp),
// broken into lines at spaces and between CJK characters (never before closing punctuation or after
// opening punctuation), aligned nine ways, and cut to the box by the overflow mode:
//   Overflow     lines run past the box;
//   Truncate     lines that do not fit below the box are left out;
//   Ellipsis     the same, and the last line shown ends in "…" (each line too wide for the box, when not
//                wrapping);
//   ShrinkToFit  the largest whole pixel size between minFontSize and fontSize at which the text fits.
// A word wider than a wrapping box is broken between characters. Inline icons are sized to the line's
// text and come from the UI atlas. Positions are in canvas units from the box's bottom-left corner.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/ui/ITextShaper.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiGeometry.h"

namespace lf {

class UiAtlas;
struct UiSprite;

enum class TextOverflow : uint8_t { Overflow, Truncate, Ellipsis, ShrinkToFit };

struct UiTextStyle {
    float fontSize = 36;  // canvas units (a line is about 1.2 of it)
    FontSpec font;
    UiAlign alignment = UiAlign::MiddleCenter;
    bool wrap = true;
    TextOverflow overflow = TextOverflow::Overflow;
    float minFontSize = 12;  // ShrinkToFit stops here
    float lineSpacing = 1;   // times the font's line height
};

struct UiTextQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // canvas units from the box's bottom-left corner
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Color color;  // the run's colour, when hasColor
    bool hasColor = false;
    bool sprite = false;  // an inline icon (UI atlas coordinates) instead of a glyph (glyph atlas)
    bool plain = false;   // an icon the atlas lacks: a plain quad
};

struct UiTextResult {
    std::vector<UiTextQuad> quads;
    Vector2 size{0};     // the block of text, canvas units
    float fontSize = 0;  // the size used (below the style's after shrinking)
    int lines = 0;
    bool cut = false;  // lines or characters were left out
};

class UiTextLayout {
public:
    void Layout(const std::vector<TextRun>& runs, const UiTextStyle& style, Vector2 box, float pixelsPerUnit,
                ITextShaper& shaper, UiTextResult& out);
    // The block's size with lines wrapped at maxWidth canvas units (<= 0: no wrapping).
    Vector2 Measure(const std::vector<TextRun>& runs, const UiTextStyle& style, float maxWidth,
                    float pixelsPerUnit, ITextShaper& shaper);

private:
    struct Piece {
        int run = -1;
        uint32_t begin = 0, end = 0;            // bytes of the run's text
        uint32_t glyphBegin = 0, glyphEnd = 0;  // into glyphs_
        int px = 0;
        float advance = 0;
        FontMetrics metrics;
        bool space = false;
        bool newline = false;
        bool breakBefore = false;
        const UiSprite* sprite = nullptr;
        bool isSprite = false;
        float spriteW = 0, spriteH = 0, spriteBottom = 0;
    };
    struct Placed {
        uint32_t piece = 0;
        uint32_t glyphBegin = 0, glyphEnd = 0;
        float x = 0;      // pen position on the line, pixels
        float shift = 0;  // pen offset of the first glyph within the piece (split pieces)
        float width = 0;
    };
    struct Line {
        uint32_t begin = 0, end = 0;  // into placed_
        float ink = 0;                // width without trailing spaces, pixels
        float ascender = 0, descender = 0, height = 0;
        bool any = false;
        int mark = -1;  // the ellipsis piece at the end of a cut line
        float markX = 0;
    };

    void Shape(const std::vector<TextRun>& runs, const UiTextStyle& style, float sizeScale, float ppu,
               ITextShaper& shaper);
    // Lines at maxWidth pixels (<= 0: unbounded); returns the block size in pixels.
    Vector2 Break(float maxWidth, const UiTextStyle& style);
    void AddToLine(Line& line, const Placed& p);
    void Ellipsize(Line& line, float limit, ITextShaper& shaper, const UiTextStyle& style);
    float LineBoxHeight(const Line& l, const UiTextStyle& style) const {
        return l.height * style.lineSpacing;
    }

    std::vector<Piece> pieces_;
    std::vector<ShapedGlyph> glyphs_;
    std::vector<Placed> placed_;
    std::vector<Line> lines_;
    const std::vector<TextRun>* runs_ = nullptr;
    FontMetrics baseMetrics_;
};

}  // namespace lf
