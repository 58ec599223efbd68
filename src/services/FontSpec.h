// The font a label should use for one language: a fontconfig pattern, the language tag for shaping and
// the face expected inside a font collection. Kept free of any other header so the UI toolkit can take it.
#pragma once

#include <string>

namespace lf {

struct FontSpec {
    // Handed to fontconfig as it is, e.g. "Noto Sans CJK JP:lang=ja". The :lang= part matters for the CJK
    // collection: it is what makes fontconfig pick the Japanese, Korean or Chinese face of the same file.
    std::string fontconfigPattern;
    // BCP 47 tag of the text ("ja", "zh-Hans"), for the shaper's language and script choice.
    std::string languageTag;
    // The face fontconfig gives for the pattern inside a collection (.ttc); 0 for a single-face file.
    // The renderer opens the face fontconfig reports (FC_INDEX); this value is what that should be on a
    // standard install, and the table checker verifies it.
    int faceIndex = 0;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

}  // namespace lf
