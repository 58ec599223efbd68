// Scaling by screen shape: between the two ratios the scale follows the screen, beyond them it keeps the
// nearer end, and a scaler whose two ratios are equal (or a screen without height) leaves the object alone.
#include "ui/AspectRatioScaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"

namespace lf {
namespace {

// Sets a screen size, lets an AspectRatioScaler start on an object and reads back the object's
// local scale. The ratio is width over height, and the scale runs linearly from minScale at
// minRatio to maxScale at maxRatio. Scaling happens when the component starts, so screen and
// fields must be set before the first Tick.
class AspectRatioScalerTest : public test::WidgetTest {};

void ExpectScale(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST_F(AspectRatioScalerTest, TheScaleFollowsTheScreenShapeWithinTheRatios) {
    struct Case {
        const char* name;
        Vector2 screen;
        Vector3 expected;  // with the default ratios and scales
    };
    // The defaults run from scale 1 at ratio 0.5 to 0.75 at ratio 0.75. The phone's 1080 / 1920 =
    // 0.5625 is a quarter of the way, giving 1 - 0.25 * 0.25 = 0.9375.
    const std::vector<Case> cases = {
        {"9:16 phone", {1080, 1920}, Vector3(0.9375f)},
        {"as narrow as minRatio", {1000, 2000}, Vector3(1)},
        {"narrower than minRatio", {1080, 2400}, Vector3(1)},
        {"as wide as maxRatio", {1536, 2048}, Vector3(0.75f)},
        {"wider than maxRatio (landscape)", {1920, 1080}, Vector3(0.75f)},
        {"half-way", {1250, 2000}, Vector3(0.875f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        SetScreen(c.screen);
        GameObject* go = GameObject::Create("Logo");
        // No case expects 5, so a scaler that did nothing would be noticed.
        go->transform().SetLocalScale(Vector3(5));
        go->AddComponent<AspectRatioScaler>();
        EXPECT_EQ(go->transform().localScale(), Vector3(5)) << "scales when it starts";
        Tick();
        ExpectScale(go->transform().localScale(), c.expected);
    }
}

TEST_F(AspectRatioScalerTest, EachAxisFollowsItsOwnEnds) {
    // ScaleFor works from its argument and the scaler's own fields, so no object or Tick is
    // needed.
    AspectRatioScaler scaler;
    scaler.minScale = {1, 2, 3};
    scaler.maxScale = {3, 2, 1};
    Vector3 scale{0};
    ASSERT_TRUE(scaler.ScaleFor({1250, 2000}, scale));  // 0.625: half-way
    ExpectScale(scale, {2, 2, 2});
}

TEST_F(AspectRatioScalerTest, EqualRatiosOrNoHeightLeaveTheObjectAlone) {
    struct Case {
        const char* name;
        float minRatio, maxRatio;
        Vector2 screen;
    };
    // Equal ratios would make the interpolation divide by zero, and a zero height would do the
    // same to the ratio itself.
    const std::vector<Case> cases = {
        {"equal ratios, the screen at them", 0.5625f, 0.5625f, {1080, 1920}},
        {"equal ratios, another screen", 0.6f, 0.6f, {1920, 1080}},
        {"a screen without height", 0.5f, 0.75f, {1080, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        SetScreen(c.screen);
        GameObject* go = GameObject::Create("Logo");
        go->transform().SetLocalScale(Vector3(2));
        auto* scaler = go->AddComponent<AspectRatioScaler>();
        scaler->minRatio = c.minRatio;
        scaler->maxRatio = c.maxRatio;
        Tick();
        EXPECT_EQ(go->transform().localScale(), Vector3(2));
    }
}

}  // namespace
}  // namespace lf
