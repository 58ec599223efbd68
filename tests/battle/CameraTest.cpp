// The level camera: framing keeps every building in the middle of the view, the entry flight from the
// stored pose, shakes that finish each other, and the orbit camera.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattlePrefabs.h"
#include "battle/OrbitalCamera.h"
#include "levels/LevelTestScene.h"
#include "platform/Input.h"
#include "platform/Tween.h"

namespace lf {
namespace {

using test::LevelFixture;

// Drives the level camera and the orbit camera through a running engine and compares where they
// end up with poses worked out from the view itself. The level camera tests read a pose first,
// trigger one movement and then step frames, so the order of reading and triggering decides what a
// check means. Framing is judged in viewport coordinates, flights and shakes by the distance to
// the pose they should end at. The orbit camera tests use no level scene, so they reset the engine
// themselves.
class CameraTest : public test::LevelSceneTest {
protected:
    // The pose the game flow hands over between the home scene and the level.
    CameraSettings handOver;
    // The tolerance holds for each axis on its own, so the distance between the two points may be
    // slightly larger than eps.
    static void ExpectNear(const Vector3& a, const Vector3& b, float eps, const char* what) {
        EXPECT_NEAR(a.x, b.x, eps) << what;
        EXPECT_NEAR(a.y, b.y, eps) << what;
        EXPECT_NEAR(a.z, b.z, eps) << what;
    }
};

// Builds a level text with one building per x, all at the same z. The two lists match by index and
// ids start at 1; the first building gets team 1, the others team 2. Row({0, 35}, 4) gives
// building 1 of team 1 at x 0 and building 2 of team 2 at x 35, both at z 4.
std::string Row(const std::vector<float>& xs, float z = 0) {
    std::string b = "[", p = "[";
    for (size_t i = 0; i < xs.size(); ++i) {
        b += fmt::format(R"({}{{"team":{},"id":{}}})", i ? "," : "", i == 0 ? 1 : 2, i + 1);
        p += fmt::format(R"({}{{"x":{},"y":0,"z":{}}})", i ? "," : "", xs[i], z);
    }
    // Both lists were opened with "[" above and get their closing bracket here. Doubled braces
    // come out as single ones in fmt.
    return fmt::format(R"({{"buildings":{}],"buildings_pos":{}]}})", b, p);
}

TEST_F(CameraTest, EveryBuildingEndsInTheMiddleEightyPercent) {
    const std::vector<std::pair<const char*, std::string>> levels = {
        {"duel", LevelFixture("duel.json")},
        {"variation", LevelFixture("variation.json")},
        {"wide row", Row({-22, -10, 0, 10, 22})},
        {"far to one side", Row({0, 35}, 4)},
    };
    for (const auto& [name, text] : levels) {
        // Each level starts from an empty engine, so no building of the level before it takes part
        // in the framing.
        Engine::Reset();
        Load(text);
        // The pose is read between Load and StartPlay, so the movement measured below is what
        // StartPlay adds.
        const Vector3 start = scene.camera->transform().position();
        const Vector3 forward = scene.camera->transform().forward();
        StartPlay();
        // With an empty list the loop below would pass without checking anything.
        ASSERT_FALSE(level()->buildings().empty()) << name;
        for (const auto& b : level()->buildings()) {
            const float x = camera()->WorldToViewportPoint(b->position()).x;
            // Viewport x runs from 0 at the left edge to 1 at the right, so the middle 80 % is 0.1
            // to 0.9. The small margin takes up float rounding.
            EXPECT_GE(x, 0.1f - 1e-4f) << name << " building " << b->id;
            EXPECT_LE(x, 0.9f + 1e-4f) << name << " building " << b->id;
        }
        // Pulled straight back, in whole steps of 0.5.
        const Vector3 moved = scene.camera->transform().position() - start;
        // Moving against forward gives a negative dot product, hence the minus sign: forward (0,
        // 0, 1) and a move of (0, 0, -1.5) give back = 1.5, which is three steps.
        const float back = -glm::dot(moved, forward);
        // The two lengths agree only if the move has no sideways part. A level that already fits
        // does not move and passes with 0.
        EXPECT_NEAR(glm::length(moved), std::fabs(back), 1e-3f) << name;
        EXPECT_NEAR(back / 0.5f, std::round(back / 0.5f), 1e-3f) << name;
    }
}

TEST_F(CameraTest, FramingStopsAtTheFirstStepThatBringsTheBuildingIn) {
    GameCamera* gc = GameCamera::Create();
    // At x = 30 the building starts outside the right limit, so framing has something to do.
    GameObject* go = Instantiate(BattlePrefabs::BuildingTemplate(BuildingType::REGULAR), {30, 0, 0},
                                 Quaternion(1, 0, 0, 0));
    Building* b = go->GetComponent<Building>();
    const Vector3 start = gc->transform().position();
    gc->FrameBuilding(b);
    const float x = gc->cam->WorldToViewportPoint(b->position()).x;
    EXPECT_LE(x, 0.9f);
    // Proves that the start pose was not good enough already; otherwise the step back below would
    // say nothing about where framing stops.
    EXPECT_GT(glm::length(gc->transform().position() - start), 0.0f);
    // One step less and it would still be outside.
    gc->transform().SetPosition(gc->transform().position() + gc->transform().forward() * 0.5f);
    // With the check before it this pins the stop from both sides: inside after the last step,
    // outside one step earlier.
    EXPECT_GT(gc->cam->WorldToViewportPoint(b->position()).x, 0.9f);
}

TEST_F(CameraTest, EntryFlightWithoutAStoredPoseDoesNotMove) {
    GameCamera* gc = GameCamera::Create();
    const Vector3 pose = gc->transform().position();
    // handOver is still as constructed here, so there is no pose to fly from. The call is still
    // expected to leave the level pose in it for the next user.
    gc->AnimateIntoPos(&handOver);
    EXPECT_GT(handOver.fov, 0.0f);
    // The flight takes about a second, so 30 frames look into the middle of it, where a wrong
    // start pose would show most clearly.
    Step(30);
    ExpectNear(gc->transform().position(), pose, 1e-4f, "half way");
    Step(40);
    ExpectNear(gc->transform().position(), pose, 1e-4f, "after");
}

TEST_F(CameraTest, EntryFlightGoesFromTheStoredPoseToTheLevelPose) {
    CameraSettings home;
    home.pos = {0, 5, -30};
    home.rot = EulerDegrees(10, 0, 0);
    home.fov = 40;
    // AnimateIntoPos overwrites handOver, so home stays as a separate copy to compare the start
    // with.
    handOver = home;
    GameCamera* gc = GameCamera::Create();
    // Has to be read before AnimateIntoPos, which moves the camera away from the level pose at
    // once.
    const CameraSettings levelPose = CameraSettings::From(*gc->cam);
    gc->AnimateIntoPos(&handOver);
    // At once at the stored pose; the level pose is the new stored one.
    ExpectNear(gc->transform().position(), home.pos, 1e-4f, "start");
    EXPECT_FLOAT_EQ(gc->cam->fieldOfView, 40);
    ExpectNear(handOver.pos, levelPose.pos, 1e-4f, "stored");
    Step(30);
    // Strict bounds on both sides show that the field of view is on its way and has not jumped to
    // the end.
    EXPECT_GT(gc->cam->fieldOfView, 40);
    EXPECT_LT(gc->cam->fieldOfView, levelPose.fov);
    Step(35);  // a little over a second
    ExpectNear(gc->transform().position(), levelPose.pos, 1e-3f, "end");
    EXPECT_NEAR(gc->cam->fieldOfView, levelPose.fov, 1e-3f);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(glm::dot(gc->transform().rotation(), levelPose.rot)), 1.0f, 1e-4f);
}

TEST_F(CameraTest, ASecondShakeFinishesTheFirstAndEndsAtRest) {
    GameCamera* gc = GameCamera::Create();
    const Vector3 rest = gc->transform().position();
    gc->Shake();
    // Six frames are 0.1 s, well inside the 0.3 s of a shake. The check that follows makes sure
    // the second shake really begins while the camera is displaced.
    Step(6);
    EXPECT_GT(glm::length(gc->transform().position() - rest), 1e-4f);
    // Had the first one gone on, the second would start from (and return to) a shaken position.
    gc->Shake();
    Step(30);  // past 0.3 s
    ExpectNear(gc->transform().position(), rest, 1e-5f, "rest");

    // A shake during the entry flight lands the flight at once.
    CameraSettings home;
    home.pos = {0, 5, -30};
    home.fov = 40;
    handOver = home;
    gc->AnimateIntoPos(&handOver);
    // After five frames the camera is still far from the level pose. No frame runs between Shake
    // and the checks, so only Shake itself can have landed the flight.
    Step(5);
    gc->Shake();
    ExpectNear(gc->transform().position(), rest, 1e-4f, "flight finished");
    EXPECT_NEAR(gc->cam->fieldOfView, 60, 1e-3f);
}

TEST(OrbitalCameraDistance, GrowsPastFiveCellsUpToTheMaximum) {
    Engine::Reset();
    OrbitalCamera* orbit = GameObject::Create("Orbit")->AddComponent<OrbitalCamera>();
    // The expected distance is 10 plus the cells above five, at most 13: a side of 7 gives 10 + 2
    // = 12, while 20 would give 25 and stays at 13. No case has more than one side above five.
    const std::vector<std::pair<std::array<int, 3>, float>> cases = {{{3, 4, 5}, 10},  {{6, 1, 1}, 11},
                                                                     {{1, 7, 1}, 12},  {{1, 1, 8}, 13},
                                                                     {{20, 1, 1}, 13}, {{0, 0, 0}, 10}};
    for (const auto& [dims, expected] : cases) {
        // The same camera goes through all cases, and the last one returns from 13 to 10, so a
        // result must not build on the one before.
        orbit->CalculateDistanceBasedOnWorldDimensions(dims[0], dims[1], dims[2]);
        EXPECT_FLOAT_EQ(orbit->DistanceToTarget(), expected) << dims[0] << " " << dims[1] << " " << dims[2];
    }
    Engine::Reset();
}

TEST(OrbitalCameraDrag, TurnsAroundTheTargetAndNeverTipsOver) {
    Engine::Reset();
    Camera::SetScreenSize({1080, 1920});
    GameObject* go = GameObject::Create("Orbit");
    go->AddComponent<Camera>();
    OrbitalCamera* orbit = go->AddComponent<OrbitalCamera>();
    orbit->SetTarget({1, 0, 2});
    orbit->SetDistanceToTarget(10);
    go->transform().SetEulerAngles({30, 0, 0});
    // Places the camera at its distance from the target after angle and distance were set
    // directly; the measurements below start from there.
    orbit->RefreshLocation();
    auto distance = [&] { return glm::length(go->transform().position() - orbit->Target()); };
    EXPECT_NEAR(distance(), 10, 1e-4f);
    const float yaw0 = go->transform().eulerAngles().y;

    auto tick = [] { Engine::Get().Tick(1.0 / 60); };
    Input::Push({PointerEvent::Type::Down, 0, {540, 960}});
    tick();
    Input::Push({PointerEvent::Type::Move, 0, {432, 960}});  // 0.1 of the width to the left
    tick();
    float yaw = go->transform().eulerAngles().y - yaw0;
    // Angles wrap at 360, so a small turn can show up as a large difference: 342 becomes -18.
    if (yaw > 180) yaw -= 360;
    if (yaw < -180) yaw += 360;
    // A drag over the full width turns by 180 degrees, so 0.1 of it gives 18. The sign is left
    // open.
    EXPECT_NEAR(std::fabs(yaw), 18, 0.05f);
    EXPECT_NEAR(distance(), 10, 1e-3f);

    // A long vertical drag: the camera keeps its up vector above the horizon.
    for (int i = 0; i < 12; ++i) {
        // Twelve moves of 150 pixels take the finger from y = 960 to -840, past the screen edge,
        // so the tilt is pushed to its limit.
        Input::Push({PointerEvent::Type::Move, 0, {432, 960.0f - 150.0f * static_cast<float>(i + 1)}});
        tick();
        // An up vector with y below zero would mean that the camera has gone over the top or under
        // the bottom.
        EXPECT_GE(go->transform().up().y, -1e-4f) << i;
        EXPECT_NEAR(distance(), 10, 1e-3f) << i;
    }
    // The finger is lifted before the reset, so the gesture ends within this test.
    Input::Push({PointerEvent::Type::Up, 0, {432, 0}});
    tick();
    Engine::Reset();
}

}  // namespace
}  // namespace lf
