// The player's input through the level camera: drags that link, the line's colour where a link is not
// allowed, swipes that cut only the player's links, and the one-finger rule.
#include <gtest/gtest.h>

#include "levels/LevelTestScene.h"
#include "platform/Input.h"

namespace lf {
namespace {

using test::LevelFixture;

// Plays touch gestures against a loaded level and checks what the cursor makes of them. World
// positions are turned into screen points through the level camera, pushed as pointer events and
// handled one frame at a time. A press on one of the player's buildings starts a link drag, and a
// press elsewhere starts a swipe; the tests tell the two apart by whether fromBuilding is set. The
// results are read from the links between buildings and from the level's cut counter.
class CursorTest : public test::LevelSceneTest {
protected:
    // Must run before any pointer helper, since screen points depend on the camera as it stands
    // once play has started. A failed ASSERT here leaves only this helper, not the calling test.
    void LoadAndPlay(const std::string& text) {
        Load(text);
        StartPlay();
        Step(1);
        ASSERT_TRUE(cursor()->canInput);
    }
    // Keeps x and y of the projected point and drops its depth, which a pointer event has no place
    // for.
    Vector2 Screen(Vector3 world) const {
        const Vector3 s = camera()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // One pointer event, delivered at the start of the next frame.
    void Pointer(PointerEvent::Type type, Vector3 world, int finger = 0) {
        // Each event gets a frame of its own, so the cursor sees a press, a move and a release one
        // after the other.
        Input::Push(PointerEvent{type, finger, Screen(world)});
        Step(1);
    }
    // Leaves the finger down. The caller looks at the drag in progress and then sends Up, or
    // another Move to go on with it.
    void Drag(Vector3 from, Vector3 to) {
        Pointer(PointerEvent::Type::Down, from);
        Pointer(PointerEvent::Type::Move, to);
    }
    bool DragVisible() const { return cursor()->fromToLine->gameObject().activeSelf(); }
};

// Building 1 is the player's, 2 and 3 are neutral. They stand in a triangle, so a drag from 1 to
// either of the others has no third building on its line.
const char* kThree = R"({"buildings": [
    {"team": 1, "id": 1, "startScore": 5, "maxScore": 65},
    {"team": 0, "id": 2, "startScore": 10, "maxScore": 65},
    {"team": 0, "id": 3, "startScore": 10, "maxScore": 65}],
  "buildings_pos": [{"x":-4,"y":0,"z":0},{"x":4,"y":0,"z":0},{"x":0,"y":0,"z":6}]})";

TEST_F(CursorTest, DragFromAnOwnBuildingLinksOnRelease) {
    LoadAndPlay(LevelFixture("duel.json"));
    Building* blue = ById(1);
    Building* neutral = ById(2);
    Drag(blue->position(), neutral->position());
    // Both ends are checked while the finger is still down; the link itself is made by the release
    // further below.
    EXPECT_EQ(cursor()->fromBuilding.Get(), blue);
    EXPECT_EQ(cursor()->toBuilding.Get(), neutral);
    EXPECT_TRUE(DragVisible());
    EXPECT_EQ(cursor()->LineColor(), cursor()->canColor);
    // The markers sit under the source and the building under the finger.
    EXPECT_NEAR(cursor()->toCircle->transform().position().x, neutral->position().x, 1e-4f);
    EXPECT_NEAR(cursor()->fromCircle->transform().position().x, blue->position().x, 1e-4f);

    Pointer(PointerEvent::Type::Up, neutral->position());
    EXPECT_TRUE(blue->IsConnectedTo(neutral));
    EXPECT_FALSE(DragVisible());
    // updateInput is true while a gesture runs, so a release has to clear it along with hiding the
    // line.
    EXPECT_FALSE(cursor()->updateInput);
}

struct RedLineCase {
    const char* name;
    std::string level;
    int from;
    int over;  // building id under the finger, 0 for empty ground at `ground`
    Vector3 ground;
    bool linkFirst;  // link `from` to building 2 before the drag (fills a capacity of one)
    // Decides the expected colour in every case, but a new link only when there is also a building
    // under the finger.
    bool allowed;
};

TEST_F(CursorTest, LineIsRedWhereALinkIsNotAllowedAndReleasingThereLinksNothing) {
    const std::vector<RedLineCase> cases = {
        {"reachable neutral", kThree, 1, 3, {}, false, true},
        {"open ground", kThree, 1, 0, {0, 0, -3}, false, true},
        {"behind a wall", LevelFixture("wall.json"), 1, 2, {}, false, false},
        {"capacity used, over a building", kThree, 1, 3, {}, true, false},
        {"capacity used, over ground", kThree, 1, 0, {0, 0, -3}, true, false},
        {"over itself", kThree, 1, 1, {}, false, false},
    };
    for (const RedLineCase& c : cases) {
        Engine::Reset();
        LoadAndPlay(c.level);
        Building* from = ById(c.from);
        if (c.linkFirst) {
            // Building 2 takes the single free slot, so a second link from the same source has to
            // be refused.
            ASSERT_TRUE(from->AttemptConnectTo(ById(2))) << c.name;
        }
        // Counted after the optional first link, so it is 1 in the capacity cases and 0 in the
        // others.
        const int linksBefore = from->ConnectionCount();
        Building* over = c.over ? ById(c.over) : nullptr;
        Drag(from->position(), over ? over->position() : c.ground);
        // The building under the finger is recorded even where a link to it is refused, including
        // the source itself. Only the colour tells the player about the refusal.
        EXPECT_EQ(cursor()->toBuilding.Get(), over) << c.name;
        EXPECT_EQ(cursor()->LineColor(), c.allowed ? cursor()->canColor : cursor()->cantColor) << c.name;
        Pointer(PointerEvent::Type::Up, over ? over->position() : c.ground);
        // A free line over open ground is allowed yet links nothing: 0 + 0. Over the reachable
        // neutral it is 0 + 1, and with the capacity used it stays at 1 + 0.
        const int expectedLinks = linksBefore + ((c.allowed && over) ? 1 : 0);
        EXPECT_EQ(from->ConnectionCount(), expectedLinks) << c.name;
    }
}

TEST_F(CursorTest, GoldenTowerDragIsRedOverAnyBuildingThatIsNotThePlayers) {
    GoldenTowerConfig cfg;
    cfg.IsEnabled = true;
    // Set before the level loads, because the tower is expected among its buildings right
    // afterwards.
    RemoteConfigLoader::Set(cfg);
    LoadAndPlay(LevelFixture("duel.json"));
    Building* tower = level()->GetBuildingByID(999);
    ASSERT_TRUE(tower);
    Drag(tower->position(), ById(2)->position());  // neutral
    EXPECT_EQ(cursor()->toBuilding.Get(), ById(2));
    EXPECT_EQ(cursor()->LineColor(), cursor()->cantColor);
    // The same drag goes on to another building, so the colour has to be judged again on each move
    // and not just once at the press.
    Pointer(PointerEvent::Type::Move, ById(1)->position());  // the player's
    EXPECT_EQ(cursor()->LineColor(), cursor()->canColor);
    Pointer(PointerEvent::Type::Up, ById(1)->position());
    EXPECT_TRUE(tower->IsConnectedTo(ById(1)));
}

TEST_F(CursorTest, PressOnAnotherTeamsBuildingStartsASwipe) {
    LoadAndPlay(LevelFixture("duel.json"));
    for (int id : {2, 3}) {
        Pointer(PointerEvent::Type::Down, ById(id)->position());
        // A gesture does run, but without a source building. That makes it a swipe and not a link
        // drag.
        EXPECT_TRUE(cursor()->updateInput);
        EXPECT_EQ(cursor()->fromBuilding.Get(), nullptr) << id;
        EXPECT_FALSE(DragVisible());
        // Ends this gesture, so the next round's press counts as a new one.
        Pointer(PointerEvent::Type::Up, ById(id)->position());
    }
}

TEST_F(CursorTest, SwipeCutsOnlyThePlayersLinks) {
    LoadAndPlay(LevelFixture("duel.json"));
    Building* blue = ById(1);
    Building* red = ById(3);
    ASSERT_TRUE(blue->AttemptConnectTo(red));
    // The two links are separate and join the same pair of buildings, so one swipe crosses both
    // and only ownership can decide which is cut.
    ASSERT_TRUE(red->AttemptConnectTo(blue));
    // The counter is compared with its value before the swipe, so just the cuts of this gesture
    // count.
    const int cutsBefore = level()->CutsCount();
    // Across both links, starting on empty ground.
    Pointer(PointerEvent::Type::Down, {-3, 0, 5});
    EXPECT_EQ(cursor()->fromBuilding.Get(), nullptr);
    Pointer(PointerEvent::Type::Move, {-1, 0, 3});
    Pointer(PointerEvent::Type::Move, {1, 0, 1});
    Pointer(PointerEvent::Type::Up, {1, 0, 1});
    EXPECT_FALSE(blue->IsConnectedTo(red));
    EXPECT_TRUE(red->IsConnectedTo(blue));
    // Exactly one more: two moves of the same swipe must not count the cut twice, and the
    // opponent's link must not count at all.
    EXPECT_EQ(level()->CutsCount(), cutsBefore + 1);
}

TEST_F(CursorTest, SwipeThatMissesTheLinkCutsNothing) {
    LoadAndPlay(LevelFixture("duel.json"));
    Building* blue = ById(1);
    ASSERT_TRUE(blue->AttemptConnectTo(ById(3)));
    // This swipe is short and stays to the side of the link from building 1 to 3, so a cut here
    // would mean the crossing test is too generous.
    Pointer(PointerEvent::Type::Down, {2, 0, -3});
    Pointer(PointerEvent::Type::Move, {3, 0, -1});
    Pointer(PointerEvent::Type::Up, {3, 0, -1});
    EXPECT_TRUE(blue->IsConnectedTo(ById(3)));
}

TEST_F(CursorTest, ASecondFingerNeitherStartsNorEndsAGesture) {
    LoadAndPlay(LevelFixture("duel.json"));
    Building* blue = ById(1);
    Building* neutral = ById(2);
    Drag(blue->position(), neutral->position());
    // Second finger down and up: the drag goes on.
    Pointer(PointerEvent::Type::Down, ById(3)->position(), 1);
    EXPECT_EQ(cursor()->fromBuilding.Get(), blue);
    Pointer(PointerEvent::Type::Up, ById(3)->position(), 1);
    EXPECT_TRUE(cursor()->updateInput);
    // The second finger's release must not be taken for the end of the drag, which would have
    // linked the two buildings.
    EXPECT_FALSE(blue->IsConnectedTo(neutral));
    // The first finger's release ends it.
    Pointer(PointerEvent::Type::Up, neutral->position());
    EXPECT_FALSE(cursor()->updateInput);
    EXPECT_TRUE(blue->IsConnectedTo(neutral));

    // A press while another finger is down does not start a gesture.
    Pointer(PointerEvent::Type::Down, {0, 0, -3}, 1);
    Pointer(PointerEvent::Type::Up, {0, 0, -3}, 1);
    Pointer(PointerEvent::Type::Down, {0, 0, -3}, 1);
    // This press lands on the player's own building and would start a link drag if finger 1 were
    // not already down, so an empty fromBuilding shows that it was ignored.
    Pointer(PointerEvent::Type::Down, blue->position(), 0);
    EXPECT_EQ(cursor()->fromBuilding.Get(), nullptr);
}

TEST_F(CursorTest, NoInputWhileThePowerUpTutorialShowsOrAfterUnsubscribing) {
    LoadAndPlay(LevelFixture("duel.json"));
    level()->HoldPlay();
    EXPECT_FALSE(cursor()->canInput);
    Drag(ById(1)->position(), ById(2)->position());
    // The press itself is dropped while play is held, so the later release has nothing to finish.
    EXPECT_FALSE(cursor()->updateInput);
    Pointer(PointerEvent::Type::Up, ById(2)->position());
    EXPECT_FALSE(ById(1)->IsConnectedTo(ById(2)));

    // A drag begun before the tutorial keeps its state and goes on after it.
    level()->ReleasePlay();
    EXPECT_TRUE(cursor()->canInput);
    Drag(ById(1)->position(), ById(2)->position());
    level()->HoldPlay();
    Step(2);
    // Holding play pauses the gesture without ending it, which is why the release after
    // ReleasePlay can still link.
    EXPECT_TRUE(cursor()->updateInput);
    level()->ReleasePlay();
    Pointer(PointerEvent::Type::Up, ById(2)->position());
    EXPECT_TRUE(ById(1)->IsConnectedTo(ById(2)));
    // Removes the link again; if it stayed, the last check could not tell whether the cursor had
    // made one.
    ASSERT_TRUE(ById(1)->AttemptDisconnectFrom(ById(2)));

    cursor()->UnsubFromInput();
    Drag(ById(1)->position(), ById(2)->position());
    Pointer(PointerEvent::Type::Up, ById(2)->position());
    EXPECT_FALSE(ById(1)->IsConnectedTo(ById(2)));
}

}  // namespace
}  // namespace lf
