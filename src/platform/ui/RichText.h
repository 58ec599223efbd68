// Splits a label's text into runs by its rich-text tags:
//   <size=N%> or <size=Nem>  a share of the label's size;  <size=N>  N units (for UI labels; world labels,
//                            which have no unit of their own, read it as N% of their size);  </size>
//   <color=#RRGGBB[AA]> or <color=NAME> (red, green, blue, yellow, orange, purple, white, black, grey);
//   </color>
//   <sprite=N>  an inline icon by number (0 the coin, 1 the crown);
//   <sprite name=NAME> or <sprite="NAME">  an inline icon by its name in the UI atlas.
// Unknown or malformed tags are kept as text, as text renderers of this kind do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lf {

struct TextRun {
    std::string text;    // UTF-8; empty for a sprite run
    float scale = 1.0f;  // share of the label's size
    float points = 0;    // > 0: an absolute size in the label's units (<size=N>), which wins over scale
    bool hasColor = false;
    Color color;
    int sprite = -1;         // >= 0: an icon by number instead of text
    std::string spriteName;  // not empty: an icon by atlas name instead of text

    bool IsSprite() const { return sprite >= 0 || !spriteName.empty(); }
};

std::vector<TextRun> ParseRichText(std::string_view text);
// The same into a list that is reused (its runs' strings keep their capacity).
void ParseRichText(std::string_view text, std::vector<TextRun>& out);

// The text a reader sees: tags removed, inline icons left out.
std::string StripRichText(std::string_view text);

// Decodes one UTF-8 code point at text[i], advancing i; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i);

}  // namespace lf
