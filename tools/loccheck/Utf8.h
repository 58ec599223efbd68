// Strict UTF-8 validation and decoding for the table checker.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace lf::loccheck {

// The byte offset of the first byte that does not start a well-formed sequence (overlong forms,
// surrogates and values above U+10FFFF included), or nothing when the whole text is valid.
std::optional<size_t> FirstInvalidUtf8(std::string_view text);

// The code points of a valid text; an invalid sequence decodes as U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace lf::loccheck
