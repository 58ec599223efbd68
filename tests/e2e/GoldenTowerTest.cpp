// The golden tower and coins through the real simulator: where the loader puts the tower (or that it
// puts none), a boost started by a link with its clock in the state and its start and end in the
// events, and a neutral building's coin collected by the player's capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/E2eSupport.h"
#include "platform/Json.h"

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

// Every test starts the simulator as a separate process on level and tuning fixtures and judges it
// by its exit code, state document and events. GoldenTowerSim::Sim builds the command line, runs
// it and loads the output files into a SimOutput, whose lookups hand out pointers into its own
// JSON. The state shows only the moment the run stopped, so a test that follows something over
// time runs the same inputs twice with different --seconds and compares the two.
const std::string kSpecial = std::string(LF_TEST_FIXTURES) + "/towers/";

// The defaults describe a run that gave nothing: -1 is also what RunCommand returns for a program
// that died, and `state` stays unset when no state text could be read.
struct SimOutput {
    int code = -1;
    std::string err;
    std::optional<Json> state;
    std::vector<Json> events;

    // Searches the state by id. nullptr means either no state or no such building, so a test
    // expecting a building to be missing must first assert that the state is there. The pointer
    // leads into `state` and is good only while this SimOutput lives.
    const Json* Building(int id) const {
        if (!state) return nullptr;
        for (const Json& b : (*state)["buildings"].Items())
            if (b["id"].AsInt() == id) return &b;
        return nullptr;
    }
    // Keeps the order of the events file. The pointers lead into `events`, so they outlive the
    // returned vector but not the SimOutput.
    std::vector<const Json*> Events(const std::string& name) const {
        std::vector<const Json*> out;
        for (const Json& e : events)
            if (e["event"].AsString() == name) out.push_back(&e);
        return out;
    }
};

class GoldenTowerSim : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests running at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("lf_golden_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the simulator on a fixture of the towers folder; `args` adds flags (fixture names in them are
    // written as they are and resolved here).
    SimOutput Sim(const std::string& level, const std::string& args, const std::string& tag) {
        SimOutput r;
        // The tag separates the runs of one test; two runs with the same tag would write the same
        // files.
        const fs::path state = dir_ / (tag + ".state.json");
        const fs::path events = dir_ / (tag + ".events.jsonl");
        const fs::path err = dir_ / (tag + ".stderr");
        // `args` goes in unquoted so that it can hold several flags, which is why paths inside it
        // need their own quotes, as Fixture adds. Only stderr is kept, for the failure messages.
        const std::string cmd = "'" + kSim + "' --level '" + kSpecial + level + "' --no-bots " + args +
                                " --state-out '" + state.string() + "' --events-out '" + events.string() +
                                "' 2> '" + err.string() + "' > /dev/null";
        r.code = RunCommand(cmd);
        r.err = ReadFile(err);
        const std::string text = ReadFile(state);
        if (!text.empty()) r.state = Json::Parse(text, "state");
        // A missing events file gives an empty list, not an error, so a check that an event did
        // not happen means something only next to one that finds another event.
        r.events = ReadJsonLines(events);
        return r;
    }
    static std::string Fixture(const std::string& name) { return "'" + kSpecial + name + "'"; }

    fs::path dir_;
};

// `name` only labels failures, and `x`, `z` are read only when `placed` is true.
struct PlacementCase {
    const char* name;
    const char* level;
    const char* tuning;
    int levelNumber;
    bool placed;
    float x, z;
};

TEST_F(GoldenTowerSim, TowerTakesTheFirstFreeReachingCandidateOrNone) {
    // The last two rows share level and tuning and differ only in the level number, 7 against 8,
    // so the number alone decides between no tower and a tower at (-5, -9).
    const std::vector<PlacementCase> cases = {
        {"first candidate free", "golden_open.json", "golden_tuning.json", 10, true, -5, -9},
        // (-5, -9) and (-2.5, -9) lie within 5 of a building; (0, -9) is free but walled in on all sides.
        {"near and walled-in spots skipped", "golden_walled.json", "golden_tuning.json", 10, true, 2.5f, -9},
        {"every candidate within 5 of a building", "golden_crowded.json", "golden_tuning.json", 10, false, 0,
         0},
        {"excluded level", "golden_open.json", "golden_excluded_tuning.json", 7, false, 0, 0},
        {"level not excluded", "golden_open.json", "golden_excluded_tuning.json", 8, true, -5, -9},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const PlacementCase& c = cases[i];
        SimOutput r = Sim(c.level,
                          "--seconds 0.5 --tuning " + Fixture(c.tuning) + " --level-number " +
                              std::to_string(c.levelNumber),
                          "case" + std::to_string(i));
        // A failed ASSERT leaves the whole test, so later rows do not run; the EXPECTs below let
        // the loop go on.
        ASSERT_EQ(r.code, 0) << c.name << "\n" << r.err;
        ASSERT_TRUE(r.state) << c.name;
        int golden = 0;
        // Each comparison adds 0 or 1. Counting by type as well as looking up id 999 also catches
        // a golden tower placed under another id.
        for (const Json& b : (*r.state)["buildings"].Items()) golden += b["type"].AsInt() == 4;
        const Json* tower = r.Building(999);
        if (!c.placed) {
            EXPECT_EQ(tower, nullptr) << c.name;
            EXPECT_EQ(golden, 0) << c.name;
            continue;
        }
        ASSERT_NE(tower, nullptr) << c.name;
        EXPECT_EQ(golden, 1) << c.name;
        EXPECT_EQ((*tower)["type"].AsInt(), 4) << c.name;
        EXPECT_EQ((*tower)["team"].AsInt(), 1) << c.name;
        EXPECT_EQ((*tower)["score"].AsInt(), 50) << c.name;
        // Elements 0 and 2 of the position are compared with the row's x and z; element 1 is not
        // checked.
        EXPECT_NEAR((*tower)["position"][0].AsFloat(), c.x, 1e-4) << c.name;
        EXPECT_NEAR((*tower)["position"][2].AsFloat(), c.z, 1e-4) << c.name;
        EXPECT_NEAR((*tower)["goldenBoost"].AsFloat(), 0, 1e-6) << c.name;
    }
}

// Both runs use the same script, stopped on either side of the boost's end: it starts at 0.5 s and
// lasts 5 s, so 3 s falls inside it and 7 s after it.
TEST_F(GoldenTowerSim, LinkStartsABoostThatEndsByDroppingTheTowersLink) {
    // The player links building 1 to the tower at 0.5 s: the link is made from the tower.
    const std::string args = "--tuning " + Fixture("golden_tuning.json") + " --level-number 10 --actions " +
                             Fixture("golden_link.json");
    SimOutput during = Sim("golden_open.json", "--seconds 3 " + args, "during");
    ASSERT_EQ(during.code, 0) << during.err;
    const Json* tower = during.Building(999);
    ASSERT_NE(tower, nullptr);
    EXPECT_NEAR((*tower)["goldenBoost"].AsFloat(), 2.5, 0.05);  // 5 s from 0.5 s, read at 3 s
    ASSERT_EQ((*tower)["links"].size(), 1u);
    EXPECT_EQ((*tower)["links"][0].AsInt(), 1);
    EXPECT_EQ((*during.Building(1))["links"].size(), 0u);
    ASSERT_EQ(during.Events("goldenBoostStarted").size(), 1u);
    // Indexing the temporary vector is fine here: its element points into `during`, not into the
    // vector.
    EXPECT_NEAR((*during.Events("goldenBoostStarted")[0])["t"].AsFloat(), 0.5, 0.02);
    EXPECT_TRUE(during.Events("goldenBoostEnded").empty());

    SimOutput after = Sim("golden_open.json", "--seconds 7 " + args, "after");
    ASSERT_EQ(after.code, 0) << after.err;
    // From here `tower` points into the second run's state, no longer into `during`.
    tower = after.Building(999);
    ASSERT_NE(tower, nullptr);
    EXPECT_NEAR((*tower)["goldenBoost"].AsFloat(), 0, 1e-6);
    EXPECT_EQ((*tower)["links"].size(), 0u);
    auto ended = after.Events("goldenBoostEnded");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NEAR((*ended[0])["t"].AsFloat(), 5.5, 0.05);
    // Other links may be dropped in the same run, so one event with this exact direction, from the
    // tower to building 1, is enough.
    bool unlinked = false;
    for (const Json* e : after.Events("unlinked"))
        unlinked |= (*e)["from"].AsInt() == 999 && (*e)["to"].AsInt() == 1;
    EXPECT_TRUE(unlinked);
}

TEST_F(GoldenTowerSim, PlayersCaptureCollectsTheNeutralBuildingsCoin) {
    const std::string args = "--tuning " + Fixture("coins_tuning.json") + " --actions " +
                             Fixture("coin_capture.json") + " --continue-after-end";
    SimOutput before = Sim("golden_open.json", "--seconds 0.5 " + args, "before");
    ASSERT_EQ(before.code, 0) << before.err;
    EXPECT_TRUE((*before.Building(3))["hasCoin"].AsBool());  // the neutral one
    EXPECT_FALSE((*before.Building(1))["hasCoin"].AsBool());
    EXPECT_FALSE((*before.Building(2))["hasCoin"].AsBool());

    SimOutput r = Sim("golden_open.json", "--seconds 20 " + args, "after");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json* neutral = r.Building(3);
    ASSERT_NE(neutral, nullptr);
    // This must hold before the coin checks: a missing coin proves a collection only if the player
    // really took the building.
    ASSERT_EQ((*neutral)["team"].AsInt(), 1) << r.err;
    EXPECT_FALSE((*neutral)["hasCoin"].AsBool());
    int fromBuilding = 0;
    // Events whose `building` is null are passed over before the id is read. The total must be
    // exactly 1, so a coin collected twice fails too.
    for (const Json* e : r.Events("coinCollected"))
        fromBuilding += !(*e)["building"].IsNull() && (*e)["building"].AsInt() == 3;
    EXPECT_EQ(fromBuilding, 1);
}

}  // namespace
}  // namespace lf
