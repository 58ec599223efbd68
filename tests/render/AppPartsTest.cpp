// The desktop game's parts that need no window: its command line and the fonts (the sound output has
// its own file, AudioOpenAlTest.cpp).
#ifdef LF_HAVE_GL

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/game/AppOptions.h"
#include "render/gl/FontAtlas.h"

namespace lf {
namespace {

TEST(AppOptions, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string errorPart;
    };
    const std::vector<Case> cases = {
        {{}, true, ""},
        {{"--level", "a.json", "--windowed", "720x1280", "--data-dir", "/tmp/x"}, true, ""},
        {{"--screenshot", "o.png", "--level", "a.json", "--at", "12.5", "--actions", "b.json"}, true, ""},
        {{"--screenshot", "o.png", "--at", "3"}, false, "need --level"},
        {{"--windowed", "big"}, false, "WxH"},
        {{"--windowed", "8x8"}, false, "WxH"},
        {{"--at", "-1"}, false, "seconds"},
        // strtod reads these as numbers no run reaches (NaN compares false with every bound).
        {{"--at", "nan"}, false, "seconds between 0 and 36000"},
        {{"--at", "inf"}, false, "seconds between 0 and 36000"},
        {{"--at", "1e400"}, false, "seconds between 0 and 36000"},
        {{"--at", ""}, false, "seconds between 0 and 36000"},
        {{"--capture-at", "nan"}, false, "--capture-at"},
        {{"--seed", "99999999999999999999"}, false, "--seed"},
        {{"--level"}, false, "needs a file"},
        {{"--bogus"}, false, "unknown argument --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        std::string error;
        auto o = ParseAppOptions(c.args, &error);
        EXPECT_EQ(o.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
    auto o = ParseAppOptions({"--windowed", "720x1280", "--at", "12.5", "--msaa", "0"}, nullptr);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->windowWidth, 720);
    EXPECT_EQ(o->windowHeight, 1280);
    EXPECT_DOUBLE_EQ(o->at, 12.5);
    EXPECT_EQ(o->msaa, 0);
    // Portrait 9:16 by default.
    AppOptions defaults;
    EXPECT_EQ(defaults.windowWidth * 16, defaults.windowHeight * 9);
    std::string error = "x";
    EXPECT_FALSE(ParseAppOptions({"--help"}, &error));
    EXPECT_TRUE(error.empty());
}

// Latin from the sans face, Chinese from the CJK face (found by language), icons for <sprite=N>, and
// a code point no font has falls back to "?".
TEST(FontAtlas, FindsLatinAndChineseGlyphs) {
    FontAtlas atlas;
    if (!atlas.Init()) GTEST_SKIP() << "no fonts installed";
    const Glyph a = atlas.GetGlyph(U'A');
    EXPECT_TRUE(a.valid);
    EXPECT_GT(a.width, 5);
    EXPECT_GT(a.advance, 10);
    FontFile cjk = FontAtlas::Find("sans-serif:lang=zh-cn");
    if (cjk.path.find("CJK") != std::string::npos) {
        const Glyph win = atlas.GetGlyph(U'\u80DC');
        EXPECT_TRUE(win.valid);
        EXPECT_GT(win.width, 20) << "a full-width character, not the fallback mark";
    }
    const Glyph coin = atlas.GetIcon(0), crown = atlas.GetIcon(1);
    EXPECT_TRUE(coin.valid && crown.valid);
    EXPECT_NE(coin.u0, crown.u0);
    const Glyph question = atlas.GetGlyph(U'?');
    const Glyph none = atlas.GetGlyph(U'\U0010FFFD');
    EXPECT_EQ(none.u0, question.u0);
    EXPECT_TRUE(atlas.dirty());
}

}  // namespace
}  // namespace lf

#endif  // LF_HAVE_GL
