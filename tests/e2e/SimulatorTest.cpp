// End-to-end runs of the real simulator binary on fixture levels: exit codes, scripted captures seen in
// the events and the final state, input gestures, and byte-identical repeats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

// Runs the simulator binary as a child process on small fixture levels and judges it by its exit
// code, standard error, event stream and final state. Sim() builds the command line, runs it,
// reads the output files back and parses them into one SimRunOutput, and the tests then query that
// through Building() and Events(). Those two return pointers into the output they are given, so it
// must stay alive while they are used. Files go to a folder of the test's own, and the tag passed
// to Sim() keeps several runs in one test apart.
const std::string kFixtures = std::string(LF_TEST_FIXTURES);

// Keeps the raw text beside its parsed form: the text serves failure messages and the byte
// comparison, the JSON serves lookups.
struct SimRunOutput {
    int code = -1;
    std::string state;
    std::string events;
    std::string err;
    // Empty when no state text was read or it did not parse, so check it, or an exit code of 0,
    // before dereferencing.
    std::optional<Json> stateJson;
    std::vector<Json> eventList;
};

class Simulator : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together make the folder unique, so tests run in
        // parallel processes do not write over each other's files.
        dir_ = fs::temp_directory_path() / ("lf_sim_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the simulator with these arguments (state and events go to files in the test folder).
    SimRunOutput Sim(const std::string& args, const std::string& tag = "run") {
        SimRunOutput r;
        // Nothing deletes these files before a run. Two runs in one test therefore need different
        // tags, or a run that writes no state could be read with the earlier run's.
        const fs::path state = dir_ / (tag + ".state.json");
        const fs::path events = dir_ / (tag + ".events.jsonl");
        const fs::path err = dir_ / (tag + ".stderr");
        // The paths are in single quotes so that the shell keeps any spaces in them. The caller's
        // args are spliced in as they are, which is why Level() and SimFile() quote their own
        // paths. Standard output is dropped, while standard error is kept for the message checks.
        const std::string cmd = "'" + kSim + "' " + args + " --state-out '" + state.string() +
                                "' --events-out '" + events.string() + "' 2> '" + err.string() +
                                "' > /dev/null";
        r.code = RunCommand(cmd);
        r.state = ReadFile(state);
        r.events = ReadFile(events);
        r.err = ReadFile(err);
        if (!r.state.empty()) r.stateJson = Json::Parse(r.state, "state");
        std::istringstream lines(r.events);
        // A line that does not parse is left out of eventList without failing the run; r.events
        // still holds it as text.
        for (std::string line; std::getline(lines, line);)
            if (auto j = Json::Parse(line, "events")) r.eventList.push_back(*j);
        return r;
    }
    // Gives the whole --level option, while SimFile() gives just a quoted path, because that one
    // follows either --actions or --tuning.
    static std::string Level(const std::string& name) {
        return "--level '" + kFixtures + "/levels/" + name + "'";
    }
    static std::string SimFile(const std::string& name) { return "'" + kFixtures + "/sim/" + name + "'"; }

    // Null when the run left no parsed state or no building has this id. The pointer leads into r,
    // so do not pass a temporary.
    static const Json* Building(const SimRunOutput& r, int id) {
        if (!r.stateJson) return nullptr;
        for (const Json& b : (*r.stateJson)["buildings"].Items())
            if (b["id"].AsInt() == id) return &b;
        return nullptr;
    }
    // Keeps the order of the stream, so element 0 is the earliest event of that name.
    static std::vector<const Json*> Events(const SimRunOutput& r, const std::string& name) {
        std::vector<const Json*> out;
        for (const Json& e : r.eventList)
            if (e["event"].AsString() == name) out.push_back(&e);
        return out;
    }

    fs::path dir_;
};

struct ExitCase {
    const char* name;
    std::string args;
    int code;
    const char* message;  // part of standard error, empty when not checked
};

// The table expects 2 for a command line that is wrong in itself, such as an absent --level or a
// zero --dt, and 3 when the options are fine but a file they name is missing, malformed or refers
// to something unknown.
TEST_F(Simulator, ExitCodes) {
    const std::vector<ExitCase> cases = {
        {"finished run", Level("duel.json") + " --seconds 1", 0, ""},
        {"no level", "--seconds 1", 2, "--level"},
        {"unknown flag", Level("duel.json") + " --warp 9", 2, "--warp"},
        {"bad number", Level("duel.json") + " --seconds soon", 2, "--seconds"},
        {"bad mode", Level("duel.json") + " --mode arcade", 2, "arcade"},
        {"zero step", Level("duel.json") + " --dt 0", 2, "--dt"},
        {"missing level", Level("nowhere.json"), 3, "nowhere.json"},
        {"bad building type", Level("broken/bad_type.json"), 3, "buildings[0].type is 7"},
        {"short positions", Level("broken/short_positions.json"), 3, "short_positions.json"},
        {"malformed level", Level("broken/malformed.json"), 3, "malformed.json:1:"},
        {"malformed tuning", Level("duel.json") + " --tuning " + SimFile("tuning_malformed.json"), 3,
         "tuning_malformed.json"},
        {"tuning not an object", Level("duel.json") + " --tuning " + SimFile("tuning_not_object.json"), 3,
         "tuning_not_object.json"},
        {"missing tuning", Level("duel.json") + " --tuning " + SimFile("none.json"), 3, "none.json"},
        {"unknown action", Level("duel.json") + " --actions " + SimFile("bad_op.json"), 3, "teleport"},
        {"actions not a list", Level("duel.json") + " --actions " + SimFile("not_array.json"), 3,
         "not_array.json"},
        {"action on unknown building", Level("duel.json") + " --actions " + SimFile("unknown_building.json"),
         3, "77"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const ExitCase& c = cases[i];
        // The index gives each case its own files, so a state written by one case cannot pass for
        // another's.
        SimRunOutput r = Sim(c.args, "case" + std::to_string(i));
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
        // Tests the first character: an empty message means standard error is not checked.
        if (*c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        }
        if (c.code == 0) {
            EXPECT_TRUE(r.stateJson) << c.name;
        }
    }
}

TEST_F(Simulator, ScriptedCaptureShowsInEventsAndState) {
    SimRunOutput r = Sim(Level("duel.json") + " --seconds 20 --actions " + SimFile("connect_capture.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(r.stateJson);
    auto linked = Events(r, "linked");
    // Just the first link is pinned down, since bots are on in this run and later links may
    // follow.
    ASSERT_FALSE(linked.empty());
    EXPECT_EQ((*linked[0])["from"].AsInt(), 1);
    EXPECT_EQ((*linked[0])["to"].AsInt(), 2);
    auto captured = Events(r, "captured");
    // Exactly one capture in 20 s: building 2 goes from team 0, neutral, to team 1, and building 1
    // is the source.
    ASSERT_EQ(captured.size(), 1u) << r.events;
    EXPECT_EQ((*captured[0])["building"].AsInt(), 2);
    EXPECT_EQ((*captured[0])["oldTeam"].AsInt(), 0);
    EXPECT_EQ((*captured[0])["newTeam"].AsInt(), 1);
    EXPECT_EQ((*captured[0])["from"].AsInt(), 1);
    // A capture drops the captured building's links, not the attacker's.
    const Json* b2 = Building(r, 2);
    ASSERT_TRUE(b2);
    EXPECT_EQ((*b2)["team"].AsInt(), 1);
    const Json* b1 = Building(r, 1);
    ASSERT_TRUE(b1);
    ASSERT_EQ((*b1)["links"].size(), 1u);
    EXPECT_EQ((*b1)["links"][0].AsInt(), 2);
    EXPECT_EQ((*r.stateJson)["result"].AsString(), "playing");  // RED still holds its building
    EXPECT_GE((*r.stateJson)["level"]["connections"].AsInt(), 1);
    // The tolerance of 0.05 s is three frames of 1/60 s, while the frame count below must match
    // exactly.
    EXPECT_NEAR((*r.stateJson)["time"].AsFloat(), 20.0, 0.05);
    EXPECT_EQ((*r.stateJson)["frames"].AsInt(), 1200);  // 20 s at the default 1/60 s step
}

TEST_F(Simulator, ModeDecidesWhetherNeutralBuildingsMustFallToo) {
    // With the faster finish switched off, taking the only enemy building wins a battle-mode level while
    // the campaign also wants the neutral one.
    const std::string common = Level("duel.json") + " --seconds 60 --tuning " +
                               SimFile("tuning_full_clear.json") + " --actions " + SimFile("attack_red.json");
    // Building 2 still being neutral at the end is what shows that the win did not need it.
    SimRunOutput battle = Sim(common + " --mode battle", "battle");
    ASSERT_EQ(battle.code, 0) << battle.err;
    EXPECT_EQ((*battle.stateJson)["result"].AsString(), "won");
    const Json* neutral = Building(battle, 2);
    ASSERT_TRUE(neutral);
    EXPECT_EQ((*neutral)["team"].AsInt(), 0);

    // The same inputs without --mode, so the default rules apply.
    SimRunOutput campaign = Sim(common, "campaign");
    ASSERT_EQ(campaign.code, 0) << campaign.err;
    EXPECT_EQ((*campaign.stateJson)["result"].AsString(), "playing");
    // Shows that the enemy building did fall here too. Without this check, "playing" could just
    // mean that the attack had not succeeded.
    EXPECT_EQ((*Building(campaign, 3))["team"].AsInt(), 1);
}

TEST_F(Simulator, DragAndPointerEventsThroughThePlayersInputMakeALink) {
    // Both scripts must end in the same single link from 1 to 2, whether given as a drag or as
    // separate pointer events. The script's name doubles as the tag.
    for (const char* actions : {"drag_capture.json", "pointer_events.json"}) {
        SimRunOutput r = Sim(Level("duel.json") + " --seconds 2 --actions " + SimFile(actions), actions);
        ASSERT_EQ(r.code, 0) << r.err;
        const Json* b1 = Building(r, 1);
        ASSERT_TRUE(b1);
        ASSERT_EQ((*b1)["links"].size(), 1u) << actions << "\n" << r.state;
        EXPECT_EQ((*b1)["links"][0].AsInt(), 2) << actions;
        EXPECT_EQ(Events(r, "linked").size(), 1u) << actions;
    }
}

TEST_F(Simulator, SwipeThroughThePlayersInputCutsTheLink) {
    SimRunOutput r = Sim(Level("duel.json") + " --seconds 2 --actions " + SimFile("swipe_cut.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    const Json* b1 = Building(r, 1);
    ASSERT_TRUE(b1);
    // An empty link list alone would also fit a link that was never made; the unlinked event from
    // 1 to 3 and the cut counter prove that one existed and was cut.
    EXPECT_EQ((*b1)["links"].size(), 0u) << r.state;
    auto unlinked = Events(r, "unlinked");
    ASSERT_EQ(unlinked.size(), 1u) << r.events;
    EXPECT_EQ((*unlinked[0])["from"].AsInt(), 1);
    EXPECT_EQ((*unlinked[0])["to"].AsInt(), 3);
    EXPECT_EQ((*r.stateJson)["level"]["cuts"].AsInt(), 1);
}

TEST_F(Simulator, VictoryEndsTheRun) {
    SimRunOutput r = Sim(Level("quick_win.json") + " --seconds 60 --actions " + SimFile("win_connect.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(r.stateJson);
    EXPECT_EQ((*r.stateJson)["result"].AsString(), "won");
    // Ending short of the 60 s limit shows that the win itself stopped the run.
    EXPECT_LT((*r.stateJson)["time"].AsFloat(), 60.0);
    EXPECT_EQ(Events(r, "levelComplete").size(), 1u);
    EXPECT_EQ((*r.stateJson)["levelDescription"]["playerCount"].AsInt(), 2);

    // With --continue-after-end the run goes on to the time limit.
    SimRunOutput on = Sim(Level("quick_win.json") + " --seconds 8 --continue-after-end --actions " +
                              SimFile("win_connect.json"),
                          "on");
    ASSERT_EQ(on.code, 0) << on.err;
    EXPECT_EQ((*on.stateJson)["result"].AsString(), "won");
    // Time reaches the full 8 s although the result is already "won", so the result must also
    // survive the frames after the end.
    EXPECT_NEAR((*on.stateJson)["time"].AsFloat(), 8.0, 0.05);
}

TEST_F(Simulator, DefeatIsAFinishedRunAndNoBotsMeansNoOpponentMoves) {
    SimRunOutput lost = Sim(Level("bots.json") + " --seconds 120", "lost");
    // A defeat exits with 0 like a victory; the outcome is told by the state and the levelFailed
    // event, not by the exit code.
    ASSERT_EQ(lost.code, 0) << lost.err;
    EXPECT_EQ((*lost.stateJson)["result"].AsString(), "lost");
    EXPECT_EQ(Events(lost, "levelFailed").size(), 1u);
    EXPECT_FALSE(Events(lost, "captured").empty());

    // No actions are given either, so with the bots off nobody moves, and the event list must be
    // completely empty.
    SimRunOutput idle = Sim(Level("bots.json") + " --seconds 30 --no-bots", "idle");
    ASSERT_EQ(idle.code, 0) << idle.err;
    EXPECT_EQ((*idle.stateJson)["result"].AsString(), "playing");
    EXPECT_TRUE(idle.eventList.empty()) << idle.events;
    EXPECT_EQ((*idle.stateJson)["level"]["connections"].AsInt(), 0);
}

TEST_F(Simulator, TuningChangesTheUnitsSent) {
    // Three units per growth tick, each worth a third: the capture takes the same score, more units.
    SimRunOutput one =
        Sim(Level("duel.json") + " --seconds 3 --actions " + SimFile("connect_capture.json"), "one");
    SimRunOutput three =
        Sim(Level("duel.json") + " --seconds 3 --actions " + SimFile("connect_capture.json") + " --tuning " +
                SimFile("tuning_multiplier.json"),
            "three");
    ASSERT_EQ(one.code, 0) << one.err;
    ASSERT_EQ(three.code, 0) << three.err;
    // Units are counted at the 3 s cut-off, while some are still alive on the field.
    const int aliveOne = static_cast<int>((*one.stateJson)["units"]["alive"].AsInt());
    const int aliveThree = static_cast<int>((*three.stateJson)["units"]["alive"].AsInt());
    // Rules out a comparison with zero, which a single unit in the other run would pass. The next
    // check asks for more units, not for exactly three times as many.
    EXPECT_GT(aliveOne, 0);
    EXPECT_GT(aliveThree, aliveOne);
}

TEST_F(Simulator, SameInputsGiveTheSameBytes) {
    // The seed is fixed, and the two runs differ only in the tag and so in their output paths. The
    // state and events must therefore contain no output path, clock time or other value that
    // changes between runs.
    const std::string args = Level("bots.json") + " --seconds 40 --seed 7";
    SimRunOutput a = Sim(args, "a");
    SimRunOutput b = Sim(args, "b");
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    // Two empty strings would compare equal, so make sure that there is something to compare.
    EXPECT_FALSE(a.state.empty());
    // Compares the raw text, not the parsed JSON, so key order and number formatting count as
    // well.
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.events, b.events);
}

}  // namespace
}  // namespace lf

namespace lf {
namespace {

// The freeze tool action drops the building's links and keeps it from linking again until thawed.
TEST_F(Simulator, FreezeActionDropsLinksAndBlocksNewOnes) {
    // Bots are off so that the exact link counts below come from the script alone.
    SimRunOutput r = Sim(Level("duel.json") + " --seconds 2 --no-bots --actions " + SimFile("freeze.json"));
    ASSERT_EQ(r.code, 0) << r.err;
    const Json* b1 = Building(r, 1);
    const Json* b3 = Building(r, 3);
    ASSERT_TRUE(b1 && b3);
    EXPECT_TRUE((*b1)["frozen"].AsBool()) << r.state;
    EXPECT_TRUE((*b3)["frozen"].AsBool());
    EXPECT_EQ((*b1)["links"].size(), 0u) << "a frozen building keeps no link and makes none";
    // One link made and one dropped: a second linked event would mean that a frozen building had
    // managed to link again.
    EXPECT_EQ(Events(r, "linked").size(), 1u);
    EXPECT_EQ(Events(r, "unlinked").size(), 1u);
}

}  // namespace
}  // namespace lf
