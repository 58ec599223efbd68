// Score rounding, link capacity, growth and the floor stack.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleFixture.h"
#include "battle/BuildingMid.h"
#include "battle/BuildingUi.h"

namespace lf {
namespace {

// One row of the rounding table: a raw float score and the whole number the game shows for it.
// Link capacity follows the shown number, not the raw one, so an error here would move the
// capacity steps as well.
struct ScoreCase {
    float score;
    int shown;
};

// ScoreOf is static and needs no building, so this suite runs without the battle world that
// BattleFixture sets up for the tests below.
class ScoreRounding : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreRounding, ShownScore) {
    EXPECT_EQ(Building::ScoreOf(GetParam().score), GetParam().shown);
}

// The rows pin down rounding up with a small tolerance: a score at most 0.01 above a whole number
// stays at it, anything further goes to the next. So 2.005 shows 2 but 2.02 shows 3. Up means
// toward positive infinity, hence -0.5 gives 0 and -1.5 gives -1.
INSTANTIATE_TEST_SUITE_P(Table, ScoreRounding,
                         ::testing::Values(ScoreCase{2.005f, 2}, ScoreCase{2.5f, 3}, ScoreCase{-0.5f, 0},
                                           ScoreCase{-1.5f, -1}, ScoreCase{19.5f, 20}, ScoreCase{9.005f, 9},
                                           ScoreCase{2.02f, 3}, ScoreCase{0.0f, 0}, ScoreCase{64.99f, 65},
                                           // exactly 0.01 above: still the whole number
                                           ScoreCase{0.01f, 0}, ScoreCase{2.01f, 2}));

using BuildingTest = BattleFixture;

TEST_F(BuildingTest, CapacityFollowsShownScore) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    struct Case {
        float score;
        int capacity;
    } cases[] = {{19.5f, 2}, {9.005f, 1}, {9.0f, 1}, {9.02f, 2}, {10, 2},
                 {29.5f, 3}, {29.0f, 2},  {30, 3},   {0, 1}};
    for (const auto& c : cases) {
        // SetScore writes the field directly and then refreshes label and links, so fractions
        // arrive unchanged and the order of the rows does not matter.
        SetScore(b, c.score);
        EXPECT_EQ(b->maxConnectionCount, c.capacity) << "score " << c.score;
        EXPECT_EQ(b->ui->VisiblePips(), c.capacity) << "score " << c.score;
    }
}

TEST_F(BuildingTest, StartingScoreAndLabel) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 12, BuildingType::REGULAR, 40);
    // The fixture's Add has no argument for a mystery building, so this one goes through the
    // sandbox directly; the last argument hides its score.
    Building* mystery =
        sandbox->AddBuilding({5, 0, 0}, BuildingTeam::RED, BuildingType::REGULAR, 7, 65, -1, true);
    Begin();
    EXPECT_FLOAT_EQ(blue->_score, 12);
    EXPECT_EQ(blue->ui->Text(), "12");
    EXPECT_EQ(mystery->ui->Text(), "<size=150%>?");
    EXPECT_FALSE(mystery->top->enabled());  // roof hidden while the score is a mystery
    EXPECT_EQ(level()->buildings().size(), 2u);
}

// The win-streak floors the game flow hands to the level are a head start for the player alone.
TEST_F(BuildingTest, WinStreakFloorsGoToThePlayersBuildingsOnly) {
    // The bonus has to be in the context before Begin, because buildings take their starting score
    // in the creation frame. With 6 extra points, blue starts at 12 + 6 = 18 and the other teams
    // stay at 12.
    level()->context.playerStartBonus = 6;
    const std::pair<BuildingTeam, float> cases[] = {{BuildingTeam::BLUE, 18},
                                                    {BuildingTeam::RED, 12},
                                                    {BuildingTeam::GREEN, 12},
                                                    {BuildingTeam::YELLOW, 12},
                                                    {BuildingTeam::NONE, 12}};
    std::vector<Building*> made;
    for (size_t i = 0; i < std::size(cases); ++i)
        made.push_back(Add({6.0f * static_cast<float>(i), 0, 0}, cases[i].first, 12));
    Begin();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FLOAT_EQ(made[i]->_score, cases[i].second) << "team " << static_cast<int>(cases[i].first);
        EXPECT_EQ(made[i]->ui->Text(), std::to_string(static_cast<int>(cases[i].second)));
    }
}

// Begin has stopped growth, so the score moves only through IncreaseScore. Label and crown switch
// on at once at the maximum, while the crown needs time to reach full size and is checked for
// removal only after a wait.
TEST_F(BuildingTest, MaxTextAndCrownExactlyAtMaxScore) {
    RemoteConfigSettings settings;
    settings.crownCollection = true;  // otherwise the crown is never drawn
    RemoteConfigLoader::Set(settings);
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 38, BuildingType::REGULAR, 40);
    Begin();
    b->IncreaseScore(1);
    EXPECT_EQ(b->ui->Text(), "39");
    Run(0.6f);
    EXPECT_FALSE(b->crown->activeSelf());
    // 39 + 5 would be 44; the maximum of 40 given to Add cuts it off.
    b->IncreaseScore(5);  // capped at 40
    EXPECT_FLOAT_EQ(b->_score, 40);
    EXPECT_EQ(b->ui->Text(), "<size=65%>MAX");
    EXPECT_TRUE(b->crown->activeSelf());
    Run(0.6f);
    EXPECT_FLOAT_EQ(b->crown->transform().localScale().x, 1.0f);
    b->IncreaseScore(-1);
    EXPECT_EQ(b->ui->Text(), "39");
    Run(0.6f);
    EXPECT_FALSE(b->crown->activeSelf());
}

// Growth is running here, unlike in the tests that call Begin. The link matters because a linked
// building turns growth into units: a neutral one must produce neither points nor units.
TEST_F(BuildingTest, NeutralBuildingNeverGrows) {
    Building* n = Add({0, 0, 0}, BuildingTeam::NONE, 20);
    Building* r = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    ASSERT_TRUE(n->AttemptConnectTo(r));
    Run(10);
    EXPECT_FLOAT_EQ(n->_score, 20);
    EXPECT_EQ(n->avatarsSpawned, 0);
}

TEST_F(BuildingTest, UnlinkedGrowthRate) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Play();
    EXPECT_NEAR(b->GetGrowthTickRate(), 0.7f, 1e-5f);
    // 0.7 points a second at 20, rising by 0.01 per point: about 7.3 points in 10 s.
    Run(10);
    // From 20, about 7.3 points lead to 27.3, which shows as 28 because scores round up. The lower
    // bound leaves room for timing.
    EXPECT_GE(b->Score(), 26);
    EXPECT_LE(b->Score(), 28);
}

// Speed is a factor on the rate: 0 stops growth completely, and since the score is then still 20,
// speed 3 gives exactly 3 × 0.7 = 2.1.
TEST_F(BuildingTest, GameSpeedScalesGrowth) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Play();
    GameManager::SetSpecialSpeed(0);
    Run(5);
    EXPECT_FLOAT_EQ(b->_score, 20);
    GameManager::SetSpecialSpeed(3);
    EXPECT_NEAR(b->GetGrowthTickRate(), 2.1f, 1e-5f);
}

TEST_F(BuildingTest, FullUnlinkedBuildingStaysAtMax) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 65);
    Play();
    Run(5);
    EXPECT_FLOAT_EQ(b->_score, 65);
    EXPECT_EQ(b->Score(), 65);
}

TEST_F(BuildingTest, LinkedBuildingSendsUnitsInsteadOfGrowing) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 40);
    Building* b = Add({0, 0, 30}, BuildingTeam::BLUE, 10);
    Play();
    ASSERT_TRUE(a->AttemptConnectTo(b));
    // Score 40 with one link: 0.5 + 0.5 + 0.4 = 1.4 ticks a second.
    EXPECT_NEAR(a->GetGrowthTickRate(), 1.4f, 1e-5f);
    // 1.4 ticks a second for 3 s make about 4.2 units, so 3 to 5 are accepted. The sender's score
    // must not move, as each tick goes into a unit.
    Run(3);
    EXPECT_FLOAT_EQ(a->_score, 40);
    EXPECT_GE(a->avatarsSpawned, 3);
    EXPECT_LE(a->avatarsSpawned, 5);
}

// Unfrozen, the same building would gain about 2 points in these 3 s, enough to tell a working
// freeze from a slow start.
TEST_F(BuildingTest, FrozenBuildingDoesNotGrow) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Play();
    b->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    Run(3);
    EXPECT_FLOAT_EQ(b->_score, 20);
}

TEST_F(BuildingTest, FreezeOriginsAreASet) {
    Building* b = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    b->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    b->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    // Lifting one origin leaves the other in force, so the building is still frozen.
    b->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
    EXPECT_TRUE(b->Frozen());
    // Put back so that UnFreeze has two origins to clear in a single call.
    b->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    b->UnFreeze();
    EXPECT_FALSE(b->Frozen());
}

// Two timed freezes of one origin: the first one ending leaves the second in place; a thaw of the
// origin (a capture by the player) forgets both, so the older one's release then changes nothing.
TEST_F(BuildingTest, FreezeHoldsEndOneAtATime) {
    Building* b = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    const int first = b->AddFreezeHold(Building::FreezeOrigin::POWER_UP);
    const int second = b->AddFreezeHold(Building::FreezeOrigin::POWER_UP);
    EXPECT_NE(first, second);
    EXPECT_TRUE(b->ReleaseFreezeHold(first));
    EXPECT_TRUE(b->Frozen());
    EXPECT_TRUE(b->ReleaseFreezeHold(second));
    EXPECT_FALSE(b->Frozen());

    const int old = b->AddFreezeHold(Building::FreezeOrigin::POWER_UP);
    b->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
    const int fresh = b->AddFreezeHold(Building::FreezeOrigin::POWER_UP);
    // The return value says whether the hold was still known, not whether the building thawed: the
    // forgotten hold gives false here, while releasing the fresh one below gives true though the
    // tornado keeps the building frozen.
    EXPECT_FALSE(b->ReleaseFreezeHold(old));
    EXPECT_TRUE(b->Frozen());
    // A hold never thaws another origin.
    b->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    EXPECT_TRUE(b->ReleaseFreezeHold(fresh));
    EXPECT_TRUE(b->Frozen());
}

// The listener receives the team the building had before. The second call finds it already neutral
// and must not report again, so exactly one RED is heard.
TEST_F(BuildingTest, NeutralizeDropsTeamAndLinksOnce) {
    Building* a = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    ASSERT_TRUE(a->AttemptConnectTo(b));
    std::vector<BuildingTeam> heard;
    a->OnNeutralized.Add([&](Building*, BuildingTeam old) { heard.push_back(old); });
    a->Neutralize();
    a->Neutralize();
    EXPECT_EQ(a->team, BuildingTeam::NONE);
    EXPECT_EQ(a->ConnectionCount(), 0);
    EXPECT_EQ(heard, std::vector<BuildingTeam>{BuildingTeam::RED});
}

// The counts fit one floor per six whole points when growing, and one more than that when
// shrinking, so small losses do not make the tower flicker. From 9 floors, 53 gives 8 + 1 = 9 and
// 47 gives 7 + 1 = 8; at 54 it grows back to 9. Each row starts from the floors the previous one
// left, so their order matters.
TEST_F(BuildingTest, FloorsKeepOneExtraWhenShrinking) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 59);
    Begin();
    EXPECT_EQ(b->mids.size(), 9u);
    struct Step {
        float score;
        size_t floors;
    } steps[] = {{53, 9}, {47, 8}, {54, 9}, {59, 9}, {12, 3}, {0, 1}, {-0.5f, 1}};
    for (const auto& s : steps) {
        SetScore(b, s.score);
        // SetScore does not touch the floors, so the stack has to be refreshed by hand.
        b->RefreshHeight(true);
        EXPECT_EQ(b->mids.size(), s.floors) << "score " << s.score;
    }
}

TEST_F(BuildingTest, FloorsStackAndColliderFollows) {
    Building* b = Add({3, 0, 2}, BuildingTeam::BLUE, 18);
    Begin();
    ASSERT_EQ(b->mids.size(), 3u);
    const float floorH = BattlePrefabs::kFloorHeight;
    for (size_t i = 0; i < b->mids.size(); ++i)
        EXPECT_NEAR(b->mids[i]->transform().position().y, BattlePrefabs::kBaseHeight + floorH * i, 1e-4f);
    const float top = BattlePrefabs::kBaseHeight + 3 * floorH;
    // The box reaches from the ground to the top of the third floor, which puts its centre at half
    // that height.
    EXPECT_NEAR(b->boxCol->size.y, top, 1e-4f);
    EXPECT_NEAR(b->boxCol->center.y, top * 0.5f, 1e-4f);
    // Checked before any time passes: the calculated top does not wait for the roof to slide into
    // place, while GetTopPosition below does.
    EXPECT_NEAR(b->GetTopPositionCalculated().y, BattlePrefabs::kBaseHeight + 2 * floorH + 0.9f, 1e-4f);
    Run(0.3f);  // the roof slides onto the stack
    EXPECT_NEAR(b->GetTopPosition().y, top, 1e-3f);

    // The top of the stack is kept between refreshes, but follows its top floor when it moves or grows.
    Transform& upper = b->mids.back()->transform();
    upper.SetLocalPosition(upper.localPosition() + Vector3(0, 0.5f, 0));
    b->RefreshHeight(false);
    EXPECT_NEAR(b->boxCol->size.y, top + 0.5f, 1e-4f);
    // Doubling the top floor's height adds one more floorH on top of the 0.5 shift.
    upper.SetLocalScale(Vector3(1, 2, 1));
    b->RefreshHeight(false);
    EXPECT_NEAR(b->boxCol->size.y, top + 0.5f + floorH, 1e-4f);
    // Scale and position go back to normal so the shrinking check below starts from a regular
    // stack.
    upper.SetLocalScale(Vector3(1));
    upper.SetLocalPosition(upper.localPosition() - Vector3(0, 0.5f, 0));

    int resized = 0;
    b->OnResized.Add([&](Building*) { ++resized; });
    SetScore(b, 0);
    b->RefreshHeight(true);
    // Dropping from three floors to one is reported as a single resize, not one per floor removed.
    EXPECT_EQ(resized, 1);
    EXPECT_NEAR(b->boxCol->size.y, BattlePrefabs::kBaseHeight + floorH, 1e-4f);  // one floor kept
}

// Filling up rebuilds the floors within the call, with no refresh or frame after it: 50 points
// give 8 floors.
TEST_F(BuildingTest, TopUpFillsToMax) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 3, BuildingType::REGULAR, 50);
    Begin();
    b->TopUp();
    EXPECT_FLOAT_EQ(b->_score, 50);
    EXPECT_EQ(b->mids.size(), 8u);
}

TEST_F(BuildingTest, PowerUpDoublesGrowth) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    b->SetPowerUp(true);
    EXPECT_NEAR(b->GetGrowthTickRate(), 1.4f, 1e-5f);
    EXPECT_TRUE(b->powerUpContainer->activeSelf());
    b->Init();  // play start switches it off again
    EXPECT_NEAR(b->GetGrowthTickRate(), 0.7f, 1e-5f);
}

TEST_F(BuildingTest, SelectionMarkersTakeTeamColours) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Begin();
    b->SetSelectionAvailable(true);
    b->SetSnapAvailable(true);
    EXPECT_TRUE(b->arrowSelection->gameObject().activeSelf());
    EXPECT_TRUE(b->snapSelection->gameObject().activeSelf());
    // Markers belong to the old owner's choices, so a team change has to drop them without a
    // separate call.
    b->SetTeam(BuildingTeam::RED);  // a new owner clears both
    EXPECT_FALSE(b->SelectionAvailable());
    EXPECT_FALSE(b->snapSelection->gameObject().activeSelf());
}

}  // namespace
}  // namespace lf
