// The battle's own input behind the UI: a drag that starts on a button over one of the player's buildings
// never becomes a link drag (nor a swipe), while the same drag beside the button does.
#include <gtest/gtest.h>

#include "levels/LevelTestScene.h"
#include "platform/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

class UiBattleInputTest : public test::LevelSceneTest {
protected:
    Vector2 Screen(Vector3 world) const {
        const Vector3 s = camera()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void Pointer(PointerEvent::Type type, Vector2 at) {
        Input::Push(PointerEvent{type, 0, at});
        Step(1);
    }
};

TEST_F(UiBattleInputTest, ADragFromAButtonOverABuildingIsNotALinkDrag) {
    UiAtlas::SetMain(std::make_unique<UiAtlas>());  // plain quads: no atlas needed here
    Load(test::LevelFixture("duel.json"));
    StartPlay();
    Step(1);
    Building* blue = ById(1);
    Building* neutral = ById(2);
    const Vector2 from = Screen(blue->position());
    const Vector2 to = Screen(neutral->position());

    // A button right over the player's building.
    Canvas* canvas = Canvas::Create("hud");
    UiButton* button = UiButton::Create(canvas->rect(), "power", "", "Power");
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    button->rect()->anchorMin = button->rect()->anchorMax = {0, 0};
    button->rect()->pivot = {0.5f, 0.5f};
    button->rect()->sizeDelta = {160, 160};
    Step(1);
    button->rect()->anchoredPosition = canvas->ScreenToCanvas(from) + canvas->size() * 0.5f;
    Step(1);

    Pointer(PointerEvent::Type::Down, from);
    Pointer(PointerEvent::Type::Move, to);
    EXPECT_FALSE(cursor()->updateInput);
    EXPECT_FALSE(cursor()->fromBuilding);
    Pointer(PointerEvent::Type::Up, to);
    EXPECT_FALSE(blue->IsConnectedTo(neutral));
    EXPECT_EQ(clicks, 0);  // released away from the button

    // Moved aside, the button no longer covers the building: the same drag links.
    button->rect()->anchoredPosition += Vector2(0, 400);
    Step(1);
    Pointer(PointerEvent::Type::Down, from);
    Pointer(PointerEvent::Type::Move, to);
    EXPECT_EQ(cursor()->fromBuilding.Get(), blue);
    Pointer(PointerEvent::Type::Up, to);
    EXPECT_TRUE(blue->IsConnectedTo(neutral));
}

}  // namespace
}  // namespace lf
