// Scroll lists: the content follows the finger, glides on after a flick and stops, springs back from past
// its edges, takes wheel turns within its bounds, and a press on an item that travels becomes a scroll
// instead of a click. The list runs on real time, so it scrolls while the game is paused.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/Time.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiScrollList.h"

namespace lf {
namespace {

class UiScrollTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* canvas = MakeCanvas();
        list = UiScrollList::Create(canvas->rect(), "list");
        list->rect()->Place({0.5f, 0.5f}, {0, 0}, {600, 400});  // y 760..1160 on screen
        content = list->content.Get();
        content->sizeDelta = {0, 2000};
        for (int i = 0; i < 20; ++i) {
            UiButton* b = UiButton::Create(content, "item" + std::to_string(i), "button", "item");
            b->rect()->Place({0.5f, 1}, {0, -100.0f * i}, {500, 90});
            b->onClick.Add([this] { ++clicks; });
            items.push_back(b);
        }
        Tick();
    }
    float Y() const { return content->anchoredPosition.y; }

    UiScrollList* list = nullptr;
    UiRect* content = nullptr;
    std::vector<UiButton*> items;
    int clicks = 0;
};

TEST_F(UiScrollTest, ContentFollowsTheFingerAndGlidesOnAfterAFlick) {
    const Vector2 start{540, 900};
    Down(start);
    for (int i = 1; i <= 6; ++i) Move(start + Vector2(0, 30.0f * i));  // 30 pixels a frame upwards
    EXPECT_TRUE(list->dragging());
    EXPECT_NEAR(Y(), 180, 0.01f);  // 1:1 on the reference screen
    Up(start + Vector2(0, 180));
    EXPECT_EQ(clicks, 0);  // the press on an item became the scroll
    EXPECT_GT(list->velocity().y, 1000);
    const float released = Y();
    Tick(10);
    EXPECT_GT(Y(), released + 50);  // still going
    Tick(600);
    EXPECT_EQ(list->velocity().y, 0);  // and stopped
    const float rest = Y();
    Tick(10);
    EXPECT_EQ(Y(), rest);
    EXPECT_LE(rest, 1600.01f);  // never past the bottom end (2000 of content in a 400 view)
}

TEST_F(UiScrollTest, PulledPastAnEdgeItLagsAndSpringsBack) {
    const Vector2 start{540, 1000};
    Down(start);
    Move(start + Vector2(0, -40));
    Move(start + Vector2(0, -240));  // 240 pixels down from the top end
    // Past the edge the content moves less than the finger.
    EXPECT_LT(Y(), 0);
    EXPECT_GT(Y(), -200);
    Up(start + Vector2(0, -240));
    Tick(60);  // a second
    EXPECT_NEAR(Y(), 0, 0.5f);
    EXPECT_NEAR(list->normalizedPosition().y, 0, 1e-3f);

    // The same at the far end, with the game paused: real time drives it.
    Time::SetTimeScale(0);
    list->SetNormalizedPosition({0, 1});
    EXPECT_NEAR(Y(), 1600, 0.01f);
    Down(start);
    Move(start + Vector2(0, 40));
    Move(start + Vector2(0, 300));
    EXPECT_GT(Y(), 1600);
    Up(start + Vector2(0, 300));
    Tick(60);
    EXPECT_NEAR(Y(), 1600, 0.5f);
    Time::SetTimeScale(1);
}

TEST_F(UiScrollTest, WheelScrollsWithinTheEnds) {
    Input::PushWheel({{540, 960}, {0, -3}});  // three notches towards the user: further down the list
    Tick();
    EXPECT_NEAR(Y(), 3 * list->scrollSensitivity, 0.01f);
    Input::PushWheel({{540, 960}, {0, 100}});
    Tick();
    EXPECT_NEAR(Y(), 0, 0.01f);
    Input::PushWheel({{540, 960}, {0, -100}});
    Tick();
    EXPECT_NEAR(Y(), 1600, 0.01f);
    // Outside the list the wheel does nothing to it.
    Input::PushWheel({{540, 200}, {0, 5}});
    Tick();
    EXPECT_NEAR(Y(), 1600, 0.01f);
}

TEST_F(UiScrollTest, ASidewaysListScrollsAlongX) {
    list->vertical = false;
    list->horizontal = true;
    content->anchorMin = {0, 0}, content->anchorMax = {0, 1}, content->pivot = {0, 0.5f};
    content->sizeDelta = {1500, 0};
    content->anchoredPosition = {0, 0};
    Tick();
    const Vector2 start{700, 960};
    Down(start);
    Move(start + Vector2(-100, 30));
    Move(start + Vector2(-300, 60));
    EXPECT_NEAR(content->anchoredPosition.x, -300, 0.01f);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01f);  // the other axis stays
    Up(start + Vector2(-300, 60));
    Input::PushWheel({{540, 960}, {0, -1}});  // a plain wheel scrolls a sideways list
    Tick();
    EXPECT_LT(content->anchoredPosition.x, -300);
    list->StopMovement();
    list->SetNormalizedPosition({1, 0});
    EXPECT_NEAR(content->anchoredPosition.x, -(1500 - 600), 0.01f);
}

TEST_F(UiScrollTest, AShortPressOnAnItemClicksIt) {
    const Vector2 at = Centre(items[1]->rect());
    Down(at);
    Move(at + Vector2(3, 4));  // under the drag threshold
    Up(at + Vector2(3, 4));
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(Y(), 0, 0.01f);
}

}  // namespace
}  // namespace lf
