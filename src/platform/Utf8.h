// Strict UTF-8 (RFC 3629): overlong forms, surrogates and values above U+10FFFF are not UTF-8.
// Used wherever text from outside is checked or written back: JSON, the save tool, the text checker.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace lf {

// The length (1 to 4) of the well-formed sequence starting at text[pos], or 0 when the bytes there do
// not form one (pos must be inside the text).
size_t Utf8SequenceLength(std::string_view text, size_t pos);

// The byte offset of the first byte that does not start a well-formed sequence, or nothing when the
// whole text is valid.
std::optional<size_t> FirstInvalidUtf8(std::string_view text);
inline bool IsValidUtf8(std::string_view text) {
    return !FirstInvalidUtf8(text);
}

// The code points of a text; each byte that starts no well-formed sequence decodes as U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace lf
