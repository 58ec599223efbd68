// Drag to turn: a press on the object's collider or on the preview box that shows it starts the turn,
// every frame turns the object by −(dx + dy) × sensitivity degrees about y (dx, dy: the finger's travel
// over the screen width), and lifting the finger stops it.
#include "ui/DragObjectRotator.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetFixture.h"
#include "platform/Camera.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/ui/UiPointerArea.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

class DragObjectRotatorTest : public test::WidgetTest {};

float Yaw(const GameObject* go) {
    const Quaternion q = go->transform().localRotation();
    return glm::degrees(glm::eulerAngles(q).y);
}

TEST_F(DragObjectRotatorTest, ADragTurnsTheObjectUntilTheFingerLifts) {
    struct Case {
        const char* name;
        bool throughPreviewBox;
    };
    for (const Case& c : std::vector<Case>{{"collider", false}, {"preview box", true}}) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        auto* camGo = GameObject::Create("Camera");
        camGo->SetTag("MainCamera");
        camGo->AddComponent<Camera>();
        camGo->transform().SetPosition({0, 0, -10});
        GameObject* skin = GameObject::Create("Skin");
        auto* rotator = skin->AddComponent<DragObjectRotator>();
        Vector2 press{540, 960};
        if (c.throughPreviewBox) {
            // The preview sits in a screen; nothing of the object is under the finger.
            skin->transform().SetPosition({100, 0, 0});
            Canvas* canvas = MakeCanvas();
            UiRect* box = UiRect::Create("Preview", canvas->rect());
            box->Place({0.5f, 0.5f}, {0, 0}, {600, 600});
            rotator->pressArea = box->gameObject().AddComponent<UiPointerArea>();
            Tick();
            press = Centre(box);
        } else {
            skin->AddComponent<BoxCollider>()->size = Vector3(4);
            Tick();
        }

        Down(press);
        EXPECT_TRUE(rotator->IsRotating());
        EXPECT_NEAR(Yaw(skin), 0, 1e-3f);
        Move(press + Vector2(108, 0));  // a tenth of the width: -5 degrees
        EXPECT_NEAR(Yaw(skin), -5, 1e-3f);
        Move(press + Vector2(108, 54));  // then a twentieth upwards: -2.5 more
        EXPECT_NEAR(Yaw(skin), -7.5f, 1e-3f);
        Move(press + Vector2(0, 54));  // back left: +5
        EXPECT_NEAR(Yaw(skin), -2.5f, 1e-3f);
        Up(press);
        EXPECT_FALSE(rotator->IsRotating());
        Tick(5);
        EXPECT_NEAR(Yaw(skin), -2.5f, 1e-3f);
    }
}

TEST_F(DragObjectRotatorTest, SensitivityScalesTheTurn) {
    GameObject* skin = GameObject::Create("Skin");
    auto* rotator = skin->AddComponent<DragObjectRotator>();
    rotator->sensitivity = 200;
    Tick();
    Input::Push({PointerEvent::Type::Down, 0, {100, 100}});
    Tick();
    rotator->BeginRotation(0, {100, 100});
    Move({154, 100});  // 0.05 of the width
    EXPECT_NEAR(Yaw(skin), -10, 1e-3f);
}

}  // namespace
}  // namespace lf
