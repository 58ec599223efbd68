// Bots and the autoplay player through the real simulator binary: scripted links at their times, the
// brain taking over, a bot beating an idle player, the autoplay player winning, and the tournament
// summary (brain and config chosen by mode and battle difficulty, repeatable output).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

const std::string kSim = std::string(LF_BINARY_DIR) + "/src/app/lumenfall-sim";
const std::string kFixture = std::string(LF_TEST_FIXTURES) + "/ai/scripted_bot.json";
// One player building against one bot building, with four neutral buildings between them.
const std::string kEven = std::string(LF_TEST_FIXTURES) + "/ai/even.json";
constexpr double kDt = 1.0 / 60.0;  // the simulator's default step

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class BotSim : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSim)) GTEST_SKIP() << "the simulator is not built: " << kSim;
        dir_ = fs::temp_directory_path() /
               ("lf_ai_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    struct Run {
        int code = -1;
        std::optional<Json> state;
        std::vector<Json> events;
        std::string out;
    };
    Run Sim(const std::string& args, bool withFiles = true) {
        Run r;
        const fs::path state = dir_ / "state.json", events = dir_ / "events.jsonl", out = dir_ / "out.txt";
        std::string cmd = "'" + kSim + "' " + args;
        if (withFiles) cmd += " --state-out '" + state.string() + "' --events-out '" + events.string() + "'";
        cmd += " > '" + out.string() + "' 2> /dev/null";
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        if (withFiles) {
            r.state = Json::Parse(ReadFile(state), "state");
            std::istringstream lines(ReadFile(events));
            for (std::string line; std::getline(lines, line);)
                if (auto j = Json::Parse(line, "events")) r.events.push_back(*j);
            fs::remove(state);
            fs::remove(events);
        }
        return r;
    }
    fs::path dir_;
};

TEST_F(BotSim, ScriptedLinksComeAtTheirTimesThenTheBrainDecides) {
    Run r = Sim("--level '" + kFixture + "' --seconds 20");
    ASSERT_EQ(r.code, 0);
    // The script: link 2 -> 3 after 1.5 s, wait 2 s, link 5 -> 4 after 0.75 s, unlink 2 -> 3 after 1.25 s.
    struct Step {
        const char* event;
        int from, to;
        double after;  // seconds after the first step
    };
    const std::vector<Step> script = {{"linked", 2, 3, 0}, {"linked", 5, 4, 2.75}, {"unlinked", 2, 3, 4.0}};
    std::vector<const Json*> red;
    for (const Json& e : r.events) {
        const std::string name = e["event"].AsString();
        if ((name == "linked" || name == "unlinked") && (e["from"].AsInt() == 2 || e["from"].AsInt() == 5))
            red.push_back(&e);
    }
    ASSERT_GT(red.size(), script.size()) << "the brain makes links of its own after the script";
    const double first = (*red[0])["t"].AsFloat();
    // The first step comes 1.5 s after play starts (the simulator presses play within its first frames).
    EXPECT_NEAR(first, 1.5, 4 * kDt);
    for (size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ((*red[i])["event"].AsString(), script[i].event) << "step " << i;
        EXPECT_EQ((*red[i])["from"].AsInt(), script[i].from) << "step " << i;
        EXPECT_EQ((*red[i])["to"].AsInt(), script[i].to) << "step " << i;
        EXPECT_NEAR((*red[i])["t"].AsFloat() - first, script[i].after, kDt + 1e-3) << "step " << i;
    }
    // The brain's first own move comes at least one pause (1 s) after the last step.
    EXPECT_GE((*red[script.size()])["t"].AsFloat(), first + 4.0 + 1.0 - kDt);
}

TEST_F(BotSim, ABotLeftAloneAgainstAnIdlePlayerTakesTheLevel) {
    Run r = Sim("--level '" + kFixture + "' --seconds 240");
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(r.state);
    EXPECT_EQ((*r.state)["result"].AsString(), "lost");
    bool blueLost = false;
    for (const Json& e : r.events)
        if (e["event"].AsString() == "captured" && e["oldTeam"].AsInt() == 1 && e["newTeam"].AsInt() == 2)
            blueLost = true;
    EXPECT_TRUE(blueLost);
}

TEST_F(BotSim, TheAutoplayPlayerWinsAnEvenLevel) {
    Run r = Sim("--level '" + kEven + "' --seconds 240 --autoplay");
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(r.state);
    EXPECT_EQ((*r.state)["result"].AsString(), "won");
    int linked = 0;
    for (const Json& e : r.events) linked += e["event"].AsString() == "linked" && e["from"].AsInt() == 1;
    EXPECT_GT(linked, 0) << "the player's side plays through its own links";
}

// --autoplay MODEL: "expert" is the plain --autoplay byte for byte; a human-paced model replays by seed;
// a word that names no model is not taken for one.
TEST_F(BotSim, AutoplayModelsThroughTheSimulator) {
    const std::string level = "--level '" + kEven + "' --seconds 120 ";
    auto bytes = [&](const std::string& args) {
        const fs::path state = dir_ / "model_state.json", events = dir_ / "model_events.jsonl";
        Run r = Sim(level + args + " --state-out '" + state.string() + "' --events-out '" + events.string() + "'",
                    false);
        EXPECT_EQ(r.code, 0) << args;
        const std::string out = ReadFile(state) + ReadFile(events);
        EXPECT_NE(out.find("\"event\":\"linked\""), std::string::npos) << args;
        return out;
    };
    EXPECT_EQ(bytes("--autoplay expert"), bytes("--autoplay"));
    const std::string newcomer = bytes("--autoplay newcomer --seed 4");
    EXPECT_EQ(newcomer, bytes("--autoplay newcomer --seed 4"));
    EXPECT_NE(newcomer, bytes("--autoplay --seed 4"));
    EXPECT_NE(newcomer, bytes("--autoplay regular --seed 4"));
    EXPECT_EQ(Sim(level + "--autoplay novice", false).code, 2);
}

// The deep brain with the hardest config is a stronger opponent than the campaign's base brain.
TEST_F(BotSim, TheRuthlessDeepBotIsHarderThanTheBaseBot) {
    auto winRate = [&](const std::string& mode) {
        Run r = Sim("--tournament 20 --seconds 240 --level '" + kEven + "' " + mode, false);
        EXPECT_EQ(r.code, 0);
        auto j = Json::Parse(r.out, "tournament");
        return j ? (*j)["winRate"].AsFloat() : -1.0;
    };
    const double base = winRate("");
    const double ruthless = winRate("--mode daily --battle-difficulty 10");
    EXPECT_GE(base, 0.8);
    EXPECT_LT(ruthless, base - 0.1);
}

TEST_F(BotSim, TournamentSummaryNamesTheBrainAndIsRepeatable) {
    struct Case {
        std::string args;
        std::string brain;
        std::string config;  // empty: no config member (campaign)
    };
    const std::vector<Case> cases = {
        {"", "base", ""},
        {"--mode battle --battle-difficulty 0", "deep", "gentle"},
        {"--mode battle --battle-difficulty 10", "deep", "ruthless"},
        {"--mode daily --battle-difficulty 10", "deep", "ruthless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string args = "--tournament 3 --seconds 120 --level '" + kFixture + "' " + c.args;
        Run a = Sim(args, false);
        ASSERT_EQ(a.code, 0);
        auto j = Json::Parse(a.out, "tournament");
        ASSERT_TRUE(j);
        EXPECT_EQ((*j)["matches"].AsInt(), 3);
        EXPECT_EQ((*j)["brain"].AsString(), c.brain);
        if (c.config.empty())
            EXPECT_FALSE(j->Contains("config"));
        else
            EXPECT_EQ((*j)["config"].AsString(), c.config);
        const int wins = static_cast<int>((*j)["wins"].AsInt());
        EXPECT_EQ(wins + (*j)["losses"].AsInt() + (*j)["timeouts"].AsInt(), 3);
        EXPECT_DOUBLE_EQ((*j)["winRate"].AsFloat(), wins / 3.0);
        ASSERT_EQ((*j)["results"].size(), 3u);
        const Json& length = (*j)["matchLength"];
        EXPECT_LE(length["min"].AsFloat(), length["mean"].AsFloat());
        EXPECT_LE(length["mean"].AsFloat(), length["max"].AsFloat());
        EXPECT_GE(length["stddev"].AsFloat(), 0.0);
        EXPECT_GT((*j)["captures"]["BLUE"].AsInt() + (*j)["captures"]["RED"].AsInt(), 0);
        // Same seeds, same matches.
        EXPECT_EQ(Sim(args, false).out, a.out);
    }
}

TEST_F(BotSim, TournamentOnAnUnusableLevelFails) {
    for (const std::string& level :
         {(dir_ / "nope.json").string(), std::string(LF_TEST_FIXTURES) + "/ai/bad_bot_team.json"}) {
        Run r = Sim("--tournament 2 --seconds 30 --level '" + level + "'", false);
        EXPECT_EQ(r.code, 3) << level;
        EXPECT_TRUE(r.out.empty()) << level;
    }
}

}  // namespace
}  // namespace lf
