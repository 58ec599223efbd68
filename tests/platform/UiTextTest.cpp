// Labels with the null shaper (each letter half the pixel size wide, a space a quarter, CJK a full one,
// lines 1.2 of the size): measurement of rich text, line breaking (spaces, CJK, closing punctuation, words
// longer than the line), the overflow modes, alignment, inline icons, the visible text, and layout caching.
#include <gtest/gtest.h>

#include <algorithm>

#include "UiFixture.h"
#include "platform/Log.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiTextLayout.h"

namespace lf {
namespace {

class UiTextTest : public test::UiTest {
protected:
    UiTextStyle Style(float size, bool wrap = false, UiAlign align = UiAlign::UpperLeft) {
        UiTextStyle s;
        s.fontSize = size;
        s.wrap = wrap;
        s.alignment = align;
        return s;
    }
    Vector2 Measure(std::string_view text, const UiTextStyle& style, float maxWidth = 0, float ppu = 1) {
        std::vector<TextRun> runs = ParseRichText(text);
        return layout.Measure(runs, style, maxWidth, ppu, CurrentTextShaper());
    }
    const UiTextResult& Lay(std::string_view text, const UiTextStyle& style, Vector2 box, float ppu = 1) {
        runs = ParseRichText(text);
        layout.Layout(runs, style, box, ppu, CurrentTextShaper(), result);
        return result;
    }
    static int Glyphs(const UiTextResult& r) {
        return static_cast<int>(
            std::count_if(r.quads.begin(), r.quads.end(), [](const UiTextQuad& q) { return !q.sprite; }));
    }
    UiTextLayout layout;
    std::vector<TextRun> runs;
    UiTextResult result;
};

TEST_F(UiTextTest, MeasuresRichTextWithFixedMetrics) {
    struct Case {
        const char* text;
        float size;
        float maxWidth;  // 0: no wrapping
        Vector2 want;
    };
    // The icons come from the test atlas: "coin" is square, "crown" 40 x 32. An icon is 0.95 of the size
    // tall and is followed by 0.08 of the size.
    const std::vector<Case> cases = {
        {"Hello", 40, 0, {100, 48}},
        {"Hello World", 40, 0, {210, 48}},
        {"<size=50%>ab</size>cd", 40, 0, {60, 48}},
        {"<size=60>A</size>b", 40, 0, {50, 72}},
        {"<size=2em>x", 20, 0, {20, 48}},
        {"<color=#ff0000>red</color> <color=blue>blue</color>", 40, 0, {150, 48}},
        {"5<sprite=0>", 40, 0, {20 + 38 + 3.2f, 48}},
        {"5<sprite=0/>", 40, 0, {20 + 38 + 3.2f, 48}},  // the self-closing form
        {"<sprite name=crown>", 40, 0, {47.5f + 3.2f, 48}},
        {"a\n\nb", 40, 0, {20, 144}},
        {"日本語", 40, 0, {120, 48}},
        {"Привет", 40, 0, {120, 48}},
        {"", 40, 0, {0, 48}},
        // Wrapping: trailing spaces do not count; a word that fits no line is broken between letters.
        {"aaaa bbbb cccc", 40, 200, {170, 96}},
        {"aaaa bbbb cccc", 40, 1000, {260, 48}},
        {"abcdefghij", 40, 100, {100, 96}},
        {"日本語のテキスト", 40, 100, {80, 192}},
        // "。" never starts a line: it takes the character before it along.
        {"ああ。", 40, 80, {80, 96}},
        // "（" never ends one: it goes to the next line with what it opens.
        {"あ（い", 40, 80, {80, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Vector2 got = Measure(c.text, Style(c.size, c.maxWidth > 0), c.maxWidth);
        EXPECT_NEAR(got.x, c.want.x, 0.01f);
        EXPECT_NEAR(got.y, c.want.y, 0.01f);
    }
}

TEST_F(UiTextTest, MeasuresAtWholePixelSizesOfTheCanvasScale) {
    // At half scale a size of 40 is 20 pixels: the same layout in canvas units.
    EXPECT_NEAR(Measure("Hello", Style(40), 0, 0.5f).x, 100, 0.01f);
    // 35 units at half scale is 17.5 pixels, drawn at 18: widths follow the whole pixel size.
    EXPECT_NEAR(Measure("ab", Style(35), 0, 0.5f).x, 36, 0.01f);
    EXPECT_NEAR(Measure("ab", Style(35), 0, 1).x, 35, 0.01f);
}

TEST_F(UiTextTest, OverflowModesCutOrShrinkTheText) {
    UiTextStyle s = Style(40);
    s.overflow = TextOverflow::Ellipsis;
    // "Hello World" is 210 wide: in 100, four letters (80) and the mark (20) fit.
    const UiTextResult& cut = Lay("Hello World", s, {100, 48});
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(Glyphs(cut), 5);
    EXPECT_NEAR(cut.size.x, 100, 0.01f);
    // Short enough: nothing is cut.
    EXPECT_FALSE(Lay("Hi", s, {100, 48}).cut);
    EXPECT_EQ(Glyphs(result), 2);

    // Wrapped text taller than its box: the last line shown ends with the mark.
    s.wrap = true;
    const UiTextResult& lines = Lay("aaaa bbbb cccc dddd eeee", s, {200, 100});
    EXPECT_EQ(lines.lines, 2);
    EXPECT_TRUE(lines.cut);
    EXPECT_EQ(Glyphs(lines), 16 + 1);  // aaaa bbbb / cccc dddd…
    // A last line with no room for the mark loses letters to it.
    EXPECT_EQ(Glyphs(Lay("aaaa bbbbbbbbbb cccc", s, {200, 100})), 4 + 9 + 1);  // aaaa / bbbbbbbbb…

    s.overflow = TextOverflow::Truncate;
    const UiTextResult& trunc = Lay("aaaa bbbb cccc dddd eeee", s, {200, 100});
    EXPECT_EQ(trunc.lines, 2);
    EXPECT_EQ(Glyphs(trunc), 16);
    EXPECT_NEAR(trunc.size.y, 96, 0.01f);
    // The first line shows even when the box is lower than it.
    EXPECT_EQ(Lay("aaaa", s, {200, 10}).lines, 1);

    s.overflow = TextOverflow::ShrinkToFit;
    s.wrap = false;
    s.minFontSize = 10;
    // 5.25 em wide: at most 20 pixels fit in 105.
    const UiTextResult& shrunk = Lay("Hello World", s, {105, 48});
    EXPECT_FLOAT_EQ(shrunk.fontSize, 20);
    EXPECT_NEAR(shrunk.size.x, 105, 0.01f);
    EXPECT_FLOAT_EQ(Lay("Hello World", s, {500, 48}).fontSize, 40);
    // Never below the minimum, even when it still does not fit.
    EXPECT_FLOAT_EQ(Lay("Hello World", s, {20, 48}).fontSize, 10);
    // Shrinking wrapped text: lines re-break at each size.
    s.wrap = true;
    const UiTextResult& wrapped = Lay("aaaa bbbb cccc dddd", s, {200, 100});
    EXPECT_LE(wrapped.size.y, 100.01f);
    EXPECT_LE(wrapped.size.x, 200.01f);
    EXPECT_GT(wrapped.fontSize, 30);
}

TEST_F(UiTextTest, AlignsTheBlockNineWays) {
    struct Case {
        UiAlign align;
        Vector2 min;  // bottom-left of the first glyph box in a 200 x 100 box
    };
    // "ab" at 40: 40 wide, a 48 line; the baseline 4 (half the leading) + 32 (ascender) below the line's
    // top; null glyph boxes stand on the baseline.
    const std::vector<Case> cases = {
        {UiAlign::UpperLeft, {0, 64}},  {UiAlign::UpperCenter, {80, 64}},  {UiAlign::UpperRight, {160, 64}},
        {UiAlign::MiddleLeft, {0, 38}}, {UiAlign::MiddleCenter, {80, 38}}, {UiAlign::MiddleRight, {160, 38}},
        {UiAlign::LowerLeft, {0, 12}},  {UiAlign::LowerCenter, {80, 12}},  {UiAlign::LowerRight, {160, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const UiTextResult& r = Lay("ab", Style(40, false, c.align), {200, 100});
        ASSERT_EQ(r.quads.size(), 2u);
        EXPECT_NEAR(r.quads[0].x0, c.min.x, 0.01f);
        EXPECT_NEAR(r.quads[0].y0, c.min.y, 0.01f);
        EXPECT_NEAR(r.quads[1].x0, c.min.x + 20, 0.01f);
    }
    // Lines of different lengths align each on its own.
    const UiTextResult& r = Lay("aaaa\nbb", Style(40, false, UiAlign::UpperRight), {200, 100});
    ASSERT_EQ(r.quads.size(), 6u);
    EXPECT_NEAR(r.quads[0].x0, 120, 0.01f);
    EXPECT_NEAR(r.quads[4].x0, 160, 0.01f);
    EXPECT_NEAR(r.quads[4].y0, 64 - 48, 0.01f);
}

TEST_F(UiTextTest, InlineIconsComeFromTheAtlasAndMissingOnesArePlainQuadsLoggedOnce) {
    LogCapture log;
    const UiTextResult& r = Lay("<sprite=0>x<sprite name=crown><sprite name=nothing>", Style(40), {400, 100});
    ASSERT_EQ(r.quads.size(), 4u);
    EXPECT_TRUE(r.quads[0].sprite);
    EXPECT_FALSE(r.quads[0].plain);
    const UiSprite* coin = UiAtlas::Main().Find("coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_FLOAT_EQ(r.quads[0].u0, coin->u0);
    EXPECT_FLOAT_EQ(r.quads[0].v1, coin->v1);
    EXPECT_NEAR(r.quads[0].y1 - r.quads[0].y0, 38, 0.01f);
    EXPECT_NEAR(r.quads[2].x1 - r.quads[2].x0, 47.5f, 0.01f);  // the crown keeps its 40:32 shape
    EXPECT_TRUE(r.quads[3].sprite && r.quads[3].plain);
    Lay("<sprite name=nothing><sprite name=nothing>", Style(40), {400, 100});
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("\"nothing\""));
}

TEST_F(UiTextTest, RichTextTagsAndVisibleText) {
    std::vector<TextRun> r =
        ParseRichText("<size=48>Big</size><color=red>!</color><sprite=\"coin\"><b>x</b>");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_FLOAT_EQ(r[0].points, 48);
    EXPECT_TRUE(r[1].hasColor);
    EXPECT_FLOAT_EQ(r[1].color.r, 1);
    EXPECT_EQ(r[2].spriteName, "coin");
    EXPECT_EQ(r[3].text, "<b>x</b>");  // not one of ours: shown as written
    EXPECT_EQ(StripRichText("Win <color=#FFD700>100</color> <sprite=0>!"), "Win 100 !");

    Canvas* canvas = MakeCanvas();
    UiLabel* label = UiLabel::Create(canvas->rect(), "label", "<size=65%>MAX</size> <sprite=1>3", 40);
    EXPECT_EQ(label->visibleText(), "MAX 3");
    label->SetText("Level <color=#fff>12</color>");
    EXPECT_EQ(label->visibleText(), "Level 12");
}

TEST_F(UiTextTest, LabelsLayOutAgainOnlyWhenSomethingChanged) {
    Canvas* canvas = MakeCanvas();
    UiLabel* label = UiLabel::Create(canvas->rect(), "label", "Score 10", 40);
    label->rect()->sizeDelta = {400, 60};
    Tick();
    const float ppu = canvas->scaleFactor();
    label->LayoutFor(label->rect()->size(), ppu);
    uint64_t once = label->layoutCount();
    for (int i = 0; i < 5; ++i) {
        Tick();
        label->LayoutFor(label->rect()->size(), ppu);
    }
    EXPECT_EQ(label->layoutCount(), once);
    label->SetText("Score 10");  // the same text
    label->LayoutFor(label->rect()->size(), ppu);
    EXPECT_EQ(label->layoutCount(), once);

    label->SetText("Score 11");
    label->LayoutFor(label->rect()->size(), ppu);
    EXPECT_EQ(label->layoutCount(), once + 1);
    label->LayoutFor({300, 60}, ppu);  // another box
    EXPECT_EQ(label->layoutCount(), once + 2);
    label->LayoutFor({300, 60}, ppu * 0.5f);  // another screen
    EXPECT_EQ(label->layoutCount(), once + 3);
    label->SetFont({"sans-serif", "ja", -1});
    label->LayoutFor({300, 60}, ppu * 0.5f);
    EXPECT_EQ(label->layoutCount(), once + 4);
}

}  // namespace
}  // namespace lf
