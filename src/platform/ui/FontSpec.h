// A font choice, kept free of any other header so the localization tables and the UI toolkit share it.
#pragma once

#include <string>

namespace lf {

// A font choice. family is a fontconfig pattern or family name ("sans-serif", "sans-serif:bold",
// "Noto Sans"); language a tag such as "ja", "ko", "zh-cn" or "ru" that picks the face of a collection
// (CJK glyph forms differ by language) and the shaping language; faceIndex >= 0 forces a face of a
// collection file (fontconfig's FC_INDEX for that pattern on a standard install).
struct FontSpec {
    std::string family = "sans-serif";
    std::string language;
    int faceIndex = -1;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

}  // namespace lf
