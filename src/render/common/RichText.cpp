/*
 * Turns marked-up text into a flat list of styled runs in one pass from left to right.
 * ParseRichText keeps a stack of sizes and a stack of colours. A recognised tag closes the run in
 * progress and changes a stack or adds an icon, while everything else is copied one code point at
 * a time with NextCodePoint. A tag that is unknown or has a bad value is not an error and stays in
 * the text as written.
 */
#include "render/common/RichText.h"

#include <charconv>
#include <cstdlib>

namespace lf {
namespace {

bool ParseHexColor(std::string_view v, Color& out) {
    if (!v.empty() && v[0] == '#') v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return false;
    unsigned value = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value, 16);
    if (ec != std::errc() || p != v.data() + v.size()) return false;
    // Six digits carry no alpha, so an opaque one is appended: ff8000 becomes ff8000ff, and both
    // lengths then unpack the same way.
    if (v.size() == 6) value = (value << 8) | 0xffu;
    out = {static_cast<float>((value >> 24) & 0xff) / 255.0f,
           static_cast<float>((value >> 16) & 0xff) / 255.0f,
           static_cast<float>((value >> 8) & 0xff) / 255.0f, static_cast<float>(value & 0xff) / 255.0f};
    return true;
}

bool ParseNumber(std::string_view v, float& out) {
    // strtof needs a terminated string, which a view into the middle of the text is not.
    std::string s(v);
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The whole text must be consumed, so "12px" fails, as does an empty string.
    return end && end != s.c_str() && *end == '\0';
}

}  // namespace

// Needs i < s.size(). It moves i forward by at least one byte even on bad input, so a loop over it
// ends.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xfffd;
    }
    // The mask keeps the lead byte's payload bits: for the bytes c3 a9, c3 & 1f gives 3, and (3 <<
    // 6) | 29 gives e9.
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + static_cast<size_t>(k));
        // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh by
        // the next call.
        if ((b & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    // The base size is never popped, so sizes.back() is valid even after stray closing tags. An
    // empty colour stack means the run has no colour of its own.
    std::vector<float> sizes{1.0f};
    std::vector<Color> colors;
    TextRun current;
    auto style = [&](TextRun& r) {
        r.scale = sizes.back();
        r.hasColor = !colors.empty();
        if (r.hasColor) r.color = colors.back();
    };
    style(current);
    // Must run before a stack changes, so that the text gathered so far keeps its old style.
    auto flush = [&] {
        if (!current.text.empty()) runs.push_back(current);
        current = TextRun{};
        style(current);
    };

    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                std::string_view name = tag.substr(0, tag.find('='));
                std::string_view value =
                    tag.find('=') == std::string_view::npos ? "" : tag.substr(tag.find('=') + 1);
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                    value = value.substr(1, value.size() - 2);
                bool handled = true;
                float number = 0;
                Color color;
                if (name == "size" && !value.empty()) {
                    bool percent = value.back() == '%';
                    if (ParseNumber(percent ? value.substr(0, value.size() - 1) : value, number) &&
                        number >= 0) {
                        flush();
                        // "50" and "50%" both give 0.5. The value replaces the enclosing size and
                        // is not multiplied by it.
                        sizes.push_back(number / 100.0f);
                        style(current);
                    } else {
                        handled = false;
                    }
                } else if (name == "/size") {
                    flush();
                    if (sizes.size() > 1) sizes.pop_back();
                    style(current);
                } else if (name == "color" && ParseHexColor(value, color)) {
                    flush();
                    colors.push_back(color);
                    style(current);
                } else if (name == "/color") {
                    flush();
                    if (!colors.empty()) colors.pop_back();
                    style(current);
                } else if (name == "sprite" && ParseNumber(value, number) && number >= 0) {
                    flush();
                    // An icon is a run without text, so it is pushed directly: flush would drop
                    // it.
                    TextRun icon;
                    style(icon);
                    icon.sprite = static_cast<int>(number);
                    runs.push_back(icon);
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unhandled '<' is copied like any other character. The source bytes are appended, not
        // the decoded value.
        size_t start = i;
        NextCodePoint(text, i);
        current.text.append(text.substr(start, i - start));
    }
    flush();
    return runs;
}

}  // namespace lf
