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
#include <vector>

#include "platform/CharConv.h"

namespace lf {
namespace {

template <typename T>
std::string Library(T value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

const std::vector<double> kDoubles = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.1,
    0.5,
    2.5,
    10.0,
    100.0,
    123.45,
    -123.45,
    1e15,
    1e16,
    1e21,
    1e22,
    1e23,
    123456789012345680.0,
    1e-4,
    1e-5,
    0.001,
    0.0001234,
    1.5e-7,
    5e-324,
    2.2250738585072014e-308,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    1.0 / 3.0,
    2.0 / 3.0,
    9007199254740993.0,
    4.35,
    0.3,
    1e300,
    12345678.0,
    1234567.0,
    100000.0,
    1e5,
    1e6,
    1e7,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
};

TEST(CharConvTest, WritesDoublesAsTheLibraryDoes) {
    for (double d : kDoubles) EXPECT_EQ(charconv_detail::ShortestText(d), Library(d)) << d;
    // Values of every magnitude, and the floats the game turns into doubles.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        ASSERT_EQ(charconv_detail::ShortestText(d), Library(d)) << d;
        const double scaled =
            std::ldexp(static_cast<double>(rng() % 100000), static_cast<int>(rng() % 40) - 20);
        ASSERT_EQ(charconv_detail::ShortestText(scaled), Library(scaled)) << scaled;
        const double f = static_cast<double>(static_cast<float>(scaled));
        ASSERT_EQ(charconv_detail::ShortestText(f), Library(f)) << f;
    }
}

TEST(CharConvTest, WritesFloatsAsTheLibraryDoes) {
    for (float f : {0.0f, -0.0f, 0.1f, 1.0f / 3.0f, 16777216.0f, 16777217.0f, 1e10f, 1e-10f, 3.4e38f, 1e-45f,
                    0.05f, 99.99f, 7.0f, 1e7f, 1e8f})
        EXPECT_EQ(charconv_detail::ShortestText(f), Library(f)) << f;
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        ASSERT_EQ(charconv_detail::ShortestText(f), Library(f)) << f;
    }
}

TEST(CharConvTest, ReadsAsTheLibraryDoes) {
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
        if (b.ec == std::errc() && !std::isnan(theirs)) {
            EXPECT_EQ(mine, theirs) << '"' << text << '"';
            EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << '"' << text << '"';
        }
    }
}

TEST(CharConvTest, RefusesAShortBuffer) {
    char buf[3];
    auto r = FloatToChars(buf, buf + sizeof buf, 0.125);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace lf
