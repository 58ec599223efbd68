// Scene decorations: spinning by its speed in game time, destruction a set time after the start, and the
// floating wave around the starting place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "ui/Destroyer.h"
#include "ui/Rotate.h"
#include "ui/UIMoveWave.h"

namespace lf {
namespace {

constexpr double kDt = 0.125;

class DecorationsTest : public test::WidgetTest {};

// How far apart two rotations take a unit vector off every axis.
float Apart(const Quaternion& a, const Quaternion& b) {
    const Vector3 probe = glm::normalize(Vector3(1, 2, 3));
    return glm::length(a * probe - b * probe);
}

TEST_F(DecorationsTest, RotateTurnsByItsRateOfGameTime) {
    struct Case {
        const char* name;
        float speed;
        Vector3 eulerAngles;
        float timeScale;
        Vector3 axis;    // the turn's axis
        float expected;  // degrees after one second of real time
    };
    const std::vector<Case> cases = {
        {"about y", 2, {0, 45, 0}, 1, {0, 1, 0}, 90},
        {"about z, slow", 0.5f, {0, 0, 60}, 1, {0, 0, 1}, 30},
        {"backwards", 1, {0, -30, 0}, 1, {0, 1, 0}, -30},
        {"game stopped", 2, {0, 45, 0}, 0, {0, 1, 0}, 0},
        {"game fast", 1, {0, 20, 0}, 2, {0, 1, 0}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        GameObject* go = GameObject::Create("Coin");
        auto* rotate = go->AddComponent<Rotate>();
        rotate->speed = c.speed;
        rotate->eulerAngles = c.eulerAngles;
        Tick(1, 0.0);  // started
        Time::SetTimeScale(c.timeScale);
        Tick(8, kDt);
        const Quaternion want = glm::angleAxis(glm::radians(c.expected), c.axis);
        EXPECT_LT(Apart(go->transform().localRotation(), want), 1e-4f);
    }
}

TEST_F(DecorationsTest, DestroyerRemovesItsObjectTimeAfterItStarts) {
    struct Case {
        const char* name;
        float time;
        int framesAlive;  // frames of 0.125 s after the starting frame that it survives
    };
    const std::vector<Case> cases = {
        {"at once", 0, 0},
        {"after one second", 1.0f, 7},
        {"after a quarter", 0.25f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        GameObject* go = GameObject::Create("Puff");
        go->AddComponent<Destroyer>()->time = c.time;
        Ref<GameObject> ref = go;
        // The starting frame itself counts: at time 0 the object goes at its end.
        Tick(1, kDt);
        if (c.framesAlive == 0) {
            EXPECT_FALSE(ref.IsAlive());
            continue;
        }
        EXPECT_TRUE(ref.IsAlive());
        Tick(c.framesAlive, kDt);
        EXPECT_TRUE(ref.IsAlive());
        Tick(1, kDt);
        EXPECT_FALSE(ref.IsAlive());
    }
}

TEST_F(DecorationsTest, UIMoveWaveFloatsAroundWhereItStarted) {
    struct Case {
        const char* name;
        bool onText;  // the wave moves a 3D text of another object
    };
    for (const Case& c : std::vector<Case>{{"its own object", false}, {"a 3D text", true}}) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        GameObject* go = GameObject::Create("Wave");
        auto* wave = go->AddComponent<UIMoveWave>();
        wave->_speed = 2;
        wave->_offset = {0, 3, 0};
        GameObject* moved = go;
        if (c.onText) {
            moved = GameObject::Create("Label");
            wave->_text = moved->AddComponent<TextLabel>();
        }
        moved->transform().SetLocalPosition({1, 1, 1});
        for (int frame = 0; frame < 10; ++frame) {
            Tick(1, kDt);
            const float s = std::sin(static_cast<float>(Time::time()) * 2.0f);
            const Vector3 p = moved->transform().localPosition();
            EXPECT_NEAR(p.x, 1, 1e-5f);
            EXPECT_NEAR(p.y, 1 + 3 * s, 1e-5f) << "frame " << frame;
            EXPECT_NEAR(p.z, 1, 1e-5f);
        }
        EXPECT_EQ(wave->InitialPosition(), Vector3(1, 1, 1));
        if (c.onText) {
            EXPECT_EQ(go->transform().localPosition(), Vector3(0));
        }
    }
}

}  // namespace
}  // namespace lf
