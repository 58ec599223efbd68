// The UI drawn for real, offscreen (EGL, no display): a test screen with a nine-slice panel, buttons,
// labels in English, Japanese, Russian, Korean and Chinese, rich text with an inline icon, a radial fill
// and a clipped scroll list, at a 540 x 960 phone size and a 1280 x 720 window (the pictures are written
// to the build folder as ui_540x960.png and ui_1280x720.png). Checked with tolerances: colours where the
// panel, the fill and the list are, nothing of the list outside its viewport, text that is really there
// and sharp (mostly fully covered pixels, as glyphs drawn one texel per pixel give), and the same on
// OpenGL ES 3.0.
#ifdef LF_HAVE_GL

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiLinearLayout.h"
#include "platform/ui/UiScrollList.h"
#include "render/gl/EglContext.h"
#include "render/gl/FreeTypeShaper.h"
#include "render/gl/GlRenderer.h"
#include "render/gl/PngWriter.h"

namespace lf {
namespace {

struct Rgb {
    float r, g, b;
};

// The test atlas (tests/fixtures/ui/atlas.json) painted procedurally: rounded panels with a light rim,
// a disc, a coin and a crown, all with soft (anti-aliased) alpha edges.
std::filesystem::path WriteFixtureAtlas() {
    const int W = 320, H = 64;
    std::vector<uint8_t> px(static_cast<size_t>(W) * H * 4, 0);
    auto put = [&](int x, int y, Rgb c, float a) {
        size_t i = (static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4;
        px[i] = static_cast<uint8_t>(std::lround(c.r * 255)),
        px[i + 1] = static_cast<uint8_t>(std::lround(c.g * 255));
        px[i + 2] = static_cast<uint8_t>(std::lround(c.b * 255));
        px[i + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    };
    // Signed distance to a rounded rectangle, for coverage with a one-pixel soft edge.
    auto rounded = [](float x, float y, float w, float h, float r) {
        float qx = std::abs(x - w * 0.5f) - (w * 0.5f - r), qy = std::abs(y - h * 0.5f) - (h * 0.5f - r);
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    };
    auto box = [&](int x0, int w, int h, float radius, Rgb fill, Rgb rim) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float d = rounded(x + 0.5f, y + 0.5f, static_cast<float>(w), static_cast<float>(h), radius);
                Rgb c = d > -3 ? rim : fill;
                put(x0 + x, y, c, 0.5f - d);
            }
    };
    box(0, 64, 64, 16, {1, 1, 1}, {0.75f, 0.8f, 0.9f});
    box(68, 48, 48, 12, {1, 1, 1}, {0.85f, 0.85f, 0.85f});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            put(120 + x, y, {1, 1, 1}, 31.5f - std::hypot(x + 0.5f - 32, y + 0.5f - 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16);
            put(188 + x, y, d < 11 ? Rgb{1, 0.85f, 0.2f} : Rgb{0.85f, 0.6f, 0.1f}, 15.5f - d);
        }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x) {
            float fx = (x + 0.5f) / 40 * 2 - 1, fy = 1 - (y + 0.5f) / 32 * 2;
            float ax = std::abs(fx);
            float peak = ax < 0.3f ? 0.75f - ax : 0.55f - std::abs(ax - 0.7f) * 1.6f;
            bool in = fy > -0.7f && fy < 0.8f && ax < 0.92f && (fy < -0.2f || fy < peak);
            put(224 + x, y, {1, 0.8f, 0.15f}, in ? 1.0f : 0.0f);
        }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) put(268 + x, y, {1, 1, 1}, 1);
    std::filesystem::path dir = std::filesystem::path(LF_BINARY_DIR) / "ui_fixture";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(LF_TEST_FIXTURES) + "/ui/atlas.json", dir / "atlas.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::string error;
    EXPECT_TRUE(WritePng((dir / "atlas.png").string(), W, H, px, &error)) << error;
    return dir / "atlas.json";
}

const Color kBackground{0.1f, 0.12f, 0.2f, 1};
const Color kPanel{0.2f, 0.3f, 0.55f, 1};
const Color kFill{1, 0.8f, 0.1f, 1};
const Color kRow{0.35f, 0.75f, 0.4f, 1};
const Color kText{1, 1, 1, 1};

struct Demo {
    UiRect* panel = nullptr;
    UiImage* radial = nullptr;
    UiScrollList* list = nullptr;
    UiLabel* english = nullptr;
    UiLabel* japanese = nullptr;
    UiLabel* russian = nullptr;
};

UiLabel* Line(UiRect* parent, const char* name, const char* text, float y, float size,
              const FontSpec& font = {}) {
    UiLabel* l = UiLabel::Create(parent, name, text, size, kText, UiAlign::MiddleLeft);
    l->rect()->anchorMin = {0, 1}, l->rect()->anchorMax = {1, 1}, l->rect()->pivot = {0.5f, 1};
    l->rect()->anchoredPosition = {0, y};
    l->rect()->sizeDelta = {-80, size * 1.4f};
    l->SetFont(font);
    l->SetWrap(false);
    return l;
}

// The screen, designed for 1080 x 1920.
Demo BuildDemo() {
    Demo d;
    Canvas* canvas = Canvas::Create("Canvas");
    UiImage* bg = UiImage::Create(canvas->rect(), "background", "", kBackground);
    bg->rect()->Stretch();
    UiImage* panel = UiImage::Create(canvas->rect(), "panel", "panel", kPanel);
    panel->type = UiImage::Type::Sliced;
    panel->rect()->Place({0.5f, 0.5f}, {0, 0}, {960, 1500});
    d.panel = panel->rect();
    UiRect* p = d.panel;
    UiLabel* title = Line(p, "title", "Lumenfall", -40, 96);
    title->SetAlignment(UiAlign::MiddleCenter);
    d.english = Line(p, "english", "Win <color=#FFD700>250</color> coins <sprite=0> and a crown <sprite=1>",
                     -190, 44);
    d.japanese = Line(p, "japanese", "次のレベルへ進む", -270, 48, {"sans-serif", "ja", -1});
    d.russian = Line(p, "russian", "Следующий уровень", -350, 48);
    Line(p, "korean", "다음 단계로", -430, 44, {"sans-serif", "ko", -1});
    Line(p, "chinese", "胜利！继续", -500, 44, {"sans-serif", "zh-cn", -1});

    UiButton* play = UiButton::Create(p, "play", "button", "Play", 56);
    play->rect()->Place({0.25f, 0}, {0, 120}, {380, 140});
    play->rect()->pivot = {0.5f, 0};
    play->rect()->graphic()->color = {0.3f, 0.7f, 0.35f, 1};
    UiButton* shop = UiButton::Create(p, "shop", "button", "Shop", 56);
    shop->rect()->Place({0.75f, 0}, {0, 120}, {380, 140});
    shop->rect()->pivot = {0.5f, 0};
    shop->interactable = false;

    UiImage* ring = UiImage::Create(p, "timer back", "disc", {0.05f, 0.05f, 0.1f, 1});
    ring->rect()->Place({0, 0}, {60, 330}, {260, 260});
    d.radial = UiImage::Create(ring->rect(), "timer", "disc", kFill);
    d.radial->rect()->Stretch(10, 10, 10, 10);
    d.radial->type = UiImage::Type::Filled;
    d.radial->fillMethod = UiImage::FillMethod::Radial360;
    d.radial->fillOrigin = 2;  // from the top, clockwise: the right half and a bit more
    d.radial->fillAmount = 0.6f;

    d.list = UiScrollList::Create(p, "list");
    d.list->rect()->Place({1, 0}, {-60, 330}, {520, 560});
    UiImage* listBg = d.list->gameObject().AddComponent<UiImage>();
    listBg->color = {0.05f, 0.05f, 0.1f, 1};
    UiRect* content = d.list->content.Get();
    auto* column = content->gameObject().AddComponent<UiColumnLayout>();
    column->spacing = 16;
    column->padding = {12, 12, 12, 12};
    column->controlChildWidth = column->childForceExpandWidth = true;
    content->sizeDelta = {0, 12 + 10 * 120 + 9 * 16 + 12};
    for (int i = 0; i < 10; ++i) {
        UiImage* row = UiImage::Create(content, "row", "button", kRow);
        row->type = UiImage::Type::Sliced;
        row->rect()->sizeDelta = {0, 120};
        UiLabel* l =
            UiLabel::Create(row->rect(), "label", "Row " + std::to_string(i + 1) + "  <sprite=0> 100", 44,
                            kText, UiAlign::MiddleLeft);
        l->rect()->Stretch(24, 0, 24, 0);
    }
    // Scrolled so that a row is cut by the viewport's top edge.
    content->anchoredPosition.y = 190;
    return d;
}

class UiScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EglContext probe;
        available = probe.Create();
        if (!available) reason = probe.error();
    }
    void SetUp() override {
        if (!available) GTEST_SKIP() << "no offscreen OpenGL: " << reason;
        Engine::Reset();
        auto atlas = std::make_unique<UiAtlas>();
        std::string error;
        ASSERT_TRUE(atlas->LoadFile(WriteFixtureAtlas(), &error)) << error;
        UiAtlas::SetMain(std::move(atlas));
    }
    void TearDown() override {
        Engine::Reset();
        UiAtlas::SetMain(nullptr);
        Camera::SetScreenSize({1080, 1920});
    }

    struct Shot {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        Rgb At(Vector2 p) const {  // p in pixels from the bottom-left
            int x = std::clamp(static_cast<int>(p.x), 0, w - 1),
                y = std::clamp(h - 1 - static_cast<int>(p.y), 0, h - 1);
            size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f};
        }
    };
    static float Distance(Rgb a, Color b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    // Renders the demo screen; the renderer's stats go to *drawCalls.
    Shot Render(int w, int h, Demo& demo, int* drawCalls = nullptr, int* quads = nullptr,
                bool nudgeLabels = false) {
        Shot s;
        s.w = w, s.h = h;
        Engine::Reset();
        Camera::SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        GlRenderer renderer;
        EXPECT_TRUE(renderer.Init());
        GlFramebuffer target;
        EXPECT_TRUE(target.Create(w, h, 1));
        demo = BuildDemo();
        if (nudgeLabels)
            for (UiLabel* l : {demo.english, demo.japanese, demo.russian}) {
                l->rect()->anchoredPosition += Vector2(0.37f, 0.41f) / (static_cast<float>(h) / 1920);
                l->transform().SetLocalScale({1.002f, 1.002f, 1});
            }
        Engine::Get().Tick(1.0 / 60);
        target.Bind();
        renderer.Render(nullptr, w, h);
        s.px = target.ReadPixels();
        if (drawCalls) *drawCalls = renderer.stats().uiBatches;
        if (quads) *quads = renderer.stats().uiQuads;

        return s;
    }
    static Vector2 Screen(UiRect* r, Vector2 local) { return r->localToScreen().Apply(local); }
    // A point of the panel with nothing on it: its left margin, half-way up.
    static Vector2 PanelPoint(const Demo& d) {
        return Screen(d.panel, {d.panel->rect().x + 30, d.panel->rect().center().y});
    }
    // Text pixels in a label's box: any (a tenth towards white) and strong (nine tenths).
    static void Coverage(const Shot& s, const UiRectF& box, Color bg, int& any, int& strong) {
        any = strong = 0;
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.yMax()); ++y)
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.xMax()); ++x) {
                Rgb c = s.At({x + 0.5f, y + 0.5f});
                float t = (c.r - bg.r) / (1 - bg.r);
                if (t > 0.1f) ++any;
                if (t > 0.9f) ++strong;
            }
    }

    static inline bool available = false;
    static inline std::string reason;
};

TEST_F(UiScreenshotTest, TheTestScreenDrawsSharplyAtPhoneAndDesktopSizes) {
    for (Vector2 size : {Vector2(540, 960), Vector2(1280, 720)}) {
        const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        EglContext egl;
        ASSERT_TRUE(egl.Create());
        Demo d;
        int calls = 0, quads = 0;
        Shot s = Render(w, h, d, &calls, &quads);
        std::string file =
            std::string(LF_BINARY_DIR) + "/ui_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        WritePng(file, w, h, s.px);
        std::printf("UI test screen: %s (%d quads, %d draw calls)\n", file.c_str(), quads, calls);
        // One call for everything outside the list, one for the list, one for what follows it.
        EXPECT_LE(calls, 3);

        // The panel left of the timer, and the background beyond its corner.
        const UiRectF panel = d.panel->screenRect();
        EXPECT_LT(Distance(s.At(PanelPoint(d)), kPanel), 0.03f);
        EXPECT_LT(Distance(s.At({panel.x - 3, panel.y - 3}), kBackground), 0.02f);
        // The panel's rounded corner shows the background through its transparent texels, without a dark or
        // light fringe between the two colours.
        Rgb corner = s.At({panel.x + 1, panel.y + 1});
        EXPECT_LT(Distance(corner, kBackground), 0.05f);

        // The radial fill: filled to the right of the centre (it starts at the top and runs clockwise),
        // empty at the upper left, where 0.6 of a turn (216 degrees) has not reached.
        UiRect* timer = d.radial->rect();
        const UiRectF t = timer->rect();
        EXPECT_LT(Distance(s.At(Screen(timer, {t.center().x + t.width * 0.3f, t.center().y})), kFill), 0.05f);
        EXPECT_LT(
            Distance(s.At(Screen(timer, {t.center().x - t.width * 0.1f, t.center().y - t.height * 0.3f})),
                     kFill),
            0.05f);
        EXPECT_LT(
            Distance(s.At(Screen(timer, {t.center().x - t.width * 0.3f, t.center().y + t.height * 0.2f})),
                     {0.05f, 0.05f, 0.1f, 1}),
            0.05f);

        // The list: rows inside the viewport, none of them above it (the first row is cut by its top edge).
        const UiRectF view = d.list->rect()->screenRect();
        int rowInside = 0, rowAbove = 0;
        for (int x = static_cast<int>(view.x) + 4; x < static_cast<int>(view.xMax()) - 4; ++x) {
            rowInside += Distance(s.At({x + 0.5f, view.yMax() - 2}), kRow) < 0.06f;
            rowAbove += Distance(s.At({x + 0.5f, view.yMax() + 2}), kRow) < 0.2f;
        }
        EXPECT_GT(rowInside, static_cast<int>(view.width * 0.7f));
        EXPECT_EQ(rowAbove, 0);

        // Text is there in every language, and sharp: glyphs drawn one texel per pixel have many fully
        // covered pixels; text scaled by the GPU would have mostly partly covered ones.
        // The reference: the same labels nudged by a fraction of a pixel and a hair of scale, which the GPU
        // then has to filter. (Rendering again makes a new world: take the boxes first.)
        const UiLabel* sharpLabels[] = {d.english, d.japanese, d.russian};
        std::vector<std::string> names;
        std::vector<UiRectF> boxes;
        for (const UiLabel* l : sharpLabels)
            names.push_back(l->visibleText()), boxes.push_back(l->rect()->screenRect());
        Demo blurred;
        Shot soft = Render(w, h, blurred, nullptr, nullptr, true);
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(names[i]);
            int any = 0, strong = 0, softAny = 0, softStrong = 0;
            Coverage(s, boxes[i], kPanel, any, strong);
            Coverage(soft, boxes[i], kPanel, softAny, softStrong);
            float ratio = static_cast<float>(strong) / static_cast<float>(std::max(1, any));
            float softRatio = static_cast<float>(softStrong) / static_cast<float>(std::max(1, softAny));
            std::printf("  %s: %d text pixels, %.2f fully covered (filtered: %.2f)\n", names[i].c_str(), any,
                        ratio, softRatio);
            EXPECT_GT(any, 150);
            EXPECT_GT(ratio, softRatio * 1.25f);
        }
    }
}

TEST_F(UiScreenshotTest, FontsComeFromFontconfigPerLanguage) {
    EglContext egl;
    ASSERT_TRUE(egl.Create());
    FreeTypeShaper shaper;
    ASSERT_TRUE(shaper.Init());
    int index = -1;
    std::string ja = shaper.FacePath({"sans-serif", "ja", -1}, &index);
    EXPECT_NE(ja.find("CJK"), std::string::npos) << ja;
    int zhIndex = -1;
    shaper.FacePath({"sans-serif", "zh-cn", -1}, &zhIndex);
    EXPECT_NE(index, zhIndex);  // one collection, a face per language
    std::string latin = shaper.FacePath({});
    EXPECT_FALSE(latin.empty());
    // A Japanese text in the Latin face's chain still gets real glyphs (from the CJK fallback), not boxes:
    // two different characters give two different bitmaps.
    std::vector<ShapedGlyph> glyphs;
    shaper.Shape({}, 32, "日本", glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NE(glyphs[0].u0, glyphs[1].u0);
    EXPECT_GT(glyphs[0].x1 - glyphs[0].x0, 20);
    // Kerning: HarfBuzz brings "AV" closer than the sum of "A" and "V".
    std::vector<ShapedGlyph> scratch;
    float av = shaper.Shape({}, 40, "AV", scratch);
    float a = shaper.Shape({}, 40, "A", scratch), v = shaper.Shape({}, 40, "V", scratch);
    EXPECT_LT(av, a + v - 0.5f);
}

TEST_F(UiScreenshotTest, TheUiPassRunsOnOpenGlEs) {
    EglContext egl;
    if (!egl.Create(EglContext::Api::GlesOnly)) GTEST_SKIP() << egl.error();
    Demo d;
    int calls = 0;
    Shot s = Render(270, 480, d, &calls);
    EXPECT_GT(calls, 0);
    EXPECT_LT(Distance(s.At(PanelPoint(d)), kPanel), 0.05f);
}

}  // namespace
}  // namespace lf

#endif
