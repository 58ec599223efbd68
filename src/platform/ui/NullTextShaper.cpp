/*
 * Lays out text by arithmetic alone, and holds the process-wide choice of shaper.
 * CurrentTextShaper hands out the installed shaper or, while none is set, one shared default built
 * on first use. Each install moves an epoch number, which a caller can compare with the one it
 * last saw to learn that its layout is out of date.
 */
#include "platform/ui/NullTextShaper.h"

#include "platform/ui/RichText.h"

namespace lf {
namespace {

NullTextShaper& DefaultShaper() {
    static NullTextShaper shaper;
    return shaper;
}

ITextShaper* g_shaper = nullptr;
uint32_t g_epoch = 1;

}  // namespace

ITextShaper& CurrentTextShaper() {
    return g_shaper ? *g_shaper : DefaultShaper();
}

// The pointer is borrowed and never deleted here. The epoch moves even when the same shaper is set
// again.
void SetTextShaper(ITextShaper* shaper) {
    g_shaper = shaper;
    ++g_epoch;
}

uint32_t TextShaperEpoch() {
    return g_epoch;
}

bool NullTextShaper::IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) ||  // hangul jamo
           (cp >= 0x2E80 && cp <= 0x303E) ||  // CJK radicals, punctuation
           (cp >= 0x3041 && cp <= 0x33FF) ||  // kana, CJK symbols
           (cp >= 0x3400 && cp <= 0x4DBF) ||  // CJK extension A
           (cp >= 0x4E00 && cp <= 0x9FFF) ||  // CJK unified ideographs
           (cp >= 0xAC00 && cp <= 0xD7A3) ||  // hangul syllables
           (cp >= 0xF900 && cp <= 0xFAFF) ||  // CJK compatibility ideographs
           (cp >= 0xFF01 && cp <= 0xFF60) ||  // full-width forms
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

FontMetrics NullTextShaper::Metrics(const FontSpec& /*font*/, int pixelSize) {
    float s = static_cast<float>(pixelSize);
    return {0.8f * s, -0.2f * s, 1.2f * s};
}

float NullTextShaper::Shape(const FontSpec& /*font*/, int pixelSize, std::string_view text,
                            std::vector<ShapedGlyph>& out) {
    const float s = static_cast<float>(pixelSize);
    // At size 20 an A, a space and a CJK ideograph move the pen by 10, 5 and 20, so the glyphs sit
    // at 0 and 15 and the result is 35.
    float pen = 0;
    size_t i = 0;
    while (i < text.size()) {
        // Kept before decoding moves i, so that cluster is the character's first byte.
        size_t at = i;
        char32_t cp = NextCodePoint(text, i);
        if (cp == U' ' || cp == U'\t' || cp == 0x3000) {
            pen += cp == 0x3000 ? s : 0.25f * s;
            continue;
        }
        float adv = IsWide(cp) ? s : 0.5f * s;
        ShapedGlyph g;
        g.x = pen;
        g.advance = adv;
        g.x0 = 0, g.x1 = adv, g.y0 = 0, g.y1 = 0.7f * s;
        g.cluster = static_cast<uint32_t>(at);
        out.push_back(g);
        pen += adv;
    }
    return pen;
}

}  // namespace lf
