/*
 * Turns marked-up label text into a flat list of runs in one left-to-right pass. A recognised tag
 * ends the open text run, then changes the size or colour stack or adds an icon run; anything else
 * is copied into the open run one character at a time. A run takes its style from the tops of both
 * stacks when it is opened, so later tags cannot alter it. A tag whose value the small parsers
 * refuse stays in the text.
 */
#include "platform/ui/RichText.h"

#include <charconv>
#include <cstdlib>

namespace lf {
namespace {

// Without the hash only 6 or 8 digits are accepted. "#f80" is widened to ff8800, gets ff as its
// alpha and gives 1, 0.533, 0, 1. out is written only on success.
bool ParseHexColor(std::string_view v, Color& out) {
    const bool hash = !v.empty() && v[0] == '#';
    if (hash) v.remove_prefix(1);
    char wide[8];
    if (hash && (v.size() == 3 || v.size() == 4)) {
        // #RGB and #RGBA: each digit doubled.
        for (size_t i = 0; i < v.size(); ++i) wide[i * 2] = wide[i * 2 + 1] = v[i];
        v = std::string_view(wide, v.size() * 2);
    }
    if (v.size() != 6 && v.size() != 8) return false;
    unsigned value = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value, 16);
    // from_chars stops at the first character that is no hex digit, so the end check is what
    // refuses "12345g".
    if (ec != std::errc() || p != v.data() + v.size()) return false;
    if (v.size() == 6) value = (value << 8) | 0xffu;
    out = {static_cast<float>((value >> 24) & 0xff) / 255.0f,
           static_cast<float>((value >> 16) & 0xff) / 255.0f,
           static_cast<float>((value >> 8) & 0xff) / 255.0f, static_cast<float>(value & 0xff) / 255.0f};
    return true;
}

bool ParseNamedColor(std::string_view v, Color& out) {
    struct Named {
        std::string_view name;
        Color color;
    };
    static const Named kNames[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.5f, 0, 1}},     {"purple", {0.63f, 0.13f, 0.94f, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const Named& n : kNames)
        if (n.name == v) {
            out = n.color;
            return true;
        }
    return false;
}

// strtof needs a terminated string, which a view does not promise, so the text is copied first; 31
// characters are the most that fit. out may be overwritten even when the result is false.
bool ParseNumber(std::string_view v, float& out) {
    if (v.empty() || v.size() > 31) return false;
    char buf[32];
    v.copy(buf, v.size());
    buf[v.size()] = '\0';
    char* end = nullptr;
    out = std::strtof(buf, &end);
    return end && end != buf && *end == '\0';
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

struct SizeState {
    float scale = 1.0f;
    float points = 0;
};

}  // namespace

// i must be below s.size(). A bad lead byte, a sequence cut off by the end or a wrong continuation
// byte moves i by one only, so decoding resumes at the very next byte. The bytes c3 a9 give (3 <<
// 6) | 0x29 = 0xe9 and move i by two.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xfffd;
    }
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + static_cast<size_t>(k));
        if ((b & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

void ParseRichText(std::string_view text, std::vector<TextRun>& runs) {
    // Reused lists keep their runs' string capacity: a label that changes its number every frame
    // parses without allocating once it has seen its longest text.
    size_t used = 0;
    SizeState sizes[16];
    int sizeDepth = 0;
    Color colors[16];
    int colorDepth = 0;
    auto next = [&]() -> TextRun& {
        if (used == runs.size()) runs.emplace_back();
        TextRun& r = runs[used++];
        // A reused run still holds its old values, so every field is set again.
        r.text.clear();
        r.spriteName.clear();
        r.sprite = -1;
        // The innermost size replaces the outer ones and does not multiply with them: 50% inside
        // 200% gives 0.5.
        r.scale = sizeDepth > 0 ? sizes[sizeDepth - 1].scale : 1.0f;
        r.points = sizeDepth > 0 ? sizes[sizeDepth - 1].points : 0;
        r.hasColor = colorDepth > 0;
        r.color = r.hasColor ? colors[colorDepth - 1] : Color{};
        return r;
    };
    // Points into runs, which next() may reallocate. It is null whenever next() is called, so
    // growth cannot leave it dangling.
    TextRun* current = nullptr;
    auto flush = [&] {
        if (current && current->text.empty()) --used;  // an empty text run is dropped
        current = nullptr;
    };

    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                // An icon may close itself: "<sprite=0/>" is "<sprite=0>".
                if (tag.size() > 1 && tag.back() == '/' && tag.substr(0, 6) == "sprite") tag.remove_suffix(1);
                // The split is at the first '=', so "sprite name=coin" has the name "sprite name".
                size_t eq = tag.find('=');
                std::string_view name = tag.substr(0, eq);
                std::string_view value = eq == std::string_view::npos ? "" : Unquote(tag.substr(eq + 1));
                bool handled = true;
                float number = 0;
                Color color;
                if (name == "size" && !value.empty()) {
                    SizeState s;
                    bool ok = false;
                    if (value.back() == '%') {
                        ok = ParseNumber(value.substr(0, value.size() - 1), number) && number >= 0;
                        s.scale = number / 100.0f;
                    } else if (value.size() > 2 && value.substr(value.size() - 2) == "em") {
                        ok = ParseNumber(value.substr(0, value.size() - 2), number) && number >= 0;
                        s.scale = number;
                    } else {
                        ok = ParseNumber(value, number) && number >= 0;
                        // Both readings are stored, since the label's kind is not known here:
                        // size=24 gives points 24 and scale 0.24.
                        s.scale = number / 100.0f;
                        s.points = number;
                    }
                    if (ok) {
                        flush();
                        if (sizeDepth < 16) sizes[sizeDepth++] = s;
                    } else {
                        handled = false;
                    }
                } else if (name == "/size") {
                    flush();
                    if (sizeDepth > 0) --sizeDepth;
                } else if (name == "color" &&
                           (ParseNamedColor(value, color) || ParseHexColor(value, color))) {
                    flush();
                    if (colorDepth < 16) colors[colorDepth++] = color;
                } else if (name == "/color") {
                    flush();
                    if (colorDepth > 0) --colorDepth;
                } else if (name == "sprite" && !value.empty() && ParseNumber(value, number) && number >= 0) {
                    // Numbers are tried before names: sprite="1" is icon 1, while sprite="coin"
                    // fails as a number and reaches the next branch.
                    flush();
                    next().sprite = static_cast<int>(number);
                } else if (name == "sprite" && !value.empty()) {
                    flush();
                    next().spriteName.assign(value);
                } else if (name == "sprite name" && !value.empty()) {
                    flush();
                    next().spriteName.assign(value);
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // An ordinary character, or a '<' that began no known tag. Taking just one character lets
        // a tag further on still be found: in "a<b <color=red>c" the first '<' stays as text and
        // the colour tag works. The source bytes are copied as they are, malformed ones included.
        size_t start = i;
        NextCodePoint(text, i);
        if (!current) current = &next();
        current->text.append(text.substr(start, i - start));
    }
    flush();
    // Cuts off runs left from an earlier parse that had more of them.
    runs.resize(used);
}

std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    ParseRichText(text, runs);
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    for (const TextRun& r : ParseRichText(text)) out += r.text;
    return out;
}

}  // namespace lf
