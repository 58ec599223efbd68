// The UI atlas manifest parser: a sound manifest reads with its defaults, and every kind of broken
// entry is refused with a message that names the file and the entry.
#include <gtest/gtest.h>

#include "AtlasManifest.h"

namespace lf::uiatlas {
namespace {

// Feeds literal JSON to ParseAtlasManifest, so nothing is read from disk and the file name passed
// in serves for messages. One sound manifest is checked field by field. The broken ones are rows
// of a table, and a single parameterised test runs them all, looking for the row's fragment in the
// error text. Entries are counted from 0 in array order, which is why rows that need a valid first
// sprite expect "sprite 1".
TEST(UiAtlasManifest, ReadsSpritesWithTheirDefaults) {
    // The members left out are the point here. The panel gives no padding, so it takes the
    // manifest's 3, while the icon overrides that with 1. The panel's missing pivot becomes the
    // centre, the icon's missing border becomes four zeros, and the missing maxSize becomes
    // kMaxAtlasSide.
    const char* text = R"({"padding": 3, "sprites": [
        {"name": "panel", "svg": "svg/panel.svg", "size": [192, 160], "border": [56, 40, 56, 62]},
        {"name": "icon_home", "icon": "home", "size": [96, 96], "padding": 1, "pivot": [0.5, 1.0]}]})";
    std::string error;
    auto m = ParseAtlasManifest(text, "m.json", &error);
    // This has to stop the test, because m is dereferenced straight after.
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->maxSize, kMaxAtlasSide);
    ASSERT_EQ(m->sprites.size(), 2u);
    const SpriteSpec& panel = m->sprites[0];
    EXPECT_EQ(panel.svg, "svg/panel.svg");
    EXPECT_FALSE(panel.IsIcon());
    EXPECT_EQ(panel.width, 192);
    EXPECT_EQ(panel.height, 160);
    // The order is left, top, right, bottom. Here 56 + 56 leaves 80 of the 192 px width and 40 +
    // 62 leaves 58 of the 160 px height, so the border passes the rule that a middle must remain.
    EXPECT_EQ(panel.border, (std::array<int, 4>{56, 40, 56, 62}));
    EXPECT_EQ(panel.padding, 3);
    EXPECT_EQ(panel.pivot, (std::array<double, 2>{0.5, 0.5}));
    const SpriteSpec& icon = m->sprites[1];
    EXPECT_TRUE(icon.IsIcon());
    EXPECT_EQ(icon.icon, "home");
    EXPECT_EQ(icon.border, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(icon.padding, 1);
    EXPECT_EQ(icon.pivot, (std::array<double, 2>{0.5, 1.0}));
}

struct Broken {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and spaces.
    const char* what;
    const char* text;
    const char* message;  // the whole message must contain this
};

class UiAtlasBrokenManifest : public ::testing::TestWithParam<Broken> {};

TEST_P(UiAtlasBrokenManifest, IsRefusedNamingTheEntry) {
    std::string error;
    EXPECT_FALSE(ParseAtlasManifest(GetParam().text, "atlas_manifest.json", &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test: the message must open with the file name.
    EXPECT_EQ(error.rfind("atlas_manifest.json", 0), 0u) << error;
}

// A macro rather than a constant, because the rows splice it between neighbouring string literals,
// which the compiler joins into one text.
#define OK_SPRITE R"({"name": "ok", "svg": "a.svg", "size": [10, 10]})"

// Each row breaks one rule, so the expected message cannot come from another check. Some sit right
// on a limit: borders of 50 + 50 use up a width of exactly 100, and a sprite 256 px wide is
// refused by a page whose maxSize is 256. A new row should keep the rest of its entry valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiAtlasBrokenManifest,
    ::testing::Values(
        Broken{"malformed", R"({"sprites": [)", "atlas_manifest.json:1:"},
        Broken{"no sprites", R"({"sprites": []})", "needs a non-empty \"sprites\" array"},
        Broken{"no name", R"({"sprites": [)" OK_SPRITE R"(, {"svg": "b.svg", "size": [4, 4]}]})",
               "sprite 1: needs a \"name\" string"},
        Broken{"bad name", R"({"sprites": [{"name": "Big Button", "svg": "b.svg", "size": [4, 4]}]})",
               "sprite 0 \"Big Button\": name must be"},
        Broken{"repeated name", R"({"sprites": [)" OK_SPRITE "," OK_SPRITE "]}",
               "sprite 1 \"ok\": the name is used by an earlier sprite"},
        Broken{"both sources",
               R"({"sprites": [{"name": "b", "svg": "b.svg", "icon": "home", "size": [4, 4]}]})",
               "sprite 0 \"b\": needs exactly one of \"svg\" and \"icon\""},
        Broken{"no source", R"({"sprites": [{"name": "b", "size": [4, 4]}]})",
               "sprite 0 \"b\": needs exactly one of"},
        Broken{"climbing path", R"({"sprites": [{"name": "b", "svg": "svg/../../b.svg", "size": [4, 4]}]})",
               "sprite 0 \"b\": \"svg\" must be a path inside the manifest's folder"},
        Broken{"absolute path", R"({"sprites": [{"name": "b", "svg": "/etc/b.svg", "size": [4, 4]}]})",
               "sprite 0 \"b\": \"svg\" must be a path inside"},
        Broken{"size of zero", R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [0, 4]}]})",
               "sprite 0 \"b\": \"size\" must be [width, height]"},
        Broken{"fractional size", R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [4.5, 4]}]})",
               "sprite 0 \"b\": \"size\" must be"},
        Broken{
            "border without middle",
            R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [100, 60], "border": [50, 10, 50, 10]}]})",
            "sprite 0 \"b\": \"border\" leaves no middle to stretch in a 100x60 sprite"},
        Broken{"short border",
               R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [9, 9], "border": [1, 1]}]})",
               "sprite 0 \"b\": \"border\" must be [left, top, right, bottom]"},
        Broken{"typo",
               R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [9, 9], "boder": [1, 1, 1, 1]}]})",
               "sprite 0 \"b\": unknown member \"boder\""},
        Broken{"pivot outside",
               R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [9, 9], "pivot": [2, 0]}]})",
               "sprite 0 \"b\": \"pivot\" must lie within [0, 1]"},
        Broken{"huge padding",
               R"({"sprites": [{"name": "b", "svg": "b.svg", "size": [9, 9], "padding": 40}]})",
               "sprite 0 \"b\": \"padding\" must be 0 to 16 pixels"},
        Broken{"too big for the page",
               R"({"maxSize": 256, "sprites": [)" OK_SPRITE
               R"(, {"name": "big", "svg": "b.svg", "size": [256, 8]}]})",
               "sprite 1 \"big\": does not fit a 256 px atlas"}),
    [](const ::testing::TestParamInfo<Broken>& info) {
        // GoogleTest accepts letters, digits and underscores in parameter names, so "size of zero"
        // has to become "size_of_zero".
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
}  // namespace lf::uiatlas
