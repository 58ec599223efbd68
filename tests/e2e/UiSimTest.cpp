// The screens driven from outside, as a tool or a test drives them: key and tap actions of the real
// simulator binary on the pause overlay, read back from its events and its --ui-out dump, in two languages.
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
const std::string kData = std::string(LF_SOURCE_DATA_DIR);

struct UiRun {
    int code = -1;
    Json screens;
    std::vector<Json> events;
    std::string state;
};

class UiSim : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_uisim_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    UiRun Run(const std::string& args) {
        UiRun r;
        const fs::path ui = dir_ / "ui.json", events = dir_ / "events.jsonl", state = dir_ / "state.json";
        const std::string cmd = "'" + kSim + "' " + args + " --ui-out '" + ui.string() + "' --events-out '" +
                                events.string() + "' --state-out '" + state.string() + "' 2>/dev/null";
        r.code = RunCommand(cmd);
        if (auto doc = Json::Parse(ReadFile(ui), "ui.json")) r.screens = *doc;
        r.events = ReadJsonLines(events);
        r.state = ReadFile(state);
        return r;
    }
    static std::vector<std::string> ScreenEvents(const UiRun& r) {
        std::vector<std::string> out;
        for (const Json& e : r.events) {
            const std::string name = e["event"].AsString();
            if (name == "screenShown" || name == "screenHidden")
                out.push_back(name + " " + e["screen"].AsString());
            if (name == "tapRefused") out.push_back("tapRefused " + e["button"].AsString());
        }
        return out;
    }
    static const Json* Button(const Json& screen, const std::string& id) {
        for (const Json& b : screen["buttons"].Items())
            if (b["id"].AsString() == id) return &b;
        return nullptr;
    }

    fs::path dir_;
};

TEST_F(UiSim, ThePauseOverlayIsDrivenByKeysAndTapsAndReadBack) {
    const std::string level = "--level '" + kData + "/levels/campaign/c003.json' --seconds 6 --actions '" +
                              kFixtures + "/ui/pause_script.json'";
    UiRun r = Run(level + " --lang en");
    ASSERT_EQ(r.code, 0);
    // Escape pauses; quit asks; resume under the question is covered, so it is refused; escape answers no;
    // a button that is not there is refused; resume closes the overlay; a second resume finds nothing; P
    // pauses again.
    EXPECT_EQ(ScreenEvents(r), (std::vector<std::string>{"screenShown PauseUi", "screenShown ConfirmUi",
                                                         "tapRefused pause.resume", "screenHidden ConfirmUi",
                                                         "tapRefused no.such.button", "screenHidden PauseUi",
                                                         "tapRefused pause.resume", "screenShown PauseUi"}));
    ASSERT_TRUE(r.screens.IsArray());
    ASSERT_EQ(r.screens.size(), 1u);
    const Json& pause = r.screens[0];
    EXPECT_EQ(pause["class"].AsString(), "PauseUi");
    EXPECT_EQ(pause["texts"][0].AsString(), "Paused");
    const Json* music = Button(pause, "pause.music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ((*music)["text"].AsString(), "Music Off") << "the tap switched the music off";
    EXPECT_TRUE((*music)["interactable"].AsBool());
    for (const char* id : {"pause.resume", "pause.restart", "pause.sound", "pause.quit"})
        EXPECT_NE(Button(pause, id), nullptr) << id;

    // The same run in Japanese shows the same screens with translated texts.
    UiRun ja = Run(level + " --lang ja");
    ASSERT_EQ(ja.code, 0);
    EXPECT_EQ(ScreenEvents(ja), ScreenEvents(r));
    ASSERT_EQ(ja.screens.size(), 1u);
    EXPECT_NE(ja.screens[0]["texts"][0].AsString(), "Paused");
    EXPECT_FALSE(ja.screens[0]["texts"][0].AsString().empty());
}

TEST_F(UiSim, ABadLanguageOrUiActionIsRefusedWithAMessage) {
    EXPECT_EQ(Run("--level '" + kData + "/levels/Level_0.json' --lang xx").code, 2);
    const fs::path bad = dir_ / "bad.json";
    std::ofstream(bad) << R"([{"t": 1, "op": "key", "key": "space"}])";
    EXPECT_EQ(Run("--level '" + kData + "/levels/Level_0.json' --actions '" + bad.string() + "'").code, 3);
}

// --ui boots as the game does: the boot scene, the flow, and (for a new player) the first level under its
// HUD, with the screen set ready; escape then pauses it and the state says so.
TEST_F(UiSim, TheUiRunBootsLikeTheGame) {
    const fs::path script = dir_ / "esc.json";
    std::ofstream(script) << R"([{"t": 4, "op": "key", "key": "escape"}])";
    UiRun r = Run("--ui --seconds 5 --actions '" + script.string() + "'");
    ASSERT_EQ(r.code, 0);
    auto state = Json::Parse(r.state, "state");
    ASSERT_TRUE(state);
    EXPECT_TRUE((*state)["level"]["paused"].AsBool()) << r.state;
    EXPECT_DOUBLE_EQ((*state)["timeScale"].AsFloat(), 0.0);
    // The level's HUD under the pause overlay.
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(r.screens[0]["class"].AsString(), "HudUi");
    EXPECT_EQ(r.screens[1]["class"].AsString(), "PauseUi");
}

}  // namespace
}  // namespace lf
