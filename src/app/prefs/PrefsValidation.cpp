// Checks of keys and values against the encoding rules and the game's key index.
#include "app/prefs/PrefsValidation.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "platform/Utf8.h"
#include "services/PrefsKeys.h"

namespace lf {
namespace {

// Checks run from the key inward: EntryProblem applies KeyNameProblem first, then the value checks
// that hold for any key, then the type and range that DescribePrefKey gives. The first check that
// fails ends the run and its message is the result, while nullopt means the entry passed. Keys are
// quoted through Printable, so a control character in a key shows up in a message as an escape.
// Nothing here keeps state or touches the store.
std::string KeyLabel(std::string_view key) {
    return "key \"" + Printable(key) + "\"";
}

std::string Number(double v) {
    return fmt::format("{}", v);
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Steps by whole UTF-8 sequences. Where none starts, n is 0 and just that one byte is escaped,
    // so the text after a bad byte still shows normally.
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8SequenceLength(text, i);
        if (n == 0) {
            out += fmt::format("\\x{:02X}", c);
            ++i;
            continue;
        }
        // C1 controls (U+0080..U+009F) are as unprintable as C0 ones.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n == 1) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                // Doubling the backslash keeps escapes unambiguous: a key holding a backslash and
                // an n prints as \\n, one holding a line feed as \n.
                case '\\':
                    out += "\\\\";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F)
                        out += fmt::format("\\x{:02X}", c);
                    else
                        out += static_cast<char>(c);
            }
        } else if (c1) {
            out += fmt::format("\\u{:04X}", static_cast<unsigned char>(text[i + 1]));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::optional<std::string> KeyNameProblem(std::string_view key) {
    if (key.empty()) return std::string("an empty key name");
    // The limit counts bytes, not characters: 1024 bytes pass, 1025 do not. Only the first 40 are
    // quoted, to keep the message short.
    if (key.size() > kMaxPrefKeyBytes)
        return fmt::format("{}…: a key name of {} bytes (at most {})", KeyLabel(key.substr(0, 40)),
                           key.size(), kMaxPrefKeyBytes);
    if (!IsValidUtf8(key)) return KeyLabel(key) + ": the key name is not valid UTF-8";
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        // Looking for C2 byte by byte works only because the UTF-8 check above has passed: in
        // valid text C2 is always a lead byte.
        const bool c1 = c == 0xC2 && i + 1 < key.size() && static_cast<unsigned char>(key[i + 1]) < 0xA0;
        if (c == 0) return KeyLabel(key) + ": the key name holds a NUL character";
        if (c < 0x20 || c == 0x7F || c1) return KeyLabel(key) + ": the key name holds a control character";
    }
    return std::nullopt;
}

std::optional<std::string> EntryProblem(const PrefEntry& e, bool allowOtherType) {
    if (auto problem = KeyNameProblem(e.key)) return problem;
    const std::string where = KeyLabel(e.key);
    // This must come before the range tests: NaN compares false with both limits and would pass
    // them. It also covers keys the index does not know.
    if (e.type == PrefType::Float && !std::isfinite(e.floatValue))
        return where + ": the value is not a finite number";
    if (e.type == PrefType::String && !IsValidUtf8(e.stringValue))
        return where + ": the value is not valid UTF-8 text";

    const std::optional<PrefKeyInfo> info = DescribePrefKey(e.key);
    if (!info) return std::nullopt;  // a key the game does not know: any type, any value
    if (info->type != e.type) {
        // Returns before the range tests, so a value of another type is not measured against the
        // key's limits.
        if (allowOtherType) return std::nullopt;
        return fmt::format("{}: the game keeps {} {} there ({}), not {} {}", where,
                           info->type == PrefType::Int ? "an" : "a", PrefTypeName(info->type), info->owner,
                           e.type == PrefType::Int ? "an" : "a", PrefTypeName(e.type));
    }
    if (e.type == PrefType::String) return std::nullopt;
    // Both limits are optional and inclusive: with 0 and 100, the values 0 and 100 pass and 101 is
    // refused.
    const double v =
        e.type == PrefType::Int ? static_cast<double>(e.intValue) : static_cast<double>(e.floatValue);
    if (info->minValue && v < *info->minValue)
        return fmt::format("{}: {} is below {}, the lowest value the game keeps there ({})", where,
                           e.ValueText(), Number(*info->minValue), info->note);
    if (info->maxValue && v > *info->maxValue)
        return fmt::format("{}: {} is above {}, the highest value the game keeps there ({})", where,
                           e.ValueText(), Number(*info->maxValue), info->note);
    return std::nullopt;
}

}  // namespace lf
