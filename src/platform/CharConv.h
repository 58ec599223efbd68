// Floating-point text conversions with std::to_chars / std::from_chars semantics, also where the
// standard library lacks the floating-point overloads (libc++ 13, used by the browser build). The saved
// files, level states and event logs are written through these, so both builds write the same bytes.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace lf {

// The shortest text that reads back to exactly `value`, in fixed or scientific notation, whichever is
// shorter (fixed on a tie), as std::to_chars(first, last, value) writes it.
std::to_chars_result FloatToChars(char* first, char* last, double value);
std::to_chars_result FloatToChars(char* first, char* last, float value);
// Reads a decimal floating-point number as std::from_chars(first, last, value) does (no leading blanks,
// no '+', no hexadecimal; "inf" and "nan" are read; out of range gives result_out_of_range).
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);

namespace charconv_detail {
// The portable forms, used where the library has no floating-point overloads; always built so tests
// can hold them to the library's on machines that have both.
std::string ShortestText(double value);
std::string ShortestText(float value);
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);
}  // namespace charconv_detail

}  // namespace lf
