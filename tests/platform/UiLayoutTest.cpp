// Layout boxes: anchors, pivots and the canvas scaler at phone and desktop sizes, offsets, rotation and
// scale, canvas-group alpha and interactability down the tree, and rows, columns, grids and fitters.
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiContentSizeFitter.h"
#include "platform/ui/UiGridLayout.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiLayoutElement.h"
#include "platform/ui/UiLinearLayout.h"

namespace lf {
namespace {

using test::ExpectRect;

class UiLayoutTest : public test::UiTest {};

struct PlaceCase {
    const char* name;
    Vector2 screen;
    float match;
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    UiRectF want;  // on screen, pixels from the bottom-left
};

TEST_F(UiLayoutTest, AnchorsPivotAndScalerPlaceBoxesOnScreen) {
    // The reference screen is 1080 x 1920. Matching half-way: a 540 x 960 phone is half scale; a 1280 x 720
    // window is sqrt(1280 * 720 / (1080 * 1920)) = 2/3, a canvas of 1920 x 1080 units.
    const float k = 2.0f / 3.0f;
    const std::vector<PlaceCase> cases = {
        {"centred, phone",
         {540, 960},
         0.5f,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {220, 455, 100, 50}},
        {"centred, landscape",
         {1280, 720},
         0.5f,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {640 - 100 * k, 360 - 50 * k, 200 * k, 100 * k}},
        {"centred, reference",
         {1080, 1920},
         0.5f,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {30, -40},
         {200, 100},
         {470, 870, 200, 100}},
        {"top-left corner, phone",
         {540, 960},
         0.5f,
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -30},
         {300, 120},
         {10, 885, 150, 60}},
        {"top-left corner, landscape",
         {1280, 720},
         0.5f,
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -30},
         {300, 120},
         {20 * k, 720 - 30 * k - 120 * k, 300 * k, 120 * k}},
        {"pivot at the bottom-right, anchored top-right",
         {1080, 1920},
         0.5f,
         {1, 1},
         {1, 1},
         {1, 0},
         {-10, -200},
         {100, 50},
         {970, 1720, 100, 50}},
        {"bottom bar stretched across, landscape",
         {1280, 720},
         0.5f,
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 0},
         {0, 150},
         {0, 0, 1280, 100}},
        {"stretched with margins (offsets), phone",
         {540, 960},
         0.5f,
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-10, -10},
         {-40, -60},
         {5, 10, 520, 930}},
        {"match width on a landscape window",
         {1280, 720},
         0.0f,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {1080, 100},
         {0, 360 - 50 * 1280.0f / 1080, 1280, 100 * 1280.0f / 1080}},
        {"match height on a landscape window",
         {1280, 720},
         1.0f,
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 1920},
         {0, 0, 1280, 720}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        SetScreen(c.screen);
        Canvas* canvas = MakeCanvas(0, c.match);
        UiRect* r = UiRect::Create("box", canvas->rect());
        r->anchorMin = c.anchorMin, r->anchorMax = c.anchorMax, r->pivot = c.pivot;
        r->anchoredPosition = c.position, r->sizeDelta = c.sizeDelta;
        Tick();
        ExpectRect(r->screenRect(), c.want, 0.02f);
        // A point inside maps back into the box's own space and is found inside it.
        EXPECT_TRUE(r->ContainsScreenPoint(c.want.center()));
        EXPECT_FALSE(r->ContainsScreenPoint({c.want.xMax() + 1, c.want.center().y}));
    }
}

TEST_F(UiLayoutTest, ChildrenFollowTheirParentsBoxAndOffsetsRoundTrip) {
    Canvas* canvas = MakeCanvas();
    UiRect* panel = UiRect::Create("panel", canvas->rect());
    panel->Place({0.5f, 0.5f}, {100, 0}, {600, 400});
    UiRect* close = UiRect::Create("close", panel);
    close->Place({1, 1}, {-10, -10}, {80, 80});  // in the panel's top-right corner
    UiRect* fill = UiRect::Create("fill", panel);
    fill->Stretch(20, 30, 40, 50);
    Tick();
    // Panel: centre (640, 960) on the 1080 x 1920 reference screen.
    ExpectRect(panel->screenRect(), {340, 760, 600, 400});
    ExpectRect(close->screenRect(), {850, 1070, 80, 80});
    ExpectRect(fill->screenRect(), {360, 790, 540, 320});

    // Offsets are the corners' distances from the anchors, whatever the pivot.
    for (Vector2 pivot : {Vector2(0, 0), Vector2(0.5f, 0.5f), Vector2(1, 0.25f)}) {
        SCOPED_TRACE(pivot.x);
        fill->pivot = pivot;
        fill->Stretch(20, 30, 40, 50);
        EXPECT_NEAR(fill->offsetMin().x, 20, 1e-4f);
        EXPECT_NEAR(fill->offsetMin().y, 30, 1e-4f);
        EXPECT_NEAR(fill->offsetMax().x, -40, 1e-4f);
        EXPECT_NEAR(fill->offsetMax().y, -50, 1e-4f);
        Tick();
        ExpectRect(fill->screenRect(), {360, 790, 540, 320});
    }
}

TEST_F(UiLayoutTest, RotationAndScaleTurnAroundThePivot) {
    Canvas* canvas = MakeCanvas();
    UiRect* bar = UiRect::Create("bar", canvas->rect());
    bar->Place({0.5f, 0.5f}, {0, 0}, {400, 100});
    bar->transform().SetLocalEulerAngles({0, 0, 90});
    UiRect* knob = UiRect::Create("knob", bar);
    knob->Place({1, 0.5f}, {0, 0}, {50, 50});
    knob->pivot = {0.5f, 0.5f};  // centred on the bar's right end
    Tick();
    // Turned a quarter: 100 wide, 400 tall around the screen's centre, the right end now at the top.
    ExpectRect(bar->screenRect(), {490, 760, 100, 400}, 0.05f);
    Vector2 knobCentre = knob->localToScreen().Apply(knob->rect().center());
    EXPECT_NEAR(knobCentre.x, 540, 0.05f);
    EXPECT_NEAR(knobCentre.y, 1160, 0.05f);
    EXPECT_TRUE(bar->ContainsScreenPoint({540, 1100}));
    EXPECT_FALSE(bar->ContainsScreenPoint({700, 960}));

    bar->transform().SetLocalEulerAngles({0, 0, 0});
    bar->pivot = {0, 0.5f};
    bar->transform().SetLocalScale({0.5f, 2, 1});
    Tick();
    // Scaled around its left-middle pivot, which stays at the centre of the screen.
    ExpectRect(bar->screenRect(), {540, 860, 200, 200}, 0.05f);
}

TEST_F(UiLayoutTest, CanvasGroupsMultiplyAlphaAndCombineTheirSwitches) {
    Canvas* canvas = MakeCanvas();
    UiRect* screen = UiRect::Create("screen", canvas->rect());
    auto* outer = screen->gameObject().AddComponent<CanvasGroup>();
    UiRect* panel = UiRect::Create("panel", screen);
    auto* inner = panel->gameObject().AddComponent<CanvasGroup>();
    UiButton* button = UiButton::Create(panel, "ok", "button", "OK");
    UiRect* label = button->caption()->rect();
    struct Case {
        float outerAlpha, innerAlpha;
        bool outerInteractable, innerInteractable, innerBlocks;
        float leafAlpha;
        bool interactable, blocks;
    };
    const std::vector<Case> cases = {
        {1, 1, true, true, true, 1, true, true},     {0.5f, 0.5f, true, true, true, 0.25f, true, true},
        {0, 1, true, true, true, 0, true, true},     {1, 0.8f, false, true, true, 0.8f, false, true},
        {1, 1, true, false, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leafAlpha);
        outer->alpha = c.outerAlpha, inner->alpha = c.innerAlpha;
        outer->interactable = c.outerInteractable, inner->interactable = c.innerInteractable;
        inner->blocksRaycasts = c.innerBlocks;
        Tick();
        EXPECT_FLOAT_EQ(label->alphaInHierarchy(), c.leafAlpha);
        EXPECT_FLOAT_EQ(screen->alphaInHierarchy(), c.outerAlpha);
        EXPECT_EQ(button->IsInteractable(), c.interactable);
        EXPECT_EQ(button->rect()->blocksRaycastsInHierarchy(), c.blocks);
        EXPECT_EQ(button->state() == UiButton::State::Disabled, !c.interactable);
    }
}

TEST_F(UiLayoutTest, InactiveObjectsAndObjectsWithoutABoxAreLeftOut) {
    Canvas* canvas = MakeCanvas();
    UiImage* shown = UiImage::Create(canvas->rect(), "shown", "panel");
    UiImage* hidden = UiImage::Create(canvas->rect(), "hidden", "panel");
    hidden->gameObject().SetActive(false);
    GameObject* plain = GameObject::Create("plain", &canvas->transform());
    UiImage* underPlain = UiImage::Create(nullptr, "under plain", "panel");
    underPlain->transform().SetParent(&plain->transform(), false);
    Tick();
    EXPECT_TRUE(shown->rect()->IsLaidOut());
    EXPECT_FALSE(hidden->rect()->IsLaidOut());
    EXPECT_FALSE(underPlain->rect()->IsLaidOut());
    size_t nodes = canvas->nodes().size();
    EXPECT_EQ(nodes, 2u);  // the canvas itself and the shown image

    hidden->gameObject().SetActive(true);
    Tick();
    EXPECT_TRUE(hidden->rect()->IsLaidOut());
    // Drawing order is child order: the later sibling is drawn last (on top).
    EXPECT_EQ(canvas->nodes().back().rect, hidden->rect());
}

TEST_F(UiLayoutTest, ColumnsAndRowsPlaceAndSizeTheirChildren) {
    Canvas* canvas = MakeCanvas();
    UiRect* box = UiRect::Create("column", canvas->rect());
    box->Place({0, 1}, {0, 0}, {400, 1000});  // top-left of the screen: x 0..400, y 1920 down to 920
    auto* column = box->gameObject().AddComponent<UiColumnLayout>();
    column->padding = {10, 20, 30, 40};
    column->spacing = 5;
    UiRect* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = UiRect::Create("item" + std::to_string(i), box);
        items[i]->sizeDelta = {100, 50.0f + 10 * i};
    }

    struct Case {
        const char* name;
        bool controlWidth, expandWidth, controlHeight, expandHeight;
        UiAlign align;
        UiRectF first, last;  // screen rectangles of items 0 and 2
    };
    // Inner box: x 10..380, y from 1890 (30 below the top) down to 960 (40 above the bottom).
    const std::vector<Case> cases = {
        {"sizes kept, upper left",
         false,
         false,
         false,
         false,
         UiAlign::UpperLeft,
         {10, 1840, 100, 50},
         {10, 1890 - 50 - 5 - 60 - 5 - 70, 100, 70}},
        {"sizes kept, centred across",
         false,
         false,
         false,
         false,
         UiAlign::UpperCenter,
         {145, 1840, 100, 50},
         {145, 1700, 100, 70}},
        {"width stretched to the column",
         true,
         true,
         false,
         false,
         UiAlign::UpperLeft,
         {10, 1840, 370, 50},
         {10, 1700, 370, 70}},
        {"heights share the room",
         false,
         false,
         true,
         true,
         UiAlign::UpperLeft,
         // 930 of height, 10 of spacing: 920 over three children that want 50, 60, 70 (180) -> +246.67 each.
         {10, 1890 - 296.667f, 100, 296.667f},
         {10, 960, 100, 316.667f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) items[i]->sizeDelta = {100, 50.0f + 10 * i};
        column->controlChildWidth = c.controlWidth, column->childForceExpandWidth = c.expandWidth;
        column->controlChildHeight = c.controlHeight, column->childForceExpandHeight = c.expandHeight;
        column->childAlignment = c.align;
        Tick();
        ExpectRect(items[0]->screenRect(), c.first, 0.05f);
        ExpectRect(items[2]->screenRect(), c.last, 0.05f);
    }

    // A row at the middle, right-aligned, one flexible child taking the room left.
    Engine::Reset();
    canvas = MakeCanvas();
    UiRect* rowBox = UiRect::Create("row", canvas->rect());
    rowBox->Place({0.5f, 0.5f}, {0, 0}, {1000, 200});  // x 40..1040, y 860..1060
    auto* row = rowBox->gameObject().AddComponent<UiRowLayout>();
    row->spacing = 10;
    row->controlChildWidth = true;
    row->childAlignment = UiAlign::MiddleRight;
    UiRect* fixed = UiRect::Create("fixed", rowBox);
    fixed->sizeDelta = {150, 80};
    fixed->gameObject().AddComponent<UiLayoutElement>()->preferredWidth = 150;
    UiRect* grow = UiRect::Create("grow", rowBox);
    grow->sizeDelta = {100, 100};
    grow->gameObject().AddComponent<UiLayoutElement>()->flexibleWidth = 1;
    Tick();
    ExpectRect(fixed->screenRect(), {40, 920, 150, 80}, 0.05f);
    ExpectRect(grow->screenRect(), {200, 910, 840, 100}, 0.05f);
    // Without the flexible child, the row packs to the right.
    grow->layoutElement()->flexibleWidth = -1;
    grow->layoutElement()->preferredWidth = 100;
    Tick();
    ExpectRect(grow->screenRect(), {940, 910, 100, 100}, 0.05f);
    ExpectRect(fixed->screenRect(), {780, 920, 150, 80}, 0.05f);
}

TEST_F(UiLayoutTest, GridsFillRowsAndFittersGrowTheirBox) {
    Canvas* canvas = MakeCanvas();
    UiRect* box = UiRect::Create("grid", canvas->rect());
    box->anchorMin = {0, 1}, box->anchorMax = {1, 1}, box->pivot = {0.5f, 1};
    box->sizeDelta = {-80, 0};  // 1000 wide, centred, hanging from the top
    auto* grid = box->gameObject().AddComponent<UiGridLayout>();
    grid->cellSize = {200, 150};
    grid->spacing = {20, 10};
    grid->padding = {10, 10, 5, 5};
    auto* fitter = box->gameObject().AddComponent<UiContentSizeFitter>();
    fitter->fitHeight = true;
    std::vector<UiRect*> cells;
    for (int i = 0; i < 9; ++i) cells.push_back(UiRect::Create("cell" + std::to_string(i), box));
    Tick();
    // 980 of inner width holds four 200-wide cells with 20 between (860): three rows of 4, 4, 1.
    EXPECT_NEAR(box->size().y, 5 + 3 * 150 + 2 * 10 + 5, 0.01f);
    ExpectRect(cells[0]->screenRect(), {50, 1920 - 5 - 150, 200, 150}, 0.05f);
    ExpectRect(cells[5]->screenRect(), {50 + 220, 1920 - 5 - 150 - 160, 200, 150}, 0.05f);
    ExpectRect(cells[8]->screenRect(), {50, 1920 - 5 - 150 - 320, 200, 150}, 0.05f);

    grid->constraint = UiGridLayout::Constraint::FixedColumnCount;
    grid->constraintCount = 3;
    grid->childAlignment = UiAlign::UpperCenter;
    Tick();
    EXPECT_NEAR(box->size().y, 5 + 3 * 150 + 2 * 10 + 5, 0.01f);
    // Three columns (640 wide) centred in the 980 of inner width.
    ExpectRect(cells[4]->screenRect(), {50 + 170 + 220, 1920 - 5 - 150 - 160, 200, 150}, 0.05f);

    // A column of wrapping labels in a fitted box: the box is as tall as the wrapped text.
    Engine::Reset();
    canvas = MakeCanvas();
    UiRect* content = UiRect::Create("content", canvas->rect());
    content->anchorMin = {0, 1}, content->anchorMax = {0, 1}, content->pivot = {0, 1};
    content->sizeDelta = {200, 0};
    auto* column = content->gameObject().AddComponent<UiColumnLayout>();
    column->controlChildWidth = column->childForceExpandWidth = true;
    column->controlChildHeight = true;
    content->gameObject().AddComponent<UiContentSizeFitter>();
    // The null shaper: 20 per letter and 10 per space at size 40, lines of 48.
    UiLabel* text = UiLabel::Create(content, "text", "aaaa bbbb cccc dddd", 40);
    text->SetAlignment(UiAlign::UpperLeft);
    Tick();
    EXPECT_NEAR(content->size().y, 2 * 48, 0.01f);
    EXPECT_NEAR(text->rect()->size().x, 200, 0.01f);
    EXPECT_NEAR(text->rect()->size().y, 96, 0.01f);
}

TEST_F(UiLayoutTest, ScalerModes) {
    CanvasScaler s;
    s.referenceResolution = {1080, 1920};
    using M = CanvasScaler::Match;
    struct Case {
        CanvasScaler::Mode mode;
        M match;
        float blend;
        Vector2 screen;
        float want;
    };
    const auto scale = CanvasScaler::Mode::ScaleWithScreenSize;
    const std::vector<Case> cases = {
        {scale, M::WidthOrHeight, 0, {540, 960}, 0.5f},
        {scale, M::WidthOrHeight, 1, {540, 960}, 0.5f},
        {scale, M::WidthOrHeight, 0, {1280, 720}, 1280.0f / 1080},
        {scale, M::WidthOrHeight, 1, {1280, 720}, 720.0f / 1920},
        {scale, M::WidthOrHeight, 0.5f, {2160, 960}, 1.0f},  // twice as wide, half as tall
        // Expand fits the whole reference screen: by height in a landscape window, by width on a tall phone.
        {scale, M::Expand, 0, {1280, 720}, 720.0f / 1920},
        {scale, M::Expand, 0, {1080, 2400}, 1.0f},
        {scale, M::Shrink, 0, {1080, 2400}, 1.25f},
        {CanvasScaler::Mode::ConstantPixelSize, M::Expand, 0, {1280, 720}, 2.0f},
    };
    for (const Case& c : cases) {
        s.mode = c.mode;
        s.screenMatch = c.match;
        s.matchWidthOrHeight = c.blend;
        s.scaleFactor = 2;
        EXPECT_NEAR(s.ScaleFor(c.screen), c.want, 1e-5f);
    }
}

}  // namespace
}  // namespace lf
