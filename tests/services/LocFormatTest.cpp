// Placeholders in translated texts: arguments go where {N} says, and a brace a translator got wrong is
// shown as written instead of breaking the text.
#include "services/LocFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace lf {
namespace {

TEST(LocFormatTest, PlaceholdersTakeTheirArgumentsAndStrayBracesStayLiteral) {
    struct Case {
        const char* pattern;
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {"Level {0}", {"7"}, "Level 7"},
        {"{0} +{1}", {"Claim", "250"}, "Claim +250"},
        {"{1} / {0} / {1}", {"a", "b"}, "b / a / b"},
        {"第{0}关", {"3"}, "第3关"},
        {"", {"x"}, ""},
        {"no placeholder", {}, "no placeholder"},
        // Escapes are one brace each, as the table's authoring tools write them.
        {"{{0}}", {"x"}, "{0}"},
        {"{{{0}}}", {"x"}, "{x}"},
        {"{{", {}, "{"},
        // Stray braces: kept as written, the rest of the text still formatted.
        {"{", {}, "{"},
        {"}", {}, "}"},
        {"Level {0", {"7"}, "Level {0"},
        {"Level 0}", {"7"}, "Level 0}"},
        {"{ {0} }", {"7"}, "{ 7 }"},
        {"{}", {"7"}, "{}"},
        {"{x} {0}", {"7"}, "{x} 7"},
        {"{-1}", {"7"}, "{-1}"},
        {"{0:N0}", {"7"}, "{0:N0}"},
        {"{ 0}", {"7"}, "{ 0}"},
        // Placeholders with no argument, and numbers too long to be one.
        {"{0} {1}", {"7"}, "7 {1}"},
        {"{3}", {}, "{3}"},
        {"{1234567}", {"7"}, "{1234567}"},
        {"{999999}", {"7"}, "{999999}"},
        {"{0}}", {"7"}, "7}"},
        // An argument's own braces are text, never read as placeholders.
        {"{0}{1}", {"{1}", "x"}, "{1}x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocFormat::Apply(c.pattern, c.args), c.expected) << '"' << c.pattern << '"';
}

TEST(LocFormatTest, InspectFindsPlaceholdersAndStrayBraces) {
    struct Case {
        const char* text;
        std::vector<int> placeholders;
        std::vector<size_t> stray;
    };
    const Case cases[] = {
        {"Level {0}", {0}, {}},       {"{1} and {0} and {1}", {1, 0, 1}, {}},
        {"{{literal}} {2}", {2}, {}}, {"Niveau {0", {}, {7}},
        {"a } b { c", {}, {2, 6}},    {"{0}}", {0}, {3}},
    };
    for (const Case& c : cases) {
        LocFormat::Scan scan = LocFormat::Inspect(c.text);
        EXPECT_EQ(scan.placeholders, c.placeholders) << c.text;
        EXPECT_EQ(scan.strayBraces, c.stray) << c.text;
    }
}

}  // namespace
}  // namespace lf
