// Links, lines, swipe cuts and reach.
#include "battle/BattleFixture.h"
#include "battle/BuildingConnectionLine.h"
#include "battle/LineHelper.h"
#include "battle/MaterialsManager.h"
#include "platform/Presentation.h"

namespace lf {
namespace {

// Checks segment crossing as plain geometry, then the rules for linking buildings in a small
// battle. The battle tests place their buildings, call Begin or Play, and then act through the
// Attempt calls. Results are read from the return value, from the links and line points the
// buildings hold, and from the level's running counters. Where no Step or Run stands between a
// call and its check, the change has to take effect within the call itself.
struct SegmentCase {
    Vector2 p1, p2, p3, p4;
    bool crosses;
    const char* what;
};

class SegmentTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentTest, FasterDoesIntersect) {
    const auto& c = GetParam();
    // Both functions run on the same row, so a change to one that makes them disagree on touching
    // or parallel segments fails here.
    EXPECT_EQ(LineHelper::FasterDoesIntersect(c.p1, c.p2, c.p3, c.p4), c.crosses) << c.what;
    Vector2 at;
    EXPECT_EQ(LineHelper::DoesIntersect(c.p1, c.p2, c.p3, c.p4, at), c.crosses) << c.what;
}

// Touching counts as crossing, but lying on top of each other does not. In the nearly parallel row
// the two lines meet at (0, 0), left of the second segment's start at x = 1, so the answer is
// false even without a tolerance for small angles.
INSTANTIATE_TEST_SUITE_P(
    Table, SegmentTest,
    ::testing::Values(SegmentCase{{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, "an X"},
                      SegmentCase{{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, "stops short"},
                      SegmentCase{{0, 0}, {2, 0}, {2, -1}, {2, 1}, true, "end point touches"},
                      SegmentCase{{0, 0}, {4, 0}, {1, 0}, {3, 0}, false, "overlapping, parallel"},
                      SegmentCase{{0, 0}, {4, 0}, {0, 1}, {4, 1}, false, "parallel"},
                      SegmentCase{{0, 0}, {4, 0.0001f}, {1, 0}, {3, 0}, false, "nearly parallel"},
                      SegmentCase{{5, -3}, {5, 3}, {0, 0}, {10, 0}, true, "across a link"}));

TEST(LineHelperTest, IntersectionPoint) {
    Vector2 at;
    ASSERT_TRUE(LineHelper::DoesIntersect({0, 0}, {4, 4}, {0, 4}, {4, 0}, at));
    EXPECT_NEAR(at.x, 2, 1e-5f);
    EXPECT_NEAR(at.y, 2, 1e-5f);
}

using LinkTest = BattleFixture;

TEST_F(LinkTest, CapacityNineTenNine) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 9);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Building* c = Add({0, 0, 6}, BuildingTeam::RED, 20);
    Building* d = Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    EXPECT_TRUE(a->AttemptConnectTo(b));
    EXPECT_FALSE(a->AttemptConnectTo(c));  // score 9 holds one link
    // One more point opens a second slot: at 9 the link to c was refused, at 10 the same call
    // succeeds.
    SetScore(a, 10);
    EXPECT_TRUE(a->AttemptConnectTo(c));
    // Capacity is tested when a link is made, not when the score falls. With two links at capacity
    // one, the building is over its limit, and both links must go before d is accepted.
    SetScore(a, 9);
    EXPECT_EQ(a->ConnectionCount(), 2);  // a lower capacity cuts nothing
    EXPECT_FALSE(a->CanConnectToMoreBuildings());
    EXPECT_FALSE(a->AttemptConnectTo(d));
    EXPECT_TRUE(a->AttemptDisconnectFrom(b));
    EXPECT_FALSE(a->AttemptConnectTo(d));  // still one link at capacity one
    EXPECT_TRUE(a->AttemptDisconnectFrom(c));
    EXPECT_TRUE(a->AttemptConnectTo(d));
    EXPECT_FALSE(a->AttemptDisconnectFrom(b));  // no such link
}

TEST_F(LinkTest, RefusedLinks) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    EXPECT_FALSE(a->AttemptConnectTo(a));
    EXPECT_FALSE(a->AttemptConnectTo(nullptr));
    EXPECT_TRUE(a->AttemptConnectTo(b));
    EXPECT_FALSE(a->AttemptConnectTo(b));  // one link per target
    EXPECT_EQ(a->ConnectionCount(), 1);
    // The level counts links that were made, not attempts: four calls, one success, count 1.
    EXPECT_EQ(level()->ConnectionsCount(), 1);
}

TEST_F(LinkTest, SameTeamLinksRunOneWay) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({8, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    ASSERT_TRUE(b->AttemptConnectTo(a));
    // Linking back along a friendly link turns it round: b's link to a is removed as part of this
    // call, so units cannot circle between two buildings of one team.
    ASSERT_TRUE(a->AttemptConnectTo(b));
    EXPECT_TRUE(a->IsConnectedTo(b));
    EXPECT_FALSE(b->IsConnectedTo(a));
    EXPECT_EQ(b->connectionLines.size(), 0u);
    // This is a running total, not the number of standing links. Both successful calls count
    // although only one link remains, and the turned link also counts as one cut.
    EXPECT_EQ(level()->ConnectionsCount(), 2);
    EXPECT_EQ(level()->CutsCount(), 1);
    // Full length line at ground height.
    LineRenderer* lr = a->connectionLines[0]->lr.Get();
    ASSERT_EQ(lr->positionCount(), 2);
    EXPECT_NEAR(lr->GetPosition(1).x, 8, 1e-4f);
    EXPECT_NEAR(lr->GetPosition(1).y, BuildingConnectionLine::kLineHeight, 1e-6f);
}

TEST_F(LinkTest, EnemyLinksMeetInTheMiddle) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({8, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    ASSERT_TRUE(a->AttemptConnectTo(b));
    ASSERT_TRUE(b->AttemptConnectTo(a));
    EXPECT_TRUE(a->IsConnectedTo(b));
    EXPECT_TRUE(b->IsConnectedTo(a));
    // Opposing links both stand, so each line stops at the midpoint, 8 / 2 = 4, instead of running
    // over the other.
    EXPECT_NEAR(a->connectionLines[0]->lr->GetPosition(1).x, 4, 1e-4f);
    EXPECT_NEAR(b->connectionLines[0]->lr->GetPosition(1).x, 4, 1e-4f);
    // Removing one side must also redraw the other building's line, which is checked straight
    // after the call with no frame run.
    ASSERT_TRUE(b->AttemptDisconnectFrom(a));
    EXPECT_NEAR(a->connectionLines[0]->lr->GetPosition(1).x, 8, 1e-4f);  // full length again
    // This lists the buildings linking to the one asked, not its own targets: a still links to b,
    // while b's link to a is gone.
    EXPECT_EQ(b->GetConnectedBuildingsTo().size(), 1u);
    EXPECT_EQ(a->GetConnectedBuildingsTo().size(), 0u);
}

TEST_F(LinkTest, FlyingLinksAreArches) {
    Building* f =
        sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 65, -1, false, true);
    Building* g = Add({8, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    ASSERT_TRUE(f->AttemptConnectTo(g));
    ASSERT_TRUE(g->AttemptConnectTo(f));
    LineRenderer* arch = f->connectionLines[0]->lr.Get();
    // The opposing link does not shorten this one, because an arch and a straight line do not
    // share a path. Point 9 is the last of ten and lands on the target at x = 8.
    ASSERT_EQ(arch->positionCount(), 10);  // mixed pair: full arch
    EXPECT_NEAR(arch->GetPosition(9).x, 8, 1e-4f);
    EXPECT_GT(arch->GetPosition(5).y, 1.0f);
    EXPECT_NEAR(g->connectionLines[0]->lr->GetPosition(1).x, 0, 1e-4f);  // straight, full length

    // Two flying buildings linked both ways draw half arches that meet in the middle.
    Building* h =
        sandbox->AddBuilding({0, 0, 8}, BuildingTeam::RED, BuildingType::REGULAR, 20, 65, -1, false, true);
    Step(1);
    ASSERT_TRUE(h->AttemptConnectTo(f));
    ASSERT_TRUE(f->AttemptDisconnectFrom(g));
    // This second link completes the pair, so h's existing arch has to be redrawn too. Each half
    // has 5 of the 10 points, and its last one, index 4, sits at z = 8 / 2 = 4.
    ASSERT_TRUE(f->AttemptConnectTo(h));
    LineRenderer* half = h->connectionLines[0]->lr.Get();
    ASSERT_EQ(half->positionCount(), 5);
    EXPECT_NEAR(half->GetPosition(4).z, 4, 1e-4f);
    EXPECT_EQ(f->GetLineTo(h)->lr->positionCount(), 5);
}

TEST_F(LinkTest, SwipeCutsEveryCrossedLinkOnce) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 30);
    Building* b = Add({8, 0, 2}, BuildingTeam::RED, 20);
    Building* c = Add({8, 0, -2}, BuildingTeam::RED, 20);
    Building* d = Add({-8, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    ASSERT_TRUE(a->AttemptConnectTo(b));
    ASSERT_TRUE(a->AttemptConnectTo(c));
    ASSERT_TRUE(a->AttemptConnectTo(d));
    int unlinked = 0;
    // Counts only links that start at a, so an unlink reported for another source would not hide a
    // missing one.
    level()->BuildingUnlinked.Add([&](Building* from, Building*) { unlinked += from == a; });
    // Swipe points are ground coordinates, with the second number standing for world z. The swipe
    // runs along x = 4, where the links to b and c pass at z = 1 and z = -1, while the link to d
    // lies wholly at negative x.
    EXPECT_TRUE(a->AttemptCut({4, -5}, {4, 5}));
    EXPECT_EQ(a->ConnectionCount(), 1);
    EXPECT_TRUE(a->IsConnectedTo(d));
    EXPECT_EQ(unlinked, 2);
    EXPECT_EQ(a->connectionLines.size(), 1u);
    EXPECT_FALSE(a->AttemptCut({4, -5}, {4, 5}));     // nothing left there
    // The swipe also ends at x = -10, short of the link's far end at -8, so it misses by distance
    // as well as by direction.
    EXPECT_FALSE(a->AttemptCut({-20, 0}, {-10, 0}));  // along the link, parallel
    // Two links cut by one swipe count as two cuts, and the swipes that hit nothing add none.
    EXPECT_EQ(level()->CutsCount(), 2);
}

TEST_F(LinkTest, WallsBlockGroundBuildingsButNotFlyingOnes) {
    Building* ground = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* flying =
        sandbox->AddBuilding({0, 0, 4}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 65, -1, false, true);
    Building* far = Add({10, 0, 0}, BuildingTeam::RED, 20);
    Building* farFlying = Add({10, 0, 4}, BuildingTeam::RED, 20);
    // The wall is centred on z = 2 and long enough to cover both rows, z = 0 and z = 4, so only
    // flying explains why the second row connects.
    sandbox->AddObstacle({5, 0, 2}, {1, 2, 12});  // a wall between the two columns
    Begin();
    EXPECT_FALSE(ground->CanReachBuilding(far));
    EXPECT_FALSE(ground->AttemptConnectTo(far));
    EXPECT_TRUE(flying->CanReachBuilding(farFlying));
    EXPECT_TRUE(flying->AttemptConnectTo(farFlying));
    // Despite its name, farFlying is an ordinary ground building, so the wall stops it on the way
    // back.
    EXPECT_FALSE(farFlying->CanReachBuilding(flying));  // reach depends on the source only
    EXPECT_FALSE(ground->CanReachSpot({10, 0, 0}));
    EXPECT_TRUE(ground->CanReachSpot({3, 0, 0}));   // the wall lies beyond the spot
    EXPECT_FALSE(ground->CanReachSpot({5, 0, 0}));  // inside the wall, past its face
    // Both stand at x = 0, on the same side of the wall.
    EXPECT_TRUE(ground->CanReachBuilding(flying));
}

TEST_F(LinkTest, ABuildingInTheWayIsWhatTheRayReaches) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* middle = Add({5, 0, 0}, BuildingTeam::NONE, 20);
    Building* far = Add({10, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    // The ray stops at the first building it meets, even a neutral one, so far is hidden behind
    // middle.
    EXPECT_FALSE(a->CanReachBuilding(far));
    EXPECT_TRUE(a->CanReachBuilding(middle));
    const auto& reach = a->GetBuildingsInReach();
    ASSERT_EQ(reach.size(), 1u);
    EXPECT_EQ(reach[0].Get(), middle);
    // The cache stays until it is cleared.
    GameObject::Destroy(&middle->gameObject());
    // Lets the destruction take effect, so the list read next is known to be out of date.
    Step(1);
    EXPECT_EQ(a->GetBuildingsInReach().size(), 1u);
    level()->ClearAllBuildingsInRangeCache();
    // The size is 1 before and after clearing, so it proves nothing alone. The identity check that
    // follows shows that the list was rebuilt with far in place of middle.
    EXPECT_EQ(a->GetBuildingsInReach().size(), 1u);  // far is now in sight
    EXPECT_EQ(a->GetBuildingsInReach()[0].Get(), far);
}

TEST_F(LinkTest, FreezingDropsLinksAndBlocksNewOnes) {
    Building* a = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    ASSERT_TRUE(a->AttemptConnectTo(b));
    a->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    EXPECT_EQ(a->ConnectionCount(), 0);
    EXPECT_FALSE(a->AttemptConnectTo(b));
    a->UnFreeze();
    // Succeeds only because unfreezing did not bring the old link back: a second link to the same
    // target is refused.
    EXPECT_TRUE(a->AttemptConnectTo(b));
}

TEST_F(LinkTest, GoldenTowerLinksFromItselfToPlayerBuildingsOnly) {
    Building* golden = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999);
    Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    EXPECT_EQ(golden->team, BuildingTeam::BLUE);  // turns itself BLUE when it starts
    EXPECT_EQ(golden->maxConnectionCount, 1);
    EXPECT_FALSE(red->AttemptConnectTo(golden));
    EXPECT_FALSE(golden->AttemptConnectTo(red));
    // The call returns true, but the link made runs the other way, from the tower to blue. Callers
    // must not take success to mean that the building they called owns the link.
    EXPECT_TRUE(blue->AttemptConnectTo(golden));
    EXPECT_TRUE(golden->IsConnectedTo(blue));
    EXPECT_FALSE(blue->IsConnectedTo(golden));
    EXPECT_EQ(golden->_goldenTowerConnectedBuilding.Get(), blue);
    EXPECT_TRUE(level()->IsGoldenTowerBoostActive());
}

TEST_F(LinkTest, GoldenBoostRunsItsDurationThenDropsTheLink) {
    GoldenTowerConfig config;
    // Only this field is changed, so the rest of the configuration keeps its defaults.
    config.IsEnabled = true;
    RemoteConfigLoader::Set(config);
    Building* golden = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999);
    Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Building* blue2 = Add({0, 0, 6}, BuildingTeam::BLUE, 20);
    Building* red = Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    ASSERT_TRUE(golden->AttemptConnectTo(blue));
    EXPECT_FLOAT_EQ(level()->GoldenTowerBoostTimeLeft(), 5);
    const MaterialsManager* mm = MaterialsManager::Instance();
    // blue2 has no link to the tower, so its glow shows that the boost works by team and not by
    // link.
    EXPECT_EQ(blue2->windows[0]->sharedMaterial, mm->goldenTowerWindow);  // every player building glows
    EXPECT_EQ(red->windows[0]->sharedMaterial, mm->GetBuildingFit(BuildingTeam::RED).darkMat);
    EXPECT_TRUE(golden->_goldenTowerTimerText->enabled());
    Run(2);
    // Cutting and relinking points the tower at a new building but does not restart the boost.
    ASSERT_TRUE(golden->AttemptDisconnectFrom(blue));
    ASSERT_TRUE(golden->AttemptConnectTo(blue2));
    // Two of the five seconds are gone, leaving 3. A restarted boost would read about 5, and the
    // tolerance absorbs frame rounding.
    EXPECT_NEAR(level()->GoldenTowerBoostTimeLeft(), 3, 0.05f);
    // Passes the end, since 2 + 3.1 = 5.1 seconds. The link then goes without a disconnect call,
    // and the used flag stays set after the boost is over.
    Run(3.1f);
    EXPECT_FALSE(level()->IsGoldenTowerBoostActive());
    EXPECT_EQ(golden->ConnectionCount(), 0);
    EXPECT_TRUE(level()->UsedGoldenTower());
    EXPECT_EQ(blue2->windows[0]->sharedMaterial, mm->GetBuildingFit(BuildingTeam::BLUE).darkMat);
    EXPECT_FALSE(golden->_goldenTowerTimerText->enabled());
    EXPECT_FALSE(blue->_goldenTowerActiveBoostFX);
}

}  // namespace
}  // namespace lf
