// The match history: samples kept even and bounded over any length of match, the last sample at the end,
// and the captures and units the level counts into it.
#include "battle/BattleFixture.h"
#include "battle/MatchHistory.h"

namespace lf {
namespace {

std::map<BuildingTeam, int> Scores(int blue, int red) {
    return {{BuildingTeam::BLUE, blue},
            {BuildingTeam::RED, red},
            {BuildingTeam::GREEN, 0},
            {BuildingTeam::YELLOW, 0}};
}

// Matches of very different lengths keep at most kMaxPoints samples, evenly spaced over the whole match,
// starting at 0, and never grow the room set aside at the start.
TEST(MatchHistoryTest, SamplesStayEvenAndBoundedForAnyLength) {
    for (float seconds : {3.0f, 60.0f, 600.0f, 7200.0f}) {
        SCOPED_TRACE(seconds);
        MatchHistory h;
        h.Reset();
        const auto* room = h.points().data();
        const size_t capacity = h.points().capacity();
        const int frames = static_cast<int>(seconds * 60);
        for (int f = 0; f <= frames; ++f) h.Sample(static_cast<float>(f) / 60.0f, Scores(f, 2 * f));
        const auto& pts = h.points();
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LE(pts.size(), MatchHistory::kMaxPoints);
        EXPECT_EQ(pts.data(), room) << "sampling moved the points";
        EXPECT_EQ(pts.capacity(), capacity);
        EXPECT_FLOAT_EQ(pts.front().time, 0);
        // Even spacing, one interval apart (within a frame), covering the match.
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_NEAR(pts[i].time - pts[i - 1].time, h.interval(), 1.0f / 60 + 1e-4f) << i;
        EXPECT_GE(pts.back().time, seconds - h.interval() - 1.0f / 60);
        // The totals are the ones handed in at that moment.
        for (const auto& p : pts) {
            const int f = static_cast<int>(std::lround(p.time * 60));
            EXPECT_EQ(p.scores[0], f);
            EXPECT_EQ(p.scores[1], 2 * f);
        }
    }
}

TEST(MatchHistoryTest, CloseAddsTheFinalTotalsOnce) {
    MatchHistory h;
    h.Reset();
    h.Sample(0, Scores(10, 10));
    h.Sample(0.1f, Scores(11, 9));  // not due yet
    ASSERT_EQ(h.points().size(), 1u);
    h.Close(0.1f, Scores(30, 0));
    ASSERT_EQ(h.points().size(), 2u);
    EXPECT_EQ(h.points().back().scores[0], 30);
    h.Close(0.1f, Scores(31, 0));  // the same moment: the last sample takes the totals
    ASSERT_EQ(h.points().size(), 2u);
    EXPECT_EQ(h.points().back().scores[0], 31);
    h.CountCapture(BuildingTeam::NONE);
    h.CountUnitSent(BuildingTeam::NONE);
    EXPECT_EQ(h.Captures(BuildingTeam::NONE), 0);
    EXPECT_EQ(h.UnitsSent(BuildingTeam::NONE), 0);
}

using MatchHistoryLevelTest = BattleFixture;

// A played level fills the history: units sent by each team, the captures that decided it, and a last
// sample that holds the totals after the winning capture.
TEST_F(MatchHistoryLevelTest, ALevelRecordsItsMatch) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 30);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 10);
    Play();
    ASSERT_EQ(level()->history.points().size(), 1u) << "a sample at play start";
    EXPECT_EQ(level()->history.points()[0].scores[0], 30);
    int totalAtEnd = -1;
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test",
                            [&](const LevelOutcome&) { totalAtEnd = blue->Score() + red->Score(); });
    blue->AttemptConnectTo(red);
    Run(20);
    ASSERT_TRUE(level()->GameFinished());
    ASSERT_TRUE(level()->Outcome().Won());
    const MatchHistory& h = level()->history;
    EXPECT_GT(h.UnitsSent(BuildingTeam::BLUE), 0);
    EXPECT_EQ(h.UnitsSent(BuildingTeam::RED), 0);
    EXPECT_EQ(h.Captures(BuildingTeam::BLUE), 1);
    EXPECT_EQ(h.points().back().scores[1], 0) << "red has nothing left at the end";
    EXPECT_EQ(h.points().back().scores[0], totalAtEnd);
    const size_t n = h.points().size();
    const float end = level()->PlayClock();
    Run(2);
    EXPECT_EQ(h.points().size(), n) << "no samples after the end";
    EXPECT_FLOAT_EQ(level()->PlayClock(), end);
}

}  // namespace
}  // namespace lf
