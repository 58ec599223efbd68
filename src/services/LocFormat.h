// Placeholder substitution for translated texts: "{0}", "{1}", … take the arguments in order.
// A translated text is content written by many hands, so a brace that does not form a known placeholder
// is shown as it is written instead of failing the whole text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

class LocFormat {
public:
    // What a text holds, in order: the indices of its placeholders and the byte offsets of braces that
    // are neither a placeholder nor the escapes "{{" and "}}".
    struct Scan {
        std::vector<int> placeholders;
        std::vector<size_t> strayBraces;
    };

    // The rules, shared by the game and the table checker:
    //   "{N}" (N: one to six decimal digits) is placeholder N;
    //   "{{" and "}}" are one literal brace each;
    //   any other brace is a stray one and stays literal text.
    static Scan Inspect(std::string_view text);

    // Replaces each placeholder N with args[N]. A placeholder with no argument ("{3}" with two
    // arguments) and every stray brace are kept as written; an argument's own braces are never read.
    static std::string Apply(std::string_view pattern, std::span<const std::string> args);
};

}  // namespace lf
