// End-to-end runs of the simulator with power-ups, hazards, fast forward and airships: the power action,
// the bar's buttons by id, their events and their part of the state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/E2eSupport.h"
#include "platform/Json.h"

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

const std::string kFixtures = std::string(LF_TEST_FIXTURES);

struct SimOutput {
    int code = -1;
    std::string err;
    Json state;
    std::vector<Json> events;

    std::vector<Json> Named(const std::string& name) const {
        std::vector<Json> out;
        for (const Json& e : events)
            if (e["event"].AsString() == name) out.push_back(e);
        return out;
    }
    Json BuildingState(int id) const {
        for (const Json& b : state["buildings"].Items())
            if (b["id"].AsInt() == id) return b;
        return Json();
    }
    Json PowerState(const std::string& type) const {
        for (const Json& p : state["powerUps"].Items())
            if (p["type"].AsString() == type) return p;
        return Json();
    }
};

class PowerUpSim : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_power_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    SimOutput Sim(const std::string& args, const std::string& tag = "run") {
        SimOutput r;
        const fs::path state = dir_ / (tag + ".state.json");
        const fs::path events = dir_ / (tag + ".events.jsonl");
        const fs::path err = dir_ / (tag + ".stderr");
        const std::string cmd = "'" + kSim + "' " + args + " --state-out '" + state.string() +
                                "' --events-out '" + events.string() + "' 2> '" + err.string() +
                                "' > /dev/null";
        r.code = RunCommand(cmd);
        r.err = ReadFile(err);
        if (auto j = Json::Parse(ReadFile(state), "state")) r.state = *j;
        r.events = ReadJsonLines(events);
        return r;
    }
    static std::string Level(const std::string& name) {
        return "--level '" + kFixtures + "/levels/" + name + "'";
    }
    static std::string File(const std::string& name) { return "'" + kFixtures + "/sim/" + name + "'"; }
    static std::vector<int> Ints(const Json& list) {
        std::vector<int> out;
        for (const Json& v : list.Items()) out.push_back(static_cast<int>(v.AsInt()));
        return out;
    }

    fs::path dir_;
};

TEST_F(PowerUpSim, TappedMeteorStrikesExactlyTheEligibleBuildings) {
    // Level 3: the first past the tutorial levels, which show no power bar.
    const SimOutput r =
        Sim(Level("power_targets.json") + " --no-bots --seconds 5 --level-number 3 --actions " +
            File("power_meteor_tap.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    // Before the bar has faded in its buttons take no touch.
    const auto refusedTaps = r.Named("tapRefused");
    ASSERT_EQ(refusedTaps.size(), 1u);
    EXPECT_EQ(refusedTaps[0]["why"].AsString(), "not interactable");

    const auto used = r.Named("powerUsed");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0]["type"].AsString(), "METEOR");
    EXPECT_EQ(Ints(used[0]["buildings"]),
              (std::vector<int>{2, 4}));  // not the empty one, nor neutral, nor mine
    const auto effects = r.Named("powerEffect");
    ASSERT_EQ(effects.size(), 2u);
    for (const Json& e : effects) {
        const int id = static_cast<int>(e["building"].AsInt());
        // Building 4 (7 at the start, a little more by now) loses what it has and turns neutral.
        if (id == 2)
            EXPECT_EQ(e["amount"].AsInt(), 10);
        else
            EXPECT_LT(e["amount"].AsInt(), 10);
        EXPECT_EQ(e["neutralized"].AsBool(), id == 4);
    }
    ASSERT_EQ(r.Named("neutralized").size(), 1u);
    EXPECT_LT(r.BuildingState(2)["score"].AsInt(), 25);  // it grew a little after losing 10
    EXPECT_EQ(r.BuildingState(2)["team"].AsInt(), 2);
    EXPECT_EQ(r.BuildingState(4)["team"].AsInt(), 0);
    EXPECT_EQ(r.BuildingState(4)["score"].AsInt(), 0);
    EXPECT_EQ(r.BuildingState(3)["team"].AsInt(), 3);

    // The drop at 3 s: taps are this tuning's way, so it is refused.
    const auto refused = r.Named("powerRefused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["why"].AsString(), "drag is off");

    const Json meteor = r.PowerState("METEOR");
    EXPECT_TRUE(meteor["unlocked"].AsBool());
    EXPECT_FALSE(meteor["ready"].AsBool());
    EXPECT_EQ(meteor["uses"].AsInt(), 1);
    // Used on the frame after the tap (2.03 s), read at 5 s: two whole seconds gone.
    EXPECT_EQ(meteor["secondsLeft"].AsInt(), 298);
    EXPECT_TRUE(r.PowerState("FREEZE")["unlocked"].AsBool());
    EXPECT_FALSE(r.PowerState("SHIELD")["unlocked"].AsBool());
    const auto scheduled = r.Named("notificationScheduled");
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0]["delay"].AsInt(), 300);
    EXPECT_EQ(r.state["gameSpeed"].AsFloat(), 1.0);
}

TEST_F(PowerUpSim, DraggedOntoOneBuildingWhenTheTuningTakesDrags) {
    const SimOutput r =
        Sim(Level("power_targets.json") + " --no-bots --seconds 4 --level-number 2 --tuning " +
            File("tuning_power_drag.json") + " --actions " + File("power_drop.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    const auto used = r.Named("powerUsed");
    ASSERT_EQ(used.size(), 2u);
    EXPECT_TRUE(used[0]["drag"].AsBool());
    EXPECT_EQ(Ints(used[0]["buildings"]), std::vector<int>{2});
    EXPECT_EQ(used[1]["type"].AsString(), "GROW");
    EXPECT_EQ(Ints(used[1]["buildings"]), std::vector<int>{1});
    std::vector<std::string> why;
    for (const Json& e : r.Named("powerRefused")) why.push_back(e["why"].AsString());
    // A tap is off, and the meteor may not fall on the player's own building.
    EXPECT_EQ(why, (std::vector<std::string>{"tap is off", "not eligible"}));
    EXPECT_LT(r.BuildingState(2)["score"].AsInt(), 25);
    EXPECT_GE(r.BuildingState(1)["score"].AsInt(), 40);
}

TEST_F(PowerUpSim, ABadPowerActionIsRefusedWithItsPlace) {
    const SimOutput r = Sim(Level("power_targets.json") + " --actions " + File("power_bad_type.json"));
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("action 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"type\""), std::string::npos) << r.err;
}

TEST_F(PowerUpSim, PowerRunsRepeatByteForByte) {
    const std::string args = Level("power_targets.json") + " --seconds 6 --level-number 4 --actions " +
                             File("power_meteor_tap.json");
    const SimOutput a = Sim(args, "a");
    const SimOutput b = Sim(args, "b");
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(ReadFile(dir_ / "a.events.jsonl"), ReadFile(dir_ / "b.events.jsonl"));
    EXPECT_EQ(ReadFile(dir_ / "a.state.json"), ReadFile(dir_ / "b.state.json"));
}

// The meteor shower of the tuning: its warning 7 s before the strike, the strike 20 s of game time after
// play starts, its hits 1 to 4 s later; under fast forward (a tap on the button) all five times sooner.
TEST_F(PowerUpSim, HazardClocksFollowTheTuningAndTheGameSpeed) {
    struct Case {
        const char* name;
        std::string actions;
        double speed;
    };
    const Case cases[] = {{"normal speed", "", 1},
                          {"fast forward", " --actions " + File("fast_forward_tap.json"), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SimOutput r =
            Sim(Level("hazard_small.json") + " --no-bots --level-number 6 --seconds 25 --tuning " +
                File("tuning_hazard_meteor.json") + c.actions);
        ASSERT_EQ(r.code, 0) << r.err;
        // Play starts on the second frame; fast forward from the frame after the tap at 0.1 s.
        const double from = c.speed == 1 ? 1.0 / 30 : 0.1 + 1.0 / 30;
        const auto warnings = r.Named("hazardWarning");
        const auto strikes = r.Named("hazardStrike");
        ASSERT_GE(warnings.size(), 1u);
        ASSERT_GE(strikes.size(), 1u);
        EXPECT_EQ(warnings[0]["kind"].AsString(), "METEOR_SHOWER");
        EXPECT_NEAR(warnings[0]["t"].AsFloat(), from + 13.0 / c.speed, 0.05);
        EXPECT_NEAR(strikes[0]["t"].AsFloat(), from + 20.0 / c.speed, 0.05);
        const double strikeAt = strikes[0]["t"].AsFloat();
        const double length = 3.0 / c.speed;
        const auto hits = r.Named("hazardHit");
        ASSERT_FALSE(hits.empty());
        for (const Json& h : hits) {
            if (h["t"].AsFloat() > strikeAt + 1 + length + 0.5) break;  // the next shower
            EXPECT_GE(h["t"].AsFloat(), strikeAt + 1.0);
            EXPECT_EQ(h["amount"].AsInt(), 10);
        }
        EXPECT_EQ(r.state["gameSpeed"].AsFloat(), c.speed);
        EXPECT_EQ(r.state["hazard"]["kind"].AsString(), "METEOR_SHOWER");
    }
}

TEST_F(PowerUpSim, AMeteorThatTakesThePlayersLastBuildingIsADefeat) {
    const SimOutput r =
        Sim(Level("hazard_small.json") + " --no-bots --level-number 6 --seconds 90 --tuning " +
            File("tuning_hazard_fast.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.state["result"].AsString(), "lost");
    const auto neutralized = r.Named("neutralized");
    ASSERT_EQ(neutralized.size(), 1u);
    EXPECT_EQ(neutralized[0]["building"].AsInt(), 1);
    EXPECT_EQ(neutralized[0]["oldTeam"].AsInt(), 1);
    ASSERT_EQ(r.Named("levelFailed").size(), 1u);
    EXPECT_EQ(r.Named("levelFailed")[0]["t"].AsFloat(), neutralized[0]["t"].AsFloat());
    EXPECT_EQ(r.BuildingState(1)["team"].AsInt(), 0);
    EXPECT_EQ(r.state["gameSpeed"].AsFloat(), 1.0);
}

// An airship comes once the player has left the screen alone (the level counts idle time from 3 s after
// the finger was lifted, and the first airship wants more than 2 s of it); its button is there only
// while it flies.
TEST_F(PowerUpSim, AnAirshipIsTappedByItsButtonWhileItFlies) {
    const SimOutput r =
        Sim(Level("power_targets.json") + " --no-bots --level-number 5 --seconds 12 --tuning " +
            File("tuning_airship_coins.json") + " --actions " + File("airship_tap.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    const auto refused = r.Named("tapRefused");
    ASSERT_EQ(refused.size(), 1u);  // at 4 s: none flies yet
    EXPECT_EQ(refused[0]["why"].AsString(), "not shown");
    const auto spawned = r.Named("airshipSpawned");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_GT(spawned[0]["t"].AsFloat(), 5.6);
    EXPECT_LT(spawned[0]["t"].AsFloat(), 8.0);
    const auto collected = r.Named("airshipCollected");
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0]["reward"].AsString(), "COINS");
    EXPECT_EQ(collected[0]["collected"].AsInt(), 1);
}

}  // namespace
}  // namespace lf
