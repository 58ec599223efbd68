// The home between levels driven from outside, as a tool drives it: the real simulator binary boots a
// returning player to the world map and the main menu, taps the map's nodes, the region purchase and the
// upgrade, and reads the screens back from --ui-out and the saved keys from lumenfall-prefs.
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

// Each test fills a preferences directory through the preferences tool, runs the simulator with a
// JSON script of timed input, and checks the screens, state, events and stored keys afterwards.
// The directory lasts for the whole test, so a second run starts from what the first one saved.
// That makes the order matter: SetPref before the run that should see the value, GetPref after the
// run that should have changed it. The output files have fixed names and are reused by each run,
// while a SimOutput keeps its own parsed values.
const std::string kPrefs = std::string(LF_BINARY_DIR) + "/src/app/lumenfall-prefs";

// A document that does not parse leaves its default Json here, so tests assert `code` before they
// read the rest.
struct SimOutput {
    int code = -1;
    Json screens;
    Json state;
    std::vector<Json> events;
};

class HomeSim : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_homesim_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover directory of the same name would bring old preferences into the test, so it
        // is cleared before `prefs` is made anew.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefs");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns what the command printed, by way of a file. A failing command marks the test as
    // failed but does not stop it: GoogleTest's ASSERT macros work only in functions returning
    // void.
    std::string Shell(const std::string& cmd) {
        const fs::path out = dir_ / "shell.txt";
        const int code = RunCommand(cmd + " > '" + out.string() + "' 2>/dev/null");
        EXPECT_EQ(code, 0) << cmd;
        return ReadFile(out);
    }
    // The value stands in single quotes, so JSON with double quotes reaches the tool whole; the
    // value itself must not contain a single quote. `type` is the tool's own word, such as int or
    // string.
    void SetPref(const std::string& key, const std::string& type, const std::string& value) {
        Shell("'" + kPrefs + "' --data-dir '" + (dir_ / "prefs").string() + "' set '" + key + "' " + type +
              " '" + value + "'");
    }
    // Strips the line end the tool may print, so that results compare exactly with literals such
    // as "12".
    std::string GetPref(const std::string& key) {
        std::string v =
            Shell("'" + kPrefs + "' --data-dir '" + (dir_ / "prefs").string() + "' get '" + key + "'");
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    // Runs the UI for `seconds` with the script in `actions`, where "[]" means no input. An empty
    // `tuning` leaves the --tuning flag out altogether.
    SimOutput Sim(double seconds, const std::string& actions, const std::string& tuning = "") {
        SimOutput r;
        const fs::path ui = dir_ / "ui.json", events = dir_ / "events.jsonl", state = dir_ / "state.json",
                       act = dir_ / "actions.json", tune = dir_ / "tuning.json";
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before the simulator starts.
        std::ofstream(act) << actions;
        // The fixed language lets a test compare button texts literally, such as "+2 fl 500".
        std::string cmd = "'" + kSim + "' --ui --lang en --seconds " + std::to_string(seconds) +
                          " --prefs-dir '" + (dir_ / "prefs").string() + "' --actions '" + act.string() + "'";
        if (!tuning.empty()) {
            std::ofstream(tune) << tuning;
            cmd += " --tuning '" + tune.string() + "'";
        }
        cmd += " --ui-out '" + ui.string() + "' --events-out '" + events.string() + "' --state-out '" +
               state.string() + "' 2>/dev/null";
        r.code = RunCommand(cmd);
        if (auto doc = Json::Parse(ReadFile(ui), "ui.json")) r.screens = *doc;
        if (auto doc = Json::Parse(ReadFile(state), "state.json")) r.state = *doc;
        r.events = ReadJsonLines(events);
        return r;
    }
    // The first screen of that class, or nullptr. The pointer leads into `r`, so `r` must be a
    // variable that outlives it, not a temporary.
    static const Json* Screen(const SimOutput& r, const std::string& cls) {
        for (const Json& s : r.screens.Items())
            if (s["class"].AsString() == cls) return &s;
        return nullptr;
    }
    static bool HasButton(const Json& screen, const std::string& id) {
        for (const Json& b : screen["buttons"].Items())
            if (b["id"].AsString() == id) return true;
        return false;
    }
    // The buttons of refused taps, in event order. Tests expect this to be empty, so that a script
    // that missed its buttons cannot pass for one that had no effect.
    static std::vector<std::string> Refused(const SimOutput& r) {
        std::vector<std::string> out;
        for (const Json& e : r.events)
            if (e["event"].AsString() == "tapRefused") out.push_back(e["button"].AsString());
        return out;
    }
    // A returning player at level 12 with stars on the levels behind.
    void ReturningPlayer() {
        SetPref("CurrentLevel", "int", "12");
        SetPref("HighestLevelProgress", "int", "12");
        // The list is indexed by level from 0: ten levels with 3 stars, then 1 for level 10 and 2
        // for level 11. Level 12, the current one, has no entry yet.
        SetPref(
            "WorldMapManager.ProgressionStarsData", "string",
            R"({"lastUnlockedLevel":12,"currentSectionStartLevel":10,"nbStarsForLevel":[3,3,3,3,3,3,3,3,3,3,1,2]})");
    }

    fs::path dir_;
};

TEST_F(HomeSim, TheMapAndTheMenuAreReadBack) {
    ReturningPlayer();
    SimOutput r = Sim(5, "[]");
    ASSERT_EQ(r.code, 0);
    const Json* menu = Screen(r, "MainMenuUi");
    const Json* map = Screen(r, "MapUi");
    // Menu and map must both be in the same read-out: the map is there without a tap on main.map.
    ASSERT_TRUE(menu && map);
    for (const char* id : {"main.play", "main.map", "main.settings"}) EXPECT_TRUE(HasButton(*menu, id)) << id;
    const Json& nodes = (*map)["details"]["nodes"];
    ASSERT_EQ(nodes.size(), 8u) << "the section 10-14 and three nodes from its lock";
    // Five of the eight nodes stand for the kinds there are: finished, current, locked, and the
    // lock of the next section. Stars of 0 and -1 differ: the current level 12 must report 0,
    // while a locked node must have no stars value at all.
    struct Expect {
        int level;
        bool locked;
        int stars;  // -1: not shown
        bool current, lock;
    } expected[] = {{10, false, 1, false, false},
                    {11, false, 2, false, false},
                    {12, false, 0, true, false},
                    {13, true, -1, false, false},
                    {15, true, -1, false, true}};
    for (const Expect& e : expected) {
        // Nodes are looked up by level number, so their order in the read-out does not matter.
        const Json* node = nullptr;
        for (const Json& n : nodes.Items())
            if (n["level"].AsInt() == e.level) node = &n;
        ASSERT_TRUE(node) << e.level;
        EXPECT_EQ((*node)["locked"].AsBool(), e.locked) << e.level;
        if (e.stars < 0)
            EXPECT_TRUE((*node)["stars"].IsNull()) << e.level;
        else
            EXPECT_EQ((*node)["stars"].AsInt(), e.stars) << e.level;
        EXPECT_EQ((*node)["current"].AsBool(), e.current) << e.level;
        EXPECT_EQ((*node)["sectionLock"].AsBool(), e.lock) << e.level;
    }
    EXPECT_TRUE(HasButton(*map, "map.node.12")) << "the player's node has its badge on screen";
}

TEST_F(HomeSim, APickedNodeIsPlayedAndALockedOneIsNot) {
    ReturningPlayer();
    // The overview opens on the player's node; a drag up the screen brings the section's first nodes
    // out from under the OK button.
    SimOutput r = Sim(13, R"([{"t": 4, "op": "tap", "button": "main.map"},
                              {"t": 6, "op": "tap", "button": "map.node.13"},
                              {"t": 6.3, "op": "press", "at": [4, 14]},
                              {"t": 6.4, "op": "move", "at": [4, 17]},
                              {"t": 6.5, "op": "move", "at": [4, 20]},
                              {"t": 6.6, "op": "release", "at": [4, 20]},
                              {"t": 8, "op": "tap", "button": "map.node.10"},
                              {"t": 9, "op": "tap", "button": "map.ok"},
                              {"t": 10.5, "op": "tap", "button": "main.play"}])");
    ASSERT_EQ(r.code, 0);
    // The tap on node 13 counts as carried out too: a locked node is still a button, it just must
    // not become the level played.
    EXPECT_TRUE(Refused(r).empty()) << "every button was there to tap";
    EXPECT_EQ(r.state["level"]["levelNumber"].AsInt(), 10) << "the picked level, not the locked one";
    // Play is tapped at 10.5 s and the run stops at 13 s, which leaves 2.5 s for the level to
    // start.
    EXPECT_TRUE(r.state["level"]["playing"].AsBool());
    EXPECT_EQ(r.state["progress"]["LevelProgress"].AsInt(), 12) << "a replay does not lower the progress";
    // The stored key is checked besides the state, since the next start reads the key.
    EXPECT_EQ(GetPref("CurrentLevel"), "12");
}

TEST_F(HomeSim, TheStarsRecordAndTheRegionAreShownByThePrefsTool) {
    ReturningPlayer();
    // A run without input must leave the stars record exactly as it was; the comparison is of
    // text, so even a changed key order or spacing would fail.
    SimOutput r = Sim(2, "[]");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(
        GetPref("WorldMapManager.ProgressionStarsData"),
        R"({"lastUnlockedLevel":12,"currentSectionStartLevel":10,"nbStarsForLevel":[3,3,3,3,3,3,3,3,3,3,1,2]})");
    // Without the map the region is bought from the menu, once, with enough coins.
    SetPref("Coins", "int", "1500");
    // The second tap lands on a button that is still there but buys nothing: 1500 coins less one
    // price of 1000 leaves 500, and the region moves from its start to 1 only.
    SimOutput buy = Sim(
        5,
        R"([{"t": 1, "op": "tap", "button": "main.region"}, {"t": 2, "op": "tap", "button": "main.region"}])",
        R"({"RemoteConfigSettings": {"StoryMode": false, "mapProgression": false}})");
    ASSERT_EQ(buy.code, 0);
    EXPECT_TRUE(Refused(buy).empty());
    EXPECT_EQ(buy.state["progress"]["Coins"].AsInt(), 500);
    EXPECT_EQ(GetPref("Coins"), "500");
    EXPECT_EQ(GetPref("CurrentRegion"), "1");
}

// Two taps give two upgrade levels but only one is paid in coins: 300 - 250 = 50 after the first,
// and the second leaves the 50 untouched.
TEST_F(HomeSim, TheUpgradeIsBoughtWithCoinsThenAVideo) {
    ReturningPlayer();
    SetPref("Coins", "int", "300");
    SetPref("TamberGamesPlayed", "int", "5");
    SimOutput r = Sim(
        6,
        R"([{"t": 4, "op": "tap", "button": "main.upgrade"}, {"t": 4.5, "op": "tap", "button": "main.upgrade"}])");
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(Refused(r).empty());
    EXPECT_EQ(GetPref("INCREMENTAL_STARTFLOORS_LEVEL"), "2");
    EXPECT_EQ(GetPref("Coins"), "50") << "250 coins, then a video";
    const Json* menu = Screen(r, "MainMenuUi");
    ASSERT_TRUE(menu);
    for (const Json& b : (*menu)["buttons"].Items())
        if (b["id"].AsString() == "main.upgrade") {
            // The text shows the price in coins of the next upgrade, 500, up from the 250 paid for
            // the first.
            EXPECT_EQ(b["text"].AsString(), "+2 fl 500") << "the next price";
        }
}

}  // namespace
}  // namespace lf
