// Scores far beyond any designed level (a huge start bonus, a hand-set score): the shown score stays
// inside int, the floor stack stops at its cap, and the team totals saturate instead of overflowing.
#include <climits>
#include <cmath>
#include <limits>

#include "battle/BattleFixture.h"

namespace lf {
namespace {

// Pushes scores past what an int can hold and checks that conversion, building height and team
// totals stop at a limit. The conversion is tested alone first, and the floor test then uses it to
// work out the height it expects. The level tests set scores by hand and refresh the height or run
// a frame before reading the result.
TEST(ScoreOf, FloatsBeyondIntArePinnedToItsRange) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float score;
        int shown;
    };
    // Floats just below 2^31 are 128 apart, so 2147483520 is the largest that fits an int.
    // Rounding INT_MAX to float would give 2^31, which does not fit. NaN has no int value and
    // becomes 0.
    for (const Case& c :
         {Case{3e9f, 2147483520}, Case{-3e9f, -2147483520}, Case{inf, 2147483520}, Case{-inf, -2147483520},
          Case{std::nanf(""), 0}, Case{2147483520.0f, 2147483520}, Case{16777216.0f, 16777216}}) {
        EXPECT_EQ(Building::ScoreOf(c.score), c.shown) << c.score;
    }
}

using ScoreBounds = BattleFixture;

TEST_F(ScoreBounds, TheFloorStackStopsAtItsCap) {
    Building* b = Add({0, 0, 0}, BuildingTeam::BLUE, 20, BuildingType::REGULAR, 999);
    Begin();
    for (float score : {999.0f, 1e6f, 1.5e9f, 1e12f}) {
        SetScore(b, score);
        b->RefreshHeight(false);
        // One floor per six points: 999 / 6 gives 166 before the cap is applied.
        const size_t expected = std::min<size_t>(static_cast<size_t>(Building::ScoreOf(score)) / 6,
                                                 static_cast<size_t>(Building::kMaxFloors));
        EXPECT_EQ(b->mids.size(), expected) << "score " << score;
    }
    EXPECT_EQ(b->mids.size(), static_cast<size_t>(Building::kMaxFloors));
    // 30 / 6 is 5, yet 6 floors remain, so the count depends on whether the stack grew or shrank
    // to this score.
    SetScore(b, 30);
    b->RefreshHeight(false);
    EXPECT_EQ(b->mids.size(), 6u) << "a capped stack shrinks back as usual (one floor over kept)";
}

TEST_F(ScoreBounds, TeamTotalsSaturateInsteadOfOverflowing) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE);
    Building* b = Add({6, 0, 0}, BuildingTeam::BLUE);
    Building* r = Add({0, 0, 6}, BuildingTeam::RED);
    Begin();
    // Each score fits an int, but their sum, 4e9, is beyond INT_MAX.
    SetScore(a, 2e9f);
    SetScore(b, 2e9f);
    SetScore(r, 7);
    Step(1);
    EXPECT_EQ(level()->scoreMapping[BuildingTeam::BLUE], INT_MAX);
    EXPECT_EQ(level()->scoreMapping[BuildingTeam::RED], 7);
    // Adding red's 7 to a blue total already at INT_MAX must saturate as well, not wrap to a
    // negative number.
    EXPECT_EQ(level()->allBuildingsScore, INT_MAX);
    EXPECT_GT(level()->GetTeamNormalizedScore(BuildingTeam::BLUE), 0.99f);
    EXPECT_EQ(level()->allBuildingsScore, INT_MAX);
    SetScore(a, -2e9f);
    SetScore(b, -2e9f);
    Step(1);
    EXPECT_EQ(level()->scoreMapping[BuildingTeam::BLUE], INT_MIN);
}

}  // namespace
}  // namespace lf
