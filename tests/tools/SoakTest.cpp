// The soak's invariant checks catch each kind of broken board (a real session's state, then one fault
// put in at a time), and a match's plan depends on the run's seed and its index only.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Soak.h"
#include "app/sim/SimRun.h"

namespace lf {
namespace {

const std::string kFixtures = std::string(LF_TEST_FIXTURES);

// The state of the duel fixture (player, neutral, red) after two seconds of play with one link.
Json HealthyState() {
    std::ifstream in(kFixtures + "/levels/duel.json");
    std::ostringstream text;
    // Reads the whole file as text, since the session takes the level's text and a name rather
    // than a path.
    text << in.rdbuf();
    SimOptions opts;
    opts.seconds = 2;
    SimSession session;
    std::string error;
    // A function that returns a value cannot use ASSERT, so a failed start is recorded and the
    // function carries on.
    EXPECT_TRUE(session.Begin(opts, SimLevelSource{text.str(), "duel.json"}, &error)) << error;
    // Stepping by hand keeps the session open at the wanted moment: 120 steps for two seconds, or
    // 60 a second. The state is read before End().
    for (int i = 0; i < 120; ++i) session.Step();
    Json state = session.State();
    session.End();
    return state;
}

// A copy of the state with building i's member set to value.
Json WithBuilding(Json state, size_t i, const char* member, Json value) {
    Json buildings = state["buildings"];
    Json b = buildings[i];
    b.Set(member, std::move(value));
    Json list = Json::Array();
    // Rebuilds the list in its old order with the changed copy at place i. Both edits are made on
    // copies, so the caller's state stays as it was.
    for (size_t k = 0; k < buildings.size(); ++k) list.Push(k == i ? b : buildings[k]);
    state.Set("buildings", std::move(list));
    return state;
}

// Gives building i the team teams[i] and leaves scores and links alone. Buildings past the end of
// the list keep their team.
Json WithTeams(Json state, std::vector<int> teams) {
    for (size_t i = 0; i < teams.size(); ++i) state = WithBuilding(state, i, "team", Json(teams[i]));
    return state;
}

TEST(SoakCheck, EveryKindOfBrokenBoardIsCaught) {
    const Json healthy = HealthyState();
    SoakBoard board;
    board.levelBuildings = 3;
    // The starting state has to be without problems, or a case below could pass on a problem that
    // was there before its own fault.
    ASSERT_TRUE(SoakCheckState(healthy, board).empty());
    ASSERT_EQ(healthy["buildings"].size(), 3u);
    ASSERT_EQ(healthy["buildings"][0]["team"].AsInt(), 1);

    // The breakIt function receives its own copy of the healthy state. The mode matters for the
    // rules on winning, and only the last case changes it.
    struct Case {
        const char* name;
        std::function<Json(Json)> breakIt;
        const char* problem;
        EGameMode mode = EGameMode::CAMPAIGN;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Where a score breaks a limit, exactScore and score are changed together, so the two still
    // agree and the limit is what fails. Links hold building ids, not indexes: the first building
    // has id 1, so [1] links it to itself.
    const std::vector<Case> cases = {
        {"a score that is not a number", [&](Json s) { return WithBuilding(s, 0, "exactScore", Json(nan)); },
         "buildings[0].exactScore is not finite"},
        {"a team out of range", [](Json s) { return WithBuilding(s, 1, "team", Json(7)); }, "team 7 is out of range"},
        {"a type out of range", [](Json s) { return WithBuilding(s, 1, "type", Json(-1)); }, "type -1 is out of range"},
        {"a score over the maximum",
         [](Json s) { return WithBuilding(WithBuilding(s, 2, "exactScore", Json(70.0)), 2, "score", Json(70)); },
         "score 70 is above its maximum 65"},
        {"a negative score",
         [](Json s) { return WithBuilding(WithBuilding(s, 2, "exactScore", Json(-2.0)), 2, "score", Json(-2)); },
         "is below zero"},
        {"a shown score that does not follow", [](Json s) { return WithBuilding(s, 2, "score", Json(64)); },
         "does not follow the score"},
        {"a link to nowhere", [](Json s) { return WithBuilding(s, 0, "links", *Json::Parse("[42]")); },
         "a link to unknown building 42"},
        {"a link to itself", [](Json s) { return WithBuilding(s, 0, "links", *Json::Parse("[1]")); }, "a link to itself"},
        {"four links", [](Json s) { return WithBuilding(s, 0, "links", *Json::Parse("[2, 3, 2, 3]")); }, "4 links"},
        {"units that do not add up",
         [](Json s) {
             // The teams add up to 1 + 1 + 0 + 0 = 2, against 5 alive.
             s.Set("units", *Json::Parse(R"({"alive": 5, "byTeam": {"1": 1, "2": 1, "3": 0, "4": 0}})"));
             return s;
         },
         "5 units alive, but the teams hold 2"},
        {"units of nobody",
         [](Json s) {
             // The totals agree here, 1 alive and 1 counted, so the only fault is that the unit
             // belongs to team 0.
             s.Set("units", *Json::Parse(R"({"alive": 1, "byTeam": {"0": 1, "1": 0}})"));
             return s;
         },
         "units of team 0"},
        {"a building too many",
         [](Json s) {
             Json list = s["buildings"];
             // Adds two buildings, making 5. A single extra one can be legal, as the golden tower
             // further down shows.
             list.Push(list[1]).Push(list[1]);
             s.Set("buildings", list);
             return s;
         },
         "5 buildings for a level of 3"},
        {"won with an enemy left",
         [](Json s) {
             s.Set("result", "won");
             return s;
         },
         "won with 1 of 3 buildings"},
        {"lost while owning a building",
         [](Json s) {
             s.Set("result", "lost");
             return s;
         },
         "lost while owning 1 buildings"},
        {"no result for a board the player owns", [](Json s) { return WithTeams(s, {1, 1, 1}); },
         "still playing with 3 of 3 buildings"},
        {"no result for a board the player lost", [](Json s) { return WithTeams(s, {2, 0, 2}); },
         "still playing with 0 of 3 buildings"},
        {"battle mode: no result once no enemy is left", [](Json s) { return WithTeams(s, {1, 0, 1}); },
         "still playing with 2 of 3 buildings and 0 enemy", EGameMode::BATTLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoakBoard b = board;
        // The mode decides what ends a match. Teams {1, 0, 1} leave a neutral building but no
        // enemy, which in battle mode has to count as over.
        b.mode = c.mode;
        const std::vector<std::string> problems = SoakCheckState(c.breakIt(healthy), b);
        // Ends the test when nothing was found, because the message below reads the first problem.
        ASSERT_FALSE(problems.empty());
        bool found = false;
        // One fault may lead to several problems, so the expected text may be in any of them.
        for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << problems.front();
    }
    // Not faults: a neutral building left in battle mode after a win, a golden tower on top, and a board
    // that moved on after the end (a unit still walking recaptured a building: not judged any more).
    Json movedOn = healthy;
    // The same board is a fault in the cases above, won with 1 of 3 buildings. Here judgeResult is
    // false, so the result is not held against the owners.
    movedOn.Set("result", "won");
    SoakBoard afterEnd = board;
    afterEnd.judgeResult = false;
    EXPECT_TRUE(SoakCheckState(movedOn, afterEnd).empty());
    Json battleWin = WithTeams(healthy, {1, 0, 1});
    battleWin.Set("result", "won");
    SoakBoard battle = board;
    battle.mode = EGameMode::BATTLE;
    EXPECT_TRUE(SoakCheckState(battleWin, battle).empty());
    Json golden = healthy;
    Json list = golden["buildings"];
    list.Push(*Json::Parse(R"({"id": 999, "team": 1, "type": 4, "score": 50, "exactScore": 50.0, "maxScore": 50,
                               "links": [3]})"));
    // The board's levelBuildings stays at 3 although the list now has 4 entries: the extra tower,
    // with id 999 and type 4, must be accepted.
    golden.Set("buildings", list);
    EXPECT_TRUE(SoakCheckState(golden, board).empty());
}

TEST(SoakPlan, AMatchDependsOnTheSeedAndItsIndexOnly) {
    const std::vector<std::string> levels = {"a.json", "b.json", "c.json", "d.json"};
    SoakOptions one;
    one.seed = 5;
    SoakOptions other = one;
    // The number of matches and of jobs must not leak into the plan, or one match could not be
    // repeated by itself from its seed and index.
    other.matches = 9999;
    other.jobs = 7;
    // Compares the planned fields one by one; a new field of SoakMatch has to be added here to be
    // covered.
    auto same = [](const SoakMatch& a, const SoakMatch& b) {
        return a.level == b.level && a.mode == b.mode && a.levelNumber == b.levelNumber && a.seed == b.seed &&
               a.player == b.player && a.tuningName == b.tuningName && a.seconds == b.seconds;
    };
    int differ = 0;
    for (int i = 0; i < 50; ++i) {
        const SoakMatch a = SoakPlan(one, levels, i);
        EXPECT_TRUE(same(a, SoakPlan(other, levels, i))) << i;
        EXPECT_GE(a.seconds, 10);
        EXPECT_LE(a.seconds, one.maxSeconds);
        // Neighbouring matches may come out alike by chance, so at least 46 of the 50 pairs have
        // to differ rather than all.
        if (!same(a, SoakPlan(one, levels, i + 1))) ++differ;
    }
    EXPECT_GT(differ, 45);
    SoakOptions reseeded = one;
    reseeded.seed = 6;
    int changed = 0;
    // Takes the same index under seeds 5 and 6; each true adds 1 to the count.
    for (int i = 0; i < 50; ++i) changed += !same(SoakPlan(one, levels, i), SoakPlan(reseeded, levels, i));
    EXPECT_GT(changed, 45);
}

}  // namespace
}  // namespace lf
