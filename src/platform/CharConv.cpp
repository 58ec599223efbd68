#include "platform/CharConv.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace lf {
namespace charconv_detail {
namespace {

// fmt writes the shortest digits that read back to the value (as to_chars does), but switches to
// scientific notation by the exponent instead of by length: take its digits and lay them out both
// ways, keeping the shorter.
template <typename T>
std::string Layout(std::string_view text, T value) {
    std::string sign;
    if (!text.empty() && text.front() == '-') {
        sign = "-";
        text.remove_prefix(1);
    }
    if (text.empty() || !(text.front() >= '0' && text.front() <= '9'))
        return sign + std::string(text);  // inf, nan
    int exponent = 0;
    if (size_t e = text.find_first_of("eE"); e != std::string_view::npos) {
        exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
        text = text.substr(0, e);
    }
    std::string digits;
    int point = -1;  // digits before the decimal point in `text`
    for (char c : text) {
        if (c == '.')
            point = static_cast<int>(digits.size());
        else
            digits += c;
    }
    if (point < 0) point = static_cast<int>(digits.size());
    point += exponent;
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    if (lead == digits.size()) return sign + "0";
    digits.erase(0, lead);
    point -= static_cast<int>(lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string fixed;
    if (point <= 0)
        fixed = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    else if (point >= n)
        // A whole number: its exact digits, as to_chars writes it (beyond 2^53 they are not zeros).
        fixed = fmt::format("{:.0f}", value < 0 ? -value : value);
    else
        fixed =
            digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));

    const int e10 = point - 1;
    const std::string sci =
        fmt::format("{}{}{}e{}{:02d}", digits[0], n > 1 ? "." : "", std::string_view(digits).substr(1),
                    e10 < 0 ? '-' : '+', e10 < 0 ? -e10 : e10);

    return sign + (sci.size() < fixed.size() ? sci : fixed);
}

}  // namespace

std::string ShortestText(double value) {
    return Layout(fmt::format("{}", value), value);
}

std::string ShortestText(float value) {
    return Layout(fmt::format("{}", value), value);
}

std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (p == last || !(isDigit(*p) || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    // strtod would read "0x1p3" as hexadecimal; from_chars reads its "0" and stops.
    std::string text(first, last);
    const size_t signLength = static_cast<size_t>(p - first);
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(signLength + 1);
    if (text.size() > signLength && text[signLength] == '.' &&
        (text.size() == signLength + 1 || !isDigit(text[signLength + 1])))
        return {first, std::errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // A result too large, or too small to be anything but zero, is out of range; a subnormal is not.
    if (errno == ERANGE && (std::isinf(d) || d == 0)) return {stop, std::errc::result_out_of_range};
    value = d;
    return {stop, std::errc()};
}

}  // namespace charconv_detail

#if defined(__cpp_lib_to_chars)

std::to_chars_result FloatToChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

#else

namespace {

std::to_chars_result Copy(char* first, char* last, const std::string& text) {
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

}  // namespace

std::to_chars_result FloatToChars(char* first, char* last, double value) {
    return Copy(first, last, charconv_detail::ShortestText(value));
}
std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return Copy(first, last, charconv_detail::ShortestText(value));
}
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return charconv_detail::ReadDouble(first, last, value);
}

#endif

}  // namespace lf
