// The UI's draw data, with the null shaper: quads per image kind (simple, nine-slice, fills), glyph and
// icon quads of labels on whole pixels, premultiplied colours with group alpha, canvas order, batches that
// break only at clip rectangles (with the viewport's scissor), culling of clipped items, and plain quads
// for missing sprites.
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/UiFixture.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiScrollList.h"
#include "render/common/UiDrawList.h"
#include "render/null/NullRenderer.h"

namespace lf {
namespace {

class UiDrawListTest : public test::UiTest {
protected:
    const UiDrawList& Build(int w = 1080, int h = 1920) { return builder.Build(w, h); }
    // A 100 x 100 image with its bottom-left corner at (100, 100) of the reference screen.
    UiImage* Image(Canvas* c, const std::string& sprite) {
        UiImage* img = UiImage::Create(c->rect(), "img", sprite);
        img->rect()->anchorMin = img->rect()->anchorMax = img->rect()->pivot = {0, 0};
        img->rect()->anchoredPosition = {100, 100};
        img->rect()->sizeDelta = {100, 100};
        return img;
    }
    UiDrawListBuilder builder;
};

TEST_F(UiDrawListTest, ImagesMakeTheirQuads) {
    Canvas* canvas = MakeCanvas();
    UiImage* img = Image(canvas, "panel");
    struct Case {
        const char* name;
        UiImage::Type type;
        bool fillCenter;
        UiImage::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        size_t quads;
    };
    const std::vector<Case> cases = {
        {"simple", UiImage::Type::Simple, true, UiImage::FillMethod::Radial360, 0, true, 1, 1},
        {"nine-slice", UiImage::Type::Sliced, true, UiImage::FillMethod::Radial360, 0, true, 1, 9},
        {"nine-slice frame only", UiImage::Type::Sliced, false, UiImage::FillMethod::Radial360, 0, true, 1,
         8},
        {"horizontal fill", UiImage::Type::Filled, true, UiImage::FillMethod::Horizontal, 0, true, 0.3f, 1},
        {"empty fill", UiImage::Type::Filled, true, UiImage::FillMethod::Vertical, 0, true, 0, 0},
        {"radial quarter from the top, clockwise", UiImage::Type::Filled, true,
         UiImage::FillMethod::Radial360, 2, true, 0.25f, 2},
        {"radial half from the top", UiImage::Type::Filled, true, UiImage::FillMethod::Radial360, 2, true,
         0.5f, 3},
        {"radial 0.3 from the bottom, anticlockwise", UiImage::Type::Filled, true,
         UiImage::FillMethod::Radial360, 0, false, 0.3f, 2},
        {"radial nearly full", UiImage::Type::Filled, true, UiImage::FillMethod::Radial360, 3, true, 0.99f,
         5},
        {"radial full", UiImage::Type::Filled, true, UiImage::FillMethod::Radial360, 0, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img->type = c.type;
        img->fillCenter = c.fillCenter;
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->fillAmount = c.amount;
        const UiDrawList& list = Build();
        EXPECT_EQ(list.QuadCount(), c.quads);
        for (const UiVertex& v : list.vertices) EXPECT_EQ(v.texture, static_cast<uint8_t>(UiTexture::Atlas));
    }

    // Keeping the sprite's shape: the 40 x 32 crown fills the width of the square box, centred.
    img->SetSprite("crown");
    img->type = UiImage::Type::Simple;
    img->preserveAspect = true;
    const UiDrawList& fitted = Build();
    ASSERT_EQ(fitted.QuadCount(), 1u);
    EXPECT_FLOAT_EQ(fitted.vertices[0].x, 100);
    EXPECT_FLOAT_EQ(fitted.vertices[0].y, 110);
    EXPECT_FLOAT_EQ(fitted.vertices[2].x, 200);
    EXPECT_FLOAT_EQ(fitted.vertices[2].y, 190);
    img->preserveAspect = false;
    img->SetSprite("panel");

    // Nine-slice: 20-unit corners at any size; the corner quads read the sprite's corner texels.
    img->type = UiImage::Type::Sliced;
    img->fillCenter = true;
    img->rect()->sizeDelta = {300, 100};
    const UiDrawList& sliced = Build();
    ASSERT_EQ(sliced.QuadCount(), 9u);
    const UiVertex* corner = &sliced.vertices[0];  // bottom-left slice
    EXPECT_FLOAT_EQ(corner[0].x, 100);
    EXPECT_FLOAT_EQ(corner[2].x, 120);
    EXPECT_FLOAT_EQ(corner[2].y, 120);
    const UiSprite* panel = UiAtlas::Main().Find("panel");
    EXPECT_FLOAT_EQ(corner[0].v, panel->v1);  // the sprite's bottom row
    EXPECT_FLOAT_EQ(corner[2].u, panel->u0 + 20.0f / UiAtlas::Main().size().x);
    // A box smaller than its borders: the borders share it.
    img->rect()->sizeDelta = {30, 30};
    const UiDrawList& small = Build();
    EXPECT_FLOAT_EQ(small.vertices[2].x, 115);

    // Radial quarter from the top, clockwise, in the 100 x 100 box: centre, top middle, corner, right middle.
    img->type = UiImage::Type::Filled;
    img->fillMethod = UiImage::FillMethod::Radial360;
    img->fillOrigin = 2;
    img->fillClockwise = true;
    img->fillAmount = 0.25f;
    img->rect()->sizeDelta = {100, 100};
    const UiDrawList& radial = Build();
    ASSERT_EQ(radial.QuadCount(), 2u);
    auto at = [&](size_t i, float x, float y) {
        EXPECT_NEAR(radial.vertices[i].x, x, 1e-3f);
        EXPECT_NEAR(radial.vertices[i].y, y, 1e-3f);
    };
    at(0, 150, 150), at(1, 150, 200), at(2, 200, 200), at(5, 200, 200), at(6, 200, 150);
}

TEST_F(UiDrawListTest, LabelsMakeGlyphAndIconQuadsOnWholePixels) {
    SetScreen({540, 960});
    Canvas* canvas = MakeCanvas();
    UiLabel* label = UiLabel::Create(canvas->rect(), "label", "Hello World <sprite=0>", 37);
    label->rect()->Place({0.5f, 0.5f}, {3.3f, 1.7f}, {700, 100});
    const UiDrawList& list = Build(540, 960);
    EXPECT_EQ(list.stats.glyphs, 10);
    ASSERT_EQ(list.QuadCount(), 11u);
    EXPECT_EQ(list.vertices[0].texture, static_cast<uint8_t>(UiTexture::Glyphs));
    EXPECT_EQ(list.vertices[40].texture, static_cast<uint8_t>(UiTexture::Atlas));
    // At half scale, 37 units are 19 pixels: glyph boxes land on whole pixels.
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_FLOAT_EQ(list.vertices[i].x, std::round(list.vertices[i].x));
        EXPECT_FLOAT_EQ(list.vertices[i].y, std::round(list.vertices[i].y));
    }
    EXPECT_FLOAT_EQ(list.vertices[1].x - list.vertices[0].x, 10);  // a null glyph is half of 19 wide, rounded
}

TEST_F(UiDrawListTest, ColoursArePremultipliedWithGroupAlpha) {
    Canvas* canvas = MakeCanvas();
    UiImage* img = Image(canvas, "");
    img->color = {1, 0.5f, 0, 0.5f};
    auto* group = canvas->gameObject().AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    const UiDrawList& list = Build();
    ASSERT_EQ(list.QuadCount(), 1u);
    const UiVertex& v = list.vertices[0];
    EXPECT_EQ(v.texture, static_cast<uint8_t>(UiTexture::White));  // no sprite: a plain quad
    EXPECT_EQ(v.a, 64);
    EXPECT_EQ(v.r, 64);
    EXPECT_EQ(v.g, 32);
    EXPECT_EQ(v.b, 0);
    // Invisible: not drawn at all.
    group->alpha = 0;
    EXPECT_EQ(Build().QuadCount(), 0u);
}

TEST_F(UiDrawListTest, CanvasesDrawInSortOrderAndBatchesBreakOnlyAtClipRectangles) {
    Canvas* top = MakeCanvas(5);
    Canvas* bottom = MakeCanvas(0);
    UiImage* onTop = Image(top, "disc");
    onTop->color = {0, 0, 1, 1};
    UiImage* first = Image(bottom, "panel");
    first->color = {1, 0, 0, 1};
    UiScrollList* list = UiScrollList::Create(bottom->rect(), "list");
    list->rect()->Place({0, 0}, {200, 300}, {400, 300});  // x 200..600, y 300..600
    list->content->sizeDelta = {0, 2000};
    for (int i = 0; i < 10; ++i) {
        UiImage* item = UiImage::Create(list->content.Get(), "item", "button");
        item->rect()->Place({0.5f, 1}, {0, -200.0f * i}, {300, 150});
    }
    UiImage* after = Image(bottom, "white");
    after->color = {0, 1, 0, 1};
    Tick();

    const UiDrawList& d = Build();
    // Items 0 and 1 show (tops at 0 and 200 below the viewport's top, 300 high); the rest are culled.
    ASSERT_EQ(d.batches.size(), 3u);
    EXPECT_FALSE(d.batches[0].scissor.enabled);
    EXPECT_EQ(d.batches[0].quadCount, 1u);
    EXPECT_TRUE(d.batches[1].scissor.enabled);
    EXPECT_EQ(d.batches[1].scissor, (UiScissor{200, 300, 400, 300, true}));
    EXPECT_EQ(d.batches[1].quadCount, 2u);
    EXPECT_FALSE(d.batches[2].scissor.enabled);
    EXPECT_EQ(d.batches[2].quadCount, 2u);  // the last image of the bottom canvas and the top canvas's
    EXPECT_EQ(d.vertices[0].r, 255);        // the bottom canvas first
    EXPECT_EQ(d.vertices.back().b, 255);    // the top one last
    EXPECT_EQ(d.stats.batches, static_cast<int>(d.batches.size()));
    // Scrolled, other items come into the viewport.
    list->content->anchoredPosition.y = 1000;
    EXPECT_EQ(Build().batches[1].quadCount, 2u);
}

TEST_F(UiDrawListTest, MissingSpritesAndAtlasesArePlainQuadsLoggedOnce) {
    LogCapture log;
    Canvas* canvas = MakeCanvas();
    Image(canvas, "no such sprite");
    for (int i = 0; i < 3; ++i) {
        const UiDrawList& d = Build();
        ASSERT_EQ(d.QuadCount(), 1u);
        EXPECT_EQ(d.vertices[0].texture, static_cast<uint8_t>(UiTexture::White));
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("no such sprite"));

    // No atlas at all (the data folder has none): one warning, then plain quads.
    log.Clear();
    auto empty = std::make_unique<UiAtlas>();
    std::string error;
    EXPECT_FALSE(empty->LoadText("{\"size\": [0, 4]}", "broken.json", &error));
    EXPECT_NE(error.find("size"), std::string::npos);
    UiAtlas::SetMain(std::move(empty));
    Image(canvas, "panel");
    EXPECT_EQ(Build().QuadCount(), 2u);
    Build();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);  // an atlas that failed to load was reported when loaded
}

TEST_F(UiDrawListTest, AtlasDescriptionsAreCheckedSpriteBySprite) {
    LogCapture log;
    UiAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.LoadText(R"({"size": [64, 32], "sprites": {
        "ok": {"rect": [0, 0, 32, 32], "border": [4, 4, 4, 4]},
        "outside": {"rect": [40, 0, 32, 32]},
        "borders too wide": {"rect": [0, 0, 10, 10], "border": [6, 0, 6, 0]},
        "not numbers": {"rect": ["a", 0, 1, 1]}}})",
                               "atlas.json", &error))
        << error;
    EXPECT_NE(atlas.Find("ok"), nullptr);
    EXPECT_EQ(atlas.sprites().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_FLOAT_EQ(atlas.Find("ok")->u1, 0.5f);
    EXPECT_FALSE(atlas.LoadText("{\"size\": [4, 4], \"sprites\": [1]}", "a.json", &error));
    EXPECT_FALSE(atlas.LoadText("not json", "a.json", &error));
}

TEST_F(UiDrawListTest, TheNullRendererBuildsTheSameDrawData) {
    Canvas* canvas = MakeCanvas();
    Image(canvas, "panel")->type = UiImage::Type::Sliced;
    UiLabel::Create(canvas->rect(), "label", "abc", 40);
    NullRenderer renderer;
    renderer.Render(nullptr, 1080, 1920);
    EXPECT_EQ(renderer.stats().uiQuads, 9 + 3);
    EXPECT_EQ(renderer.stats().uiBatches, 1);
    EXPECT_EQ(renderer.uiList().QuadCount(), Build().QuadCount());
}

}  // namespace
}  // namespace lf
