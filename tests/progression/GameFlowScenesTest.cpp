// The game flow's scenes together: boot, "Main", the built-in first level and a level from the catalogue,
// with play starting only once the level's buildings and bots are all there.
#include "progression/GameFlowScenes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "battle/LevelManager.h"
#include "levels/LevelLayout.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/Resources.h"
#include "platform/Tamber.h"
#include "progression/GameManager.h"
#include "services/PrefsKeys.h"
#include "services/RemoteConfig.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// Temporary files of this process: the same tests of several builds may run at the same time.
fs::path TempRoot() {
    // The running test's name too: under node every process has the same id, and ctest runs tests side
    // by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string("_") + test->test_suite_name() + "_" + test->name() : "";
    return fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()) + name);
}

class GameFlowScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("LUMENFALL_TUNING");
        Engine::Reset();
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        GameManager::SetCohortCategoryOverride(nullptr);  // the shipped catalogues
        tuning_ = TempRoot() / "lf_flow_scenes_tuning";
        fs::create_directories(tuning_);
        Tamber::SetTuningDirectory(tuning_);  // constructor defaults: no golden tower, no hazards
        PreferenceStore::OpenInMemory();
        GameFlowScenes::Register();
    }
    void TearDown() override {
        Engine::Reset();
        GameManager::ResetShared();
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        PreferenceStore::OpenInMemory();
    }
    // Ticks until play starts; returns the frame count, or -1 after `limit` frames.
    int TickUntilPlay(int limit = 30) {
        for (int i = 1; i <= limit; ++i) {
            Engine::Get().Tick(1.0 / 60);
            if (LevelManager* lm = LevelManager::Instance(); lm && lm->IsPlayStarted()) return i;
        }
        return -1;
    }
    static LevelLayout Layout(const std::string& file) {
        auto text = Resources::LoadText("levels/" + file);
        EXPECT_TRUE(text);
        return *LevelLayout::Parse(text.value_or("{}"), file);
    }
    fs::path tuning_;
};

TEST_F(GameFlowScenesTest, BootOpensMainAndAFreshPlayerPlaysTheFirstLevel) {
    Engine::Get().LoadScene("Preload");
    ASSERT_GT(TickUntilPlay(), 0);
    EXPECT_EQ(Engine::Get().ActiveSceneName(), "Level_0");
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(RemoteConfigLoader::IsInitialized());
    LevelManager* lm = LevelManager::Instance();
    const LevelLayout first = Layout(GameFlowScenes::kLevel0Document);
    EXPECT_EQ(lm->LevelNumber, 0);
    EXPECT_EQ(lm->buildings().size(), first.buildings.size()) << "every building registered before play";
    EXPECT_EQ(lm->bots.size(), first.bots.size()) << "every bot registered before play";
    EXPECT_EQ(gm->CurrentLevelDescription().playerCount, first.Describe().playerCount);
}

TEST_F(GameFlowScenesTest, ReturningPlayerPlaysTheCatalogueLevelOfTheirProgress) {
    PrefsKeys::CurrentLevel.Set(3);
    Engine::Get().LoadScene("Main");
    ASSERT_GT(TickUntilPlay(), 0);
    GameManager* gm = GameManager::Instance();
    EXPECT_EQ(Engine::Get().ActiveSceneName(), "JSONLevels");
    EXPECT_EQ(gm->CurrentLevelName(), "campaign/c003.json");
    LevelManager* lm = LevelManager::Instance();
    EXPECT_EQ(lm->LevelNumber, 3) << "a file level carries the campaign number";
    const LevelLayout layout = Layout("campaign/c003.json");
    EXPECT_EQ(lm->buildings().size(), layout.buildings.size());
    EXPECT_EQ(lm->bots.size(), layout.bots.size());
}

TEST_F(GameFlowScenesTest, ALevelOpenedAloneGoesThroughTheGameFlow) {
    // The level scene without a game flow: it records its number and opens "Main", which plays it.
    Engine::Get().RegisterScene("Level_2_Alone", [] {
        GameObject::Create("LevelManager")->AddComponent<LevelManager>()->LevelNumber = 2;
    });
    Engine::Get().LoadScene("Level_2_Alone");
    ASSERT_GT(TickUntilPlay(), 0);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->LevelProgress(), 2);
    EXPECT_EQ(GameManager::Instance()->CurrentLevelName(), "campaign/c002.json");
}

}  // namespace
}  // namespace lf
