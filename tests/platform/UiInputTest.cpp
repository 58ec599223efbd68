// UI input first: what the pointer hits (canvas order, drawing order, groups that let presses through,
// clipping), which presses are claimed (a press on UI never reaches the game's own input: neither pointer
// listeners nor colliders behind it), clicks and the press-and-slide-off rule, programmatic presses by id
// with the checks a tap meets, wheel and hover.
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiPointerArea.h"
#include "platform/ui/UiScrollList.h"

namespace lf {
namespace {

// Stands for the game's own input: counts the presses that are not the UI's.
struct GameInput {
    int downs = 0, moves = 0, ups = 0;
    int id = 0;
    GameInput() {
        id = Input::OnPointer().Add([this](const PointerEvent& e) {
            if (e.claimed) return;
            if (e.type == PointerEvent::Type::Down) ++downs;
            if (e.type == PointerEvent::Type::Move) ++moves;
            if (e.type == PointerEvent::Type::Up) ++ups;
        });
    }
};

class Pressable : public Component {
public:
    int presses = 0;
    void OnMouseDown() override { ++presses; }
};

class UiInputTest : public test::UiTest {
protected:
    // A button of 300 x 120 centred at a point of the reference screen (canvas units from the centre).
    UiButton* Button(Canvas* c, const std::string& id, Vector2 at, int* clicks) {
        UiButton* b = UiButton::Create(c->rect(), id, "button", id);
        b->rect()->Place({0.5f, 0.5f}, at, {300, 120});
        if (clicks) b->onClick.Add([clicks] { ++*clicks; });
        return b;
    }
};

TEST_F(UiInputTest, APressOnAButtonIsClaimedAndOneBesideItReachesTheGame) {
    Canvas* canvas = MakeCanvas();
    int clicks = 0;
    UiButton* play = Button(canvas, "play", {0, 0}, &clicks);
    // A collider right behind the button, seen by the main camera.
    auto* camGo = GameObject::Create("camera");
    camGo->SetTag("MainCamera");
    camGo->AddComponent<Camera>();
    camGo->transform().SetPosition({0, 0, -10});
    GameObject* box = GameObject::Create("building");
    box->AddComponent<BoxCollider>()->size = Vector3(8);
    auto* pressable = box->AddComponent<Pressable>();
    GameInput game;
    Tick();

    const Vector2 onButton = Centre(play->rect());
    const Vector2 beside = onButton + Vector2(0, 200);
    Down(onButton);
    EXPECT_TRUE(Input::IsFingerClaimed(0));
    Move(onButton + Vector2(5, 0));
    Up(onButton + Vector2(5, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(game.downs + game.moves + game.ups, 0);
    EXPECT_EQ(pressable->presses, 0);

    Down(beside);
    EXPECT_FALSE(Input::IsFingerClaimed(0));
    // Sliding onto the button does not make the game's gesture the UI's.
    Move(onButton);
    Up(onButton);
    EXPECT_EQ(game.downs, 1);
    EXPECT_EQ(game.moves, 1);
    EXPECT_EQ(game.ups, 1);
    EXPECT_EQ(pressable->presses, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, TheTopmostElementUnderThePointerTakesThePress) {
    Canvas* back = MakeCanvas(10);  // made first, drawn on top
    Canvas* front = MakeCanvas(0);
    int backClicks = 0, frontClicks = 0, popupClicks = 0;
    Button(back, "back", {0, 0}, &backClicks);
    Button(front, "front", {0, 0}, &frontClicks);
    Button(front, "lower", {0, -400}, nullptr);
    // A popup on the front canvas covering the lower button, drawn after it.
    UiImage* popup = UiImage::Create(front->rect(), "popup", "panel");
    popup->rect()->Place({0.5f, 0.5f}, {0, -400}, {500, 300});
    UiButton* ok = Button(front, "popup ok", {150, -400}, &popupClicks);
    ok->rect()->sizeDelta = {100, 100};
    // A hint that must not catch presses meant for what is under it.
    UiImage* hint = UiImage::Create(back->rect(), "hint", "white");
    hint->rect()->Place({0.5f, 0.5f}, {0, 400}, {400, 400});
    hint->raycastTarget = false;
    Button(front, "under hint", {0, 400}, nullptr);
    Tick();

    struct Case {
        const char* name;
        Vector2 at;  // reference-screen pixels
        const char* wantId;
        bool onUi;
    };
    const std::vector<Case> cases = {
        {"higher sort order wins over creation order", {540, 960}, "back", true},
        {"the popup's button, drawn last", {690, 560}, "popup ok", true},
        {"the popup covers the button under it", {450, 560}, nullptr, true},
        {"a graphic that is not a raycast target lets presses through", {540, 1360}, "under hint", true},
        {"nothing there", {100, 100}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiEventSystem::Hit hit;
        EXPECT_EQ(UiEventSystem::Get().Raycast(c.at, hit), c.onUi);
        auto* b = dynamic_cast<UiButton*>(hit.handler);
        EXPECT_EQ(b ? b->id : std::string("(none)"), c.wantId ? c.wantId : "(none)");
    }
    Tap({540, 960});
    EXPECT_EQ(backClicks, 1);
    EXPECT_EQ(frontClicks, 0);

    // The popup closes during a frame (destroyed at its end): asked between frames, the button under it
    // shows.
    TweenFacility::DelayedCall(0, [popup] { GameObject::Destroy(&popup->gameObject()); });
    Tick();
    UiEventSystem::Hit hit;
    ASSERT_TRUE(UiEventSystem::Get().Raycast({450, 560}, hit));
    EXPECT_EQ(dynamic_cast<UiButton*>(hit.handler)->id, "lower");
}

TEST_F(UiInputTest, CanvasGroupsDecideWhetherPressesAreTakenAndAnswered) {
    Canvas* canvas = MakeCanvas();
    UiRect* screen = UiRect::Create("screen", canvas->rect());
    screen->Stretch();
    auto* group = screen->gameObject().AddComponent<CanvasGroup>();
    int clicks = 0;
    UiButton* b = UiButton::Create(screen, "go", "button", "Go");
    b->rect()->Place({0.5f, 0.5f}, {0, 0}, {300, 120});
    b->onClick.Add([&] { ++clicks; });
    GameInput game;
    Tick();
    const Vector2 at = Centre(b->rect());

    struct Case {
        bool interactable, blocks;
        int clicks, gameDowns;
    };
    // Not interactable: the press still lands on the UI, it just does nothing. Not blocking: it goes through.
    const std::vector<Case> cases = {
        {true, true, 1, 0}, {false, true, 0, 0}, {true, false, 0, 1}, {false, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interactable << c.blocks);
        clicks = 0;
        game.downs = 0;
        group->interactable = c.interactable;
        group->blocksRaycasts = c.blocks;
        Tap(at);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(game.downs, c.gameDowns);
    }
}

TEST_F(UiInputTest, AClickNeedsTheReleaseOverTheButton) {
    Canvas* canvas = MakeCanvas();
    int clicks = 0, downs = 0, ups = 0;
    UiButton* b = Button(canvas, "b", {0, 0}, &clicks);
    b->onDown.Add([&] { ++downs; });
    b->onUp.Add([&] { ++ups; });
    Tick();
    const Vector2 at = Centre(b->rect());
    const Vector2 away = at + Vector2(0, 400);

    Down(at);
    EXPECT_EQ(b->state(), UiButton::State::Pressed);
    Move(away);
    EXPECT_EQ(b->state(), UiButton::State::Highlighted);  // held, but the finger is off it
    Up(away);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->state(), UiButton::State::Normal);

    Down(at);
    Move(away);
    Move(at);  // back onto it
    Up(at);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);

    // Switched off while held: no click.
    Down(at);
    b->interactable = false;
    Up(at);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->state(), UiButton::State::Disabled);
}

TEST_F(UiInputTest, ButtonLooksFollowTheirState) {
    Canvas* canvas = MakeCanvas();
    UiButton* b = Button(canvas, "b", {0, 0}, nullptr);
    UiGraphic* g = b->rect()->graphic();
    Tick();
    const Vector2 at = Centre(b->rect());
    EXPECT_EQ(g->stateTint(), b->normalColor);
    Input::PushHover(at);
    Tick();
    EXPECT_EQ(b->state(), UiButton::State::Highlighted);
    EXPECT_EQ(g->stateTint(), b->highlightedColor);
    Down(at);
    EXPECT_EQ(g->stateTint(), b->pressedColor);
    // It sinks under the finger and comes back up when released.
    Tick(20);
    EXPECT_NEAR(b->transform().localScale().x, b->pressedScale, 1e-4f);
    Up(at);
    Tick(30);
    EXPECT_NEAR(b->transform().localScale().x, 1.0f, 1e-4f);
    Input::PushHover({10, 10});
    Tick();
    EXPECT_EQ(g->stateTint(), b->normalColor);
    b->interactable = false;
    Tick();
    EXPECT_EQ(g->stateTint(), b->disabledColor);

    b->transition = UiButton::Transition::SpriteSwap;
    b->disabledSprite = "panel";
    Tick();
    EXPECT_EQ(static_cast<UiImage*>(g)->sprite(), "panel");
    b->interactable = true;
    Tick();
    EXPECT_EQ(static_cast<UiImage*>(g)->sprite(), "button");
}

TEST_F(UiInputTest, PressByIdMeetsTheChecksOfATap) {
    Canvas* canvas = MakeCanvas();
    int clicks = 0;
    UiButton* b = Button(canvas, "shop", {0, 0}, &clicks);
    UiRect* screen = b->rect();
    Tick();
    ASSERT_EQ(UiButton::Find("shop"), b);
    EXPECT_EQ(UiButton::Find("nothing"), nullptr);
    EXPECT_EQ(b->Press(), UiButton::PressResult::Clicked);
    EXPECT_EQ(clicks, 1);

    b->interactable = false;
    EXPECT_EQ(b->Press(), UiButton::PressResult::NotInteractable);
    b->interactable = true;

    // A group above switched off the same frame: the press sees it at once.
    UiRect* holder = UiRect::Create("holder", canvas->rect());
    holder->Stretch();
    screen->transform().SetParent(&holder->transform(), false);
    auto* group = holder->gameObject().AddComponent<CanvasGroup>();
    group->interactable = false;
    EXPECT_EQ(b->Press(), UiButton::PressResult::NotInteractable);
    group->interactable = true;

    // A popup over it.
    UiImage* popup = UiImage::Create(canvas->rect(), "popup", "panel");
    popup->rect()->Stretch();
    EXPECT_EQ(b->Press(), UiButton::PressResult::Blocked);
    popup->gameObject().SetActive(false);
    EXPECT_EQ(b->Press(), UiButton::PressResult::Clicked);

    holder->gameObject().SetActive(false);
    EXPECT_EQ(UiButton::Find("shop"), nullptr);
    EXPECT_EQ(b->Press(), UiButton::PressResult::Inactive);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiInputTest, ClippedItemsAreNeitherHitNorPressable) {
    Canvas* canvas = MakeCanvas();
    UiScrollList* list = UiScrollList::Create(canvas->rect(), "list");
    list->rect()->Place({0.5f, 0.5f}, {0, 0}, {600, 400});  // y 760..1160 on screen
    UiRect* content = list->content.Get();
    content->sizeDelta = {0, 1200};
    int clicks = 0;
    UiButton* inside = UiButton::Create(content, "inside", "button", "in");
    inside->rect()->Place({0.5f, 1}, {0, -100}, {300, 100});
    UiButton* below = UiButton::Create(content, "below", "button", "out");
    below->rect()->Place({0.5f, 1}, {0, -700}, {300, 100});  // under the viewport's bottom edge
    below->onClick.Add([&] { ++clicks; });
    Tick();
    EXPECT_EQ(inside->Press(), UiButton::PressResult::Clicked);
    EXPECT_EQ(below->Press(), UiButton::PressResult::Blocked);
    // Its box on screen, outside the viewport: not on UI at all.
    EXPECT_FALSE(UiEventSystem::Get().IsPointerOverUi(Centre(below->rect())));
    Tap(Centre(below->rect()));
    EXPECT_EQ(clicks, 0);
    // Scrolled into view it is.
    content->anchoredPosition.y = 500;
    EXPECT_EQ(below->Press(), UiButton::PressResult::Clicked);
}

TEST_F(UiInputTest, WheelAndTouchAreasAreTheUisToo) {
    Canvas* canvas = MakeCanvas();
    auto* area =
        UiRect::Create("tap to continue", canvas->rect())->gameObject().AddComponent<UiPointerArea>();
    area->rect()->Place({0.5f, 0}, {0, 0}, {1080, 300});
    int areaClicks = 0;
    area->onClick.Add([&](const UiPointer&) { ++areaClicks; });
    int claimedWheels = 0, freeWheels = 0;
    Input::OnWheel().Add([&](const WheelEvent& w) { (w.claimed ? claimedWheels : freeWheels)++; });
    Tick();
    Tap({540, 100});
    EXPECT_EQ(areaClicks, 1);
    Input::PushWheel({{540, 100}, {0, 1}});
    Input::PushWheel({{540, 1500}, {0, 1}});
    Tick();
    EXPECT_EQ(claimedWheels, 1);
    EXPECT_EQ(freeWheels, 1);
}

}  // namespace
}  // namespace lf
