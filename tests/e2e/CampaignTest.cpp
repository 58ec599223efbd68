// Campaign runs of the real simulator binary: levels in catalogue order through the game flow, progress
// saved and carried on by the next run, identical repeats, bad input, and a run killed in the middle.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2eSupport.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"

extern char** environ;

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

// Temporary files of this process: the same tests of several builds may run at the same time.
fs::path TempRoot() {
    return fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()));
}

struct CampaignRun {
    int code = -1;
    Json state;
    std::string stateText;
    std::string events;
    std::string err;
};

class Campaign : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempRoot() / ("lf_campaign_" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        prefs_ = dir_ / "prefs";
    }
    void TearDown() override {
        PreferenceStore::OpenInMemory();
        fs::remove_all(dir_);
    }

    CampaignRun Run(const std::string& args, const std::string& tag = "run") {
        CampaignRun r;
        const fs::path state = dir_ / (tag + ".state.json"), events = dir_ / (tag + ".events.jsonl"),
                       err = dir_ / (tag + ".stderr");
        const std::string cmd = "'" + kSim + "' " + args + " --state-out '" + state.string() +
                                "' --events-out '" + events.string() + "' 2> '" + err.string() +
                                "' > /dev/null";
        r.code = RunCommand(cmd);
        r.stateText = ReadFile(state);
        r.events = ReadFile(events);
        r.err = ReadFile(err);
        JsonError parseError;  // a refused run writes no state
        if (auto j = Json::Parse(r.stateText, "state", &parseError)) r.state = *j;
        return r;
    }
    std::string Prefs() const { return "--prefs-dir '" + prefs_.string() + "'"; }

    static std::vector<int> LevelsPlayed(const CampaignRun& r) {
        std::vector<int> v;
        for (const Json& l : r.state["levels"].Items()) v.push_back(static_cast<int>(l["level"].AsInt()));
        return v;
    }

    fs::path dir_, prefs_;
};

// The document the shipped control catalogue plays at a level number (below its 14 entries).
std::string LevelFileName(int level) {
    if (level == 0) return "Level_0.json";
    char buf[32];
    std::snprintf(buf, sizeof buf, "campaign/c%03d.json", level);
    return buf;
}

// The level a campaign plays at each step follows from the results before it: a win moves on, a loss
// plays the same level again. Checked this way, the test does not depend on how well the autoplay plays.
void ExpectFlowFollowsResults(const Json& state, int firstLevel) {
    int expected = firstLevel;
    for (const Json& l : state["levels"].Items()) {
        const int level = static_cast<int>(l["level"].AsInt());
        EXPECT_EQ(level, expected) << l.Dump();
        // Level 0 is the built-in first level; then the control catalogue in order (one onboarding level).
        const std::string name = LevelFileName(level);
        EXPECT_EQ(l["name"].AsString(), name) << l.Dump();
        const std::string result = l["result"].AsString();
        EXPECT_TRUE(result == "won" || result == "lost") << l.Dump();
        if (result == "won") ++expected;
    }
    EXPECT_EQ(state["progress"]["LevelProgress"].AsInt(), expected);
    EXPECT_EQ(state["progress"]["HighestLevelProgress"].AsInt(), std::max(1, expected));
}

TEST_F(Campaign, PlaysLevelsInOrderAndSavesTheProgress) {
    CampaignRun r = Run("--campaign 3 --autoplay " + Prefs());
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.state["levels"].size(), 3u);
    ExpectFlowFollowsResults(r.state, 0);
    const Json& progress = r.state["progress"];
    EXPECT_GE(progress["LevelProgress"].AsInt(), 1) << "the autoplay wins the first level";
    EXPECT_EQ(progress["CurrentWinStreak"].AsInt(), 0)
        << "the streak starts at level 5 in the shipped tuning";
    EXPECT_NE(r.events.find("\"event\":\"levelResult\""), std::string::npos);

    PreferenceStore::Open(prefs_);
    EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), progress["LevelProgress"].AsInt());
    EXPECT_EQ(PreferenceStore::GetInt("HighestLevelProgress"), progress["HighestLevelProgress"].AsInt());
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), progress["Coins"].AsInt());
    PreferenceStore::OpenInMemory();

    // The next run carries on where this one stopped.
    CampaignRun next = Run("--campaign 2 --autoplay " + Prefs(), "next");
    ASSERT_EQ(next.code, 0) << next.err;
    ExpectFlowFollowsResults(next.state, static_cast<int>(progress["LevelProgress"].AsInt()));
    EXPECT_GE(next.state["progress"]["Coins"].AsInt(), progress["Coins"].AsInt());
}

TEST_F(Campaign, AFailedLevelIsPlayedAgain) {
    // No autoplay and no actions: the player does nothing and loses.
    CampaignRun r = Run("--campaign 2 --seconds 400 " + Prefs());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(LevelsPlayed(r), (std::vector<int>{0, 0}));
    for (const Json& l : r.state["levels"].Items()) EXPECT_EQ(l["result"].AsString(), "lost");
    EXPECT_EQ(r.state["progress"]["LevelProgress"].AsInt(), 0);
    EXPECT_EQ(r.state["progress"]["HighestLevelProgress"].AsInt(), 1);
}

// A retried level replays its first try exactly: the same seed from the level's start, and nothing of the
// game flow's own timing (which frame it pressed play in) leaking into what the level's routines see.
TEST_F(Campaign, ARetriedLevelReplaysItsFirstTry) {
    CampaignRun r = Run("--campaign 3 --seconds 400 " + Prefs());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto& levels = r.state["levels"].Items();
    ASSERT_EQ(levels.size(), 3u);
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i]["frames"].AsInt(), levels[0]["frames"].AsInt()) << "try " << i + 1;
        EXPECT_EQ(levels[i]["connections"].AsInt(), levels[0]["connections"].AsInt()) << "try " << i + 1;
    }
}

TEST_F(Campaign, ScriptedActionsAndTimeouts) {
    // Level 0's player building (id 1) takes the two neutral towers, then the run stops at the time limit.
    const fs::path actions = dir_ / "actions.json";
    std::ofstream(actions) << R"([{"t": 0.5, "op": "connect", "from": 1, "to": 2},
                                  {"t": 0.5, "op": "connect", "from": 9, "to": 1}])";
    CampaignRun r = Run("--campaign 1 --seconds 12 --actions '" + actions.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.state["levels"].size(), 1u);
    EXPECT_EQ(r.state["levels"][0]["result"].AsString(), "timeout");
    EXPECT_NE(r.events.find(R"("event":"linked","from":1,"to":2,"team":1)"), std::string::npos) << r.events;
    EXPECT_EQ(r.events.find(R"("event":"linked","from":9)"), std::string::npos)
        << "no building 9 in this level";
    EXPECT_NE(r.events.find(R"("event":"captured","building":2,"oldTeam":0,"newTeam":1)"), std::string::npos)
        << r.events;
}

TEST_F(Campaign, SameCampaignSameBytes) {
    CampaignRun a = Run("--campaign 3 --autoplay", "a");
    CampaignRun b = Run("--campaign 3 --autoplay", "b");
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.stateText, b.stateText);
    EXPECT_EQ(a.events, b.events);
}

TEST_F(Campaign, BadInputExitsWithAMessage) {
    const fs::path drag = dir_ / "drag.json";
    std::ofstream(drag) << R"([{"t": 1, "op": "drag", "from": 1, "to": 2}])";
    const fs::path badTuning = dir_ / "tuning.json";
    std::ofstream(badTuning) << "{\"WinStreakConfig\": ";
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"--campaign 1 --actions '" + drag.string() + "'", "connect"},
        {"--campaign 1 --actions '" + (dir_ / "none.json").string() + "'", "none.json"},
        {"--campaign 1 --tuning '" + badTuning.string() + "'", "tuning.json"},
    };
    for (const auto& c : cases) {
        CampaignRun r = Run(c.args);
        EXPECT_EQ(r.code, 3) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A player's device may kill the game at any moment: every value written before that must be there on the
// next start, and the next start must carry on from it.
TEST_F(Campaign, KilledRunLosesNothingThatWasSaved) {
    PreferenceStore::Open(prefs_);
    PreferenceStore::SetInt("Coins", 500);
    PreferenceStore::SetString("PlayerPseudo", "Kill Test");
    PreferenceStore::SetFloat("MusicVolume", 0.2f);
    PreferenceStore::Close();

    const fs::path err = dir_ / "killed.stderr";
    const std::string cmd = "exec '" + kSim + "' --campaign 500 --autoplay --prefs-dir '" + prefs_.string() +
                            "' --state-out /dev/null 2> '" + err.string() + "'";
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    // Wait until a few levels were won, then kill it without warning.
    const std::regex line(
        R"(campaign: (\d+)/500 level (\d+) \(\S+\) (\w+) after [\d.]+ s; LevelProgress (\d+))");
    int lastProgress = -1, finished = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string text = ReadFile(err);
        finished = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator();
             ++it) {
            ++finished;
            lastProgress = std::stoi((*it)[4]);
        }
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was still going when it was killed";
    ASSERT_GE(finished, 4) << ReadFile(err);

    // Everything written before the kill is there.
    ASSERT_TRUE(PreferenceStore::Open(prefs_));
    const int stored = PreferenceStore::GetInt("CurrentLevel");
    EXPECT_GE(stored, lastProgress) << "the last reported progress was saved";
    EXPECT_GE(PreferenceStore::GetInt("HighestLevelProgress"), stored);
    EXPECT_GE(PreferenceStore::GetInt("Coins"), 500);
    EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo"), "Kill Test");
    EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("MusicVolume"), 0.2f);
    const int coins = PreferenceStore::GetInt("Coins");
    PreferenceStore::Close();

    // The next start reads them and carries on.
    CampaignRun next = Run("--campaign 1 --autoplay " + Prefs(), "next");
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(LevelsPlayed(next), (std::vector<int>{stored}));
    EXPECT_GE(next.state["progress"]["Coins"].AsInt(), coins);
    EXPECT_GE(next.state["progress"]["HighestLevelProgress"].AsInt(), stored);
}

}  // namespace
}  // namespace lf
