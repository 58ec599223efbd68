// Splits a label's text into runs by its rich-text tags: <size=N%> (or <size=N> in points relative to
// the label's size of 100), <color=#RRGGBB[AA]>, </size>, </color> and <sprite=N> (an inline icon:
// 0 the coin, 1 the crown). Unknown tags are kept as text, as text renderers of this kind do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lf {

struct TextRun {
    std::string text;  // UTF-8; empty for a sprite run
    float scale = 1.0f;
    bool hasColor = false;
    Color color;
    int sprite = -1;  // >= 0: an icon instead of text
};

std::vector<TextRun> ParseRichText(std::string_view text);

// Decodes one UTF-8 code point at text[i], advancing i; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i);

}  // namespace lf
