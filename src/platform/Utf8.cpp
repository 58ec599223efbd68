// UTF-8 as RFC 3629 defines it.
#include "platform/Utf8.h"

namespace lf {
namespace {

// Length of the well-formed sequence at text[pos] and its value, or 0 when it is not well formed.
size_t Sequence(std::string_view text, size_t pos, char32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t length;
    char32_t min;
    // C0 and C1 are left out because two bytes starting with them could only spell values below
    // 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a text cut off inside a
    // sequence.
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. ED A0 80 gives
    // 0xD800, a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t pos) {
    char32_t cp;
    return Sequence(text, pos, cp);
}

std::optional<size_t> FirstInvalidUtf8(std::string_view text) {
    char32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = Sequence(text, pos, cp);
        if (n == 0) return pos;
        pos += n;
    }
    return std::nullopt;
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    // Each pass consumes at least one byte, so the byte count bounds the code points.
    out.reserve(text.size());
    char32_t cp;
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = Sequence(text, pos, cp);
        out.push_back(n ? cp : U'\uFFFD');
        // Skipping one byte after a failure retries at the next: E2 82 41 gives U+FFFD twice, then
        // 'A'.
        pos += n ? n : 1;
    }
    return out;
}

}  // namespace lf
