// The portable floating-point text conversions (used where the standard library has none) must write and
// read exactly what the library's std::to_chars / std::from_chars do, or a save, a level state or an
// event log written by one build would differ from another's.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/CharConv.h"

namespace lf {
namespace {

// Holds the float and double text conversions to fixed tables in every build. Where the library
// has its own floating-point overloads, the charconv_detail functions are also called directly and
// compared with std::to_chars and std::from_chars on random bit patterns and awkward texts.
// Writing is judged by the exact text, reading by error code, stopping place and value. Written
// builds its string up to the returned end pointer, since conversions of this kind write no
// terminating null.
template <typename T>
std::string Written(T value) {
    char buf[64];
    auto r = FloatToChars(buf, buf + sizeof buf, value);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// What std::to_chars writes, as the native library does; every build must write the same.
TEST(CharConvTest, WritesTheShortestTextThatReadsBack) {
    // The shorter of fixed and scientific form wins, and a tie goes to fixed: 0.001 and 1e-03 are
    // both five characters, so 0.001; 100000 takes six against five, so 1e+05. Large whole numbers
    // in fixed form show their exact digits, not zeros after the shortest ones.
    const std::vector<std::pair<double, const char*>> doubles = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {100.0, "100"},
        {-123.45, "-123.45"},
        {1e15, "1e+15"},
        {1e23, "1e+23"},
        {123456789012345680.0, "123456789012345680"},
        {1e-4, "1e-04"},
        {1e-5, "1e-05"},
        {0.001, "0.001"},
        {0.0001234, "0.0001234"},
        {1.5e-7, "1.5e-07"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {1.0 / 3.0, "0.3333333333333333"},
        {9007199254740992.0, "9007199254740992"},
        {1428547813435902208.0, "1428547813435902208"},
        {4.35, "4.35"},
        {12345678.0, "12345678"},
        {100000.0, "1e+05"},
        {1e7, "1e+07"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(Written(value), text) << text;
    // A float needs fewer digits to read back than a double: a third takes eight here against
    // sixteen above.
    const std::vector<std::pair<float, const char*>> floats = {
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {16777216.0f, "16777216"},
        {1e10f, "1e+10"},
        {1e-10f, "1e-10"},
        {3.4e38f, "3.4e+38"},
        {1e-45f, "1e-45"},
        {99.99f, "99.99"},
        {7.0f, "7"},
        {1e8f, "1e+08"},
        {-1104846389248.0f, "-1104846389248"},
    };
    for (const auto& [value, text] : floats) EXPECT_EQ(Written(value), text) << text;
}

TEST(CharConvTest, ReadsAsFromCharsDoes) {
    struct Case {
        const char* text;
        std::errc ec;
        int consumed;
        double value;
    };
    // The accepted pattern is that of from_chars, which refuses a leading plus or space. Reading
    // stops at the first character that cannot belong, so 1e uses one character and 0x10 just the
    // 0. An out-of-range number is still consumed whole: 1e400 reports five.
    const std::vector<Case> cases = {
        {"1.5", std::errc(), 3, 1.5},
        {"-2.5e-3", std::errc(), 7, -2.5e-3},
        {".5", std::errc(), 2, 0.5},
        {"5.", std::errc(), 2, 5.0},
        {"1e", std::errc(), 1, 1.0},
        {"12abc", std::errc(), 2, 12.0},
        {"0x10", std::errc(), 1, 0.0},
        {"4.9e-324", std::errc(), 8, 4.9e-324},
        {"1e400", std::errc::result_out_of_range, 5, 0},
        {"1e-400", std::errc::result_out_of_range, 6, 0},
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {".", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        // -7 is no row's expected value, so finding it afterwards shows that a failed read left
        // the output alone.
        double value = -7;
        auto r = FloatFromChars(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(r.ec, c.ec) << '"' << text << '"';
        EXPECT_EQ(r.ptr - text.data(), c.consumed) << '"' << text << '"';
        EXPECT_EQ(value, r.ec == std::errc() ? c.value : -7) << '"' << text << '"';
    }
}

#if defined(__cpp_lib_to_chars)
// Where the library has the floating-point overloads, the portable forms are held to them on values of
// every magnitude.
template <typename T>
std::string Library(T value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

TEST(CharConvTest, PortableWritingMatchesTheLibrary) {
    // The fixed seed makes each run test the same values.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double d;
        // Random bits spread over the whole exponent range, subnormals included; infinities and
        // NaN are dropped on the next line.
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        ASSERT_EQ(charconv_detail::ShortestText(d), Library(d)) << d;
        // Random bit patterns hardly ever have short decimals, so this makes some: 0 to 99999
        // times a power of two from -20 to 19, as 5 with -1 gives 2.5.
        const double scaled =
            std::ldexp(static_cast<double>(rng() % 100000), static_cast<int>(rng() % 40) - 20);
        ASSERT_EQ(charconv_detail::ShortestText(scaled), Library(scaled)) << scaled;
        const float f = static_cast<float>(scaled);
        ASSERT_EQ(charconv_detail::ShortestText(f), Library(f)) << f;
        uint32_t fbits = static_cast<uint32_t>(rng());
        float g;
        std::memcpy(&g, &fbits, sizeof g);
        if (std::isfinite(g)) {
            ASSERT_EQ(charconv_detail::ShortestText(g), Library(g)) << g;
        }
    }
}

TEST(CharConvTest, PortableReadingMatchesTheLibrary) {
    const std::vector<std::string> cases = {
        "0",        "-0",      "1",
        "1.5",      "-2.5e-3", "1e2",
        "1E+2",     "0.1",     ".5",
        "5.",       "1e",      "1e+",
        "12abc",    "0x1p3",   "-0x10",
        "inf",      "-inf",    "infinity",
        "nan",      "NaN",     "+1",
        " 1",       "",        "-",
        ".",        "-.",      "e5",
        "1e400",    "-1e400",  "4.9e-324",
        "1e-400",   "2e-310",  "1.7976931348623157e308",
        "00012.50", "1..2",    "9007199254740993",
    };
    for (const std::string& text : cases) {
        double mine = -7, theirs = -7;
        auto a = charconv_detail::ReadDouble(text.data(), text.data() + text.size(), mine);
        auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
        EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
        EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
        // NaN never equals itself, so for it the error code and end pointer are the whole check.
        if (b.ec == std::errc() && !std::isnan(theirs)) {
            EXPECT_EQ(mine, theirs) << '"' << text << '"';
            // -0.0 == 0.0 is true; the sign bit tells them apart for -0 and -0x10.
            EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << '"' << text << '"';
        }
    }
}
#endif

TEST(CharConvTest, RefusesAShortBuffer) {
    char buf[3];
    // 0.125 needs five characters and the buffer has three.
    auto r = FloatToChars(buf, buf + sizeof buf, 0.125);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace lf
