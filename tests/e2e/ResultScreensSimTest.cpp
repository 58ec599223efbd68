// The end of a level as a player meets it, driven through the real simulator binary with --ui, taps on
// the result screens' buttons, the screens' dump and the saved keys: the victory screen's coins for a few
// streaks and meter stops, a claim whose video fails, the defeat screen's retry, keep-streak and skip (with
// videos that fail or are not there), and the reward mini-game the tenth game asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/E2eSupport.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

struct SimOutput {
    int code = -1;
    Json screens;
    Json state;
    std::vector<Json> events;

    // Events of a kind (and, for analytics and screens, of a name).
    std::vector<const Json*> Find(const std::string& event, const std::string& name = {}) const {
        std::vector<const Json*> out;
        for (const Json& e : events) {
            if (e["event"].AsString() != event) continue;
            if (!name.empty() && e["name"].AsString() != name && e["screen"].AsString() != name) continue;
            out.push_back(&e);
        }
        return out;
    }
    const Json* Screen(const std::string& cls) const {
        for (const Json& s : screens.Items())
            if (s["class"].AsString() == cls) return &s;
        return nullptr;
    }
};

bool HasButton(const Json& screen, const std::string& id) {
    for (const Json& b : screen["buttons"].Items())
        if (b["id"].AsString() == id) return true;
    return false;
}

bool HasText(const Json& screen, const std::string& text) {
    for (const Json& t : screen["texts"].Items())
        if (t.AsString() == text) return true;
    return false;
}

class ResultScreensSim : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_results_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Coins picked up on the map would blur the arithmetic of the rewards.
        std::ofstream(dir_ / "tuning.json") << R"({"RemoteConfigSettings": {"coinsOnLevels": false}})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A fresh save with these keys.
    void Save(const std::map<std::string, int>& keys) {
        fs::remove_all(dir_ / "prefs");
        fs::create_directories(dir_ / "prefs");
        ASSERT_TRUE(PreferenceStore::Open(dir_ / "prefs"));
        for (const auto& [k, v] : keys) PreferenceStore::SetInt(k, v);
        PreferenceStore::Close();
        PreferenceStore::OpenInMemory();
    }
    int Stored(const std::string& key) {
        EXPECT_TRUE(PreferenceStore::Open(dir_ / "prefs"));
        const int v = PreferenceStore::GetInt(key, -1);
        PreferenceStore::Close();
        PreferenceStore::OpenInMemory();
        return v;
    }
    SimOutput Sim(const std::string& args, const std::string& actions) {
        SimOutput r;
        const fs::path ui = dir_ / "ui.json", events = dir_ / "events.jsonl", state = dir_ / "state.json",
                       act = dir_ / "actions.json";
        fs::remove(ui);
        fs::remove(events);
        // A returning player starts at home, and every level leads home again: play from there, first and
        // after the level (the second tap waits from 5 s on for the home to come back).
        const std::string play = R"({"t": 0, "op": "tap", "button": "main.play", "wait": true},
                                    {"t": 5, "op": "tap", "button": "main.play", "wait": true})";
        const size_t open = actions.find('[');
        const bool none = actions.find_first_not_of(" \n[]", 0) == std::string::npos;
        std::ofstream(act) << actions.substr(0, open + 1) << play
                           << (none ? "]" : ", " + actions.substr(open + 1));
        const std::string cmd = "'" + kSim + "' --ui --lang en " + args + " --prefs-dir '" +
                                (dir_ / "prefs").string() + "' --tuning '" + (dir_ / "tuning.json").string() +
                                "' --actions '" + act.string() + "' --ui-out '" + ui.string() +
                                "' --events-out '" + events.string() + "' --state-out '" + state.string() +
                                "' 2>/dev/null";
        r.code = RunCommand(cmd);
        if (auto doc = Json::Parse(ReadFile(ui), "ui.json")) r.screens = *doc;
        if (auto doc = Json::Parse(ReadFile(state), "state.json")) r.state = *doc;
        r.events = ReadJsonLines(events);
        return r;
    }

    fs::path dir_;
};

// Level 5, won by the autoplay at about 22 s (after the home): the streak (tuned 100, 110, 125, 150 %) grows
// by one with the win and gives the bonus; the forward button (the claim) is pressed `after` seconds into the
// meter's swing: at 0.33 s the needle is at an end (x2), at 0.70 s in the middle (x5), at 0.80 s in between.
TEST_F(ResultScreensSim, AWinPaysTheStreakBonusAndTheMeterMultipliesIt) {
    struct Case {
        int streakBefore;
        double after;
        int percent;        // the streak's gold bonus after the win
        double multiplier;  // the meter's, 0 where it is not a round value
    };
    for (const Case c : {Case{0, 0.33, 110, 2.0}, Case{2, 0.70, 150, 5.0}, Case{3, 0.80, 150, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "streak " << c.streakBefore << ", claim after " << c.after << " s");
        Save({{"CurrentLevel", 5}, {"CurrentWinStreak", c.streakBefore}, {"Coins", 100}});
        const SimOutput r = Sim("--autoplay --seconds 45",
                                R"([{"t": 0, "op": "forward", "after": )" + std::to_string(c.after) + "}]");
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.Find("levelComplete").size(), 1u);
        const auto finish = r.Find("analytics", "finish_menu");
        const auto claim = r.Find("analytics", "rv_coins_multiplier");
        const auto gone = r.Find("screenHidden", "CampaignModeLevelCompleteUi");
        ASSERT_EQ(finish.size(), 1u);
        ASSERT_EQ(claim.size(), 1u);
        ASSERT_EQ(gone.size(), 1u) << "the claim led on to the next level";
        const Json& paid = (*gone[0])["state"];
        const int base = static_cast<int>(paid["base"].AsInt());
        EXPECT_GE(base, 25);
        EXPECT_LE(base, 75);
        const int total = base * c.percent / 100;
        EXPECT_EQ((*finish[0])["properties"]["coins_earned"].AsInt(), total);
        EXPECT_EQ(paid["bonus"].AsInt(), total - base);
        const double m = (*claim[0])["properties"]["multiplier_value"].AsFloat();
        if (c.multiplier > 0) {
            EXPECT_NEAR(m, c.multiplier, 1e-4);
        }
        EXPECT_GT(m, 2.0 - 1e-6);
        EXPECT_LT(m, 5.0 + 1e-6);
        const int extra = static_cast<int>(std::floor(m * total + 1e-4)) - total;
        EXPECT_EQ((*claim[0])["properties"]["coins_earned"].AsFloat(), extra);
        EXPECT_TRUE(paid["rvWatched"].AsBool());
        // Saved: the coins, the next level and the streak; the next level plays under its HUD.
        EXPECT_EQ(Stored("Coins"), 100 + total + extra);
        EXPECT_EQ(Stored("CurrentLevel"), 6);
        EXPECT_EQ(Stored("CurrentWinStreak"), c.streakBefore + 1);
        EXPECT_EQ(r.Find("levelCreated").size(), 2u);
        const Json* hud = r.Screen("HudUi");
        ASSERT_NE(hud, nullptr);
        EXPECT_TRUE(HasText(*hud, "Level 6"));
        const Json& st = (*hud)["state"];
        EXPECT_TRUE(st["bar"].AsBool());
        // The bar's targets are cumulative shares: rising, the last one the whole bar.
        double last = 0;
        for (const Json& t : st["targets"].Items()) {
            EXPECT_GE(t.AsFloat(), last - 1e-9);
            last = t.AsFloat();
        }
        EXPECT_NEAR(last, 1.0, 1e-3);
    }
}

// The same win with a claim whose video fails: nothing more is paid, the counter shows the balance, and the
// screen leads on at once.
TEST_F(ResultScreensSim, AFailedClaimVideoPaysNothingMoreAndLeadsOn) {
    Save({{"CurrentLevel", 5}, {"Coins", 100}});
    const SimOutput r =
        Sim("--autoplay --seconds 30 --videos fail", R"([{"t": 0, "op": "forward", "after": 0.7}])");
    ASSERT_EQ(r.code, 0);
    const auto finish = r.Find("analytics", "finish_menu");
    const auto gone = r.Find("screenHidden", "CampaignModeLevelCompleteUi");
    ASSERT_EQ(finish.size(), 1u);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_TRUE(r.Find("analytics", "rv_coins_multiplier").empty());
    EXPECT_FALSE((*gone[0])["state"]["rvWatched"].AsBool());
    const int total = static_cast<int>((*finish[0])["properties"]["coins_earned"].AsInt());
    EXPECT_EQ(Stored("Coins"), 100 + total);
    EXPECT_EQ(Stored("CurrentLevel"), 6);
    const auto counter = r.Find("screenHidden", "CoinContainerUi");
    ASSERT_FALSE(counter.empty());
    EXPECT_EQ((*counter.back())["state"]["shown"].AsInt(), 100 + total) << "the counter shows the balance";
}

// Level 5 lost by a player who does nothing (at about 152 s, after the home), with a streak of 2 (125 % and
// four floors). Each button does what it says, and a video that fails or is not there changes nothing.
TEST_F(ResultScreensSim, ADefeatOffersRetryKeepStreakAndSkip) {
    struct Case {
        const char* what;
        std::string actions;
        std::string videos;
        bool leaves;  // the screen led on to the level
        int level, streak;
    };
    auto tap = [](const char* id, double t = 0) {
        return std::string(R"({"t": )") + std::to_string(t) + R"(, "op": "tap", "button": ")" + id +
               R"(", "wait": true})";
    };
    const Case cases[] = {
        {"retry resets the streak", "[" + tap("gameover.continue") + "]", "complete", true, 5, 0},
        {"keep the streak", "[" + tap("gameover.keepstreak") + "]", "complete", true, 5, 2},
        {"a skip moves on and keeps the streak", "[" + tap("gameover.skip") + "]", "complete", true, 6, 2},
        {"a failed video keeps the screen",
         "[" + tap("gameover.keepstreak") + "," + tap("gameover.skip", 1) + "]", "fail", false, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Save({{"CurrentLevel", 5}, {"CurrentWinStreak", 2}});
        const SimOutput r = Sim("--seconds 170 --videos " + c.videos, c.actions);
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.Find("levelFailed").size(), 1u);
        ASSERT_EQ(r.Find("screenShown", "GameOverUi").size(), 1u);
        EXPECT_EQ(r.Find("screenHidden", "GameOverUi").size(), c.leaves ? 1u : 0u);
        EXPECT_EQ(Stored("CurrentLevel"), c.level);
        EXPECT_EQ(Stored("CurrentWinStreak"), c.streak);
        if (c.leaves) {
            EXPECT_EQ(r.Find("levelCreated").size(), 2u) << "the next level started";
            continue;
        }
        // Still there, every button usable.
        const Json* over = r.Screen("GameOverUi");
        ASSERT_NE(over, nullptr);
        for (const char* id : {"gameover.continue", "gameover.keepstreak", "gameover.skip"})
            EXPECT_TRUE(HasButton(*over, id)) << id;
        EXPECT_TRUE(HasText(*over, "125%"));
        EXPECT_TRUE(HasText(*over, "+ 4"));
        EXPECT_TRUE(r.Find("tapRefused").empty());
    }
}

// The HUD's back button opens the pause overlay; restarting from it gives the level up: the streak goes and
// the same level starts again under a fresh HUD.
TEST_F(ResultScreensSim, RestartingALevelGivesUpTheStreak) {
    Save({{"CurrentLevel", 5}, {"CurrentWinStreak", 2}});
    const SimOutput r = Sim("--seconds 6", R"([{"t": 3, "op": "tap", "button": "hud.back"},
                                              {"t": 3, "op": "tap", "button": "pause.restart", "wait": true}])");
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.Find("tapRefused").empty());
    EXPECT_EQ(r.Find("screenShown", "PauseUi").size(), 1u);
    EXPECT_EQ(r.Find("levelCreated").size(), 2u);
    EXPECT_EQ(Stored("CurrentWinStreak"), 0);
    EXPECT_EQ(Stored("CurrentLevel"), 5);
    // The HUD again, with no overlay left over it (the power-up pieces beside it stand on their own).
    EXPECT_NE(r.Screen("HudUi"), nullptr);
    for (const char* overlay : {"PauseUi", "ConfirmUi", "GameOverUi", "CampaignModeLevelCompleteUi"})
        EXPECT_EQ(r.Screen(overlay), nullptr) << overlay;
    EXPECT_FALSE(r.state["level"]["paused"].AsBool());
}

TEST_F(ResultScreensSim, WithoutVideosOnlyRetryIsOffered) {
    Save({{"CurrentLevel", 5}, {"CurrentWinStreak", 2}});
    const SimOutput r = Sim("--seconds 170 --videos none", "[]");
    ASSERT_EQ(r.code, 0);
    const Json* over = r.Screen("GameOverUi");
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(HasButton(*over, "gameover.continue"));
    EXPECT_FALSE(HasButton(*over, "gameover.keepstreak"));
    EXPECT_FALSE(HasButton(*over, "gameover.skip"));
}

// The reward mini-game a won game asks for follows the games played, this one counted: the tenth asks for
// the every-ten-games placement, not the every-five one.
TEST_F(ResultScreensSim, TheTenthGameAsksForTheEveryTenGamesPlacement) {
    struct Case {
        int playedBefore;
        const char* placement;
    };
    for (const Case c : {Case{0, "GAME_WON_FIRST_ITERATION"}, Case{2, "GAME_WON"},
                         Case{4, "GAME_WON_EVERY_5_GAMES"}, Case{9, "GAME_WON_EVERY_10_GAMES"},
                         Case{14, "GAME_WON_EVERY_5_GAMES"}, Case{19, "GAME_WON_EVERY_10_GAMES"}}) {
        SCOPED_TRACE(c.playedBefore);
        Save({{"TamberGamesPlayed", c.playedBefore}});
        const fs::path events = dir_ / "campaign.jsonl";
        const std::string cmd = "'" + kSim + "' --campaign 1 --autoplay --prefs-dir '" +
                                (dir_ / "prefs").string() + "' --state-out /dev/null --events-out '" +
                                events.string() + "' 2>/dev/null";
        ASSERT_EQ(RunCommand(cmd), 0);
        std::vector<std::string> placements;
        std::istringstream lines(ReadFile(events));
        for (std::string line; std::getline(lines, line);)
            if (auto e = Json::Parse(line, "events"); e && (*e)["event"].AsString() == "minigame")
                placements.push_back((*e)["placement"].AsString());
        EXPECT_EQ(placements, (std::vector<std::string>{c.placement}));
        EXPECT_EQ(Stored("TamberGamesPlayed"), c.playedBefore + 1);
    }
}

}  // namespace
}  // namespace lf
