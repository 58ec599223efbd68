// The game flow: a fresh start, progress and balances across a restart, level results per mode, the win
// streak, onboarding and tutorial rules, level choice with its seed, scenes and the delayed play start.
#include "progression/GameManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "levels/LevelCohortCategory.h"
#include "levels/LevelScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Haptics.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "progression/GameFlowScenes.h"
#include "services/PrefsKeys.h"
#include "services/RemoteConfig.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// Temporary files of this process: the same tests of several builds may run at the same time.
fs::path TempRoot() {
    // Shared by the whole process, so each test adds a folder of its own below it.
    return fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()));
}

// One building each for teams 1, 0, 3 and 2. Team 0 does not count as a player, so a description
// of this level gives three players.
const char* kTinyLevel = R"({"buildings": [{"team": 1, "id": 1}, {"team": 0, "id": 2}, {"team": 3, "id": 3},
                                           {"team": 2, "id": 4}],
                             "buildings_pos": [{"x":0,"y":0,"z":-5}, {"x":0,"y":0,"z":0}, {"x":3,"y":0,"z":5},
                                               {"x":-3,"y":0,"z":5}]})";

// The game flow on its own, in a fresh engine. The registered scenes only note their names in
// `loaded_`, so a test can check what the flow asked for without building a level; tests that need
// a real one register "JSONLevels" again with BuildLevelScene.
class GameManagerTest : public ::testing::Test {
protected:
    // The shared state is reset first, then the tuning folder is set before InitializeABTest reads
    // it. The store is opened here, but no GameManager is made: a test writes its saved values
    // first and then calls Create().
    void SetUp() override {
        unsetenv("LUMENFALL_TUNING");
        Engine::Reset();
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        // The test's name keeps the tuning of tests in one process apart; what an earlier run left
        // is removed before use.
        tuning_ = TempRoot() / ("lf_gm_tuning_" +
                                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(tuning_);
        fs::create_directories(tuning_);
        Tamber::SetTuningDirectory(tuning_);
        RemoteConfigLoader::InitializeABTest();
        PreferenceStore::OpenInMemory();

        auto control = std::make_shared<LevelJsonCategory>();
        control->name = "control";
        control->_onBoardingLevelCount = 1;
        for (int i = 0; i < 5; ++i)
            control->_levelDatas.push_back(
                std::make_shared<const LevelDocument>("level" + std::to_string(i + 1), kTinyLevel));
        control->_battleModeLevelDatas.push_back(
            std::make_shared<const LevelDocument>("battle1", kTinyLevel));
        // All cohorts point to the same category, so the chosen level does not depend on the
        // cohort the player falls into.
        for (auto& [name, field] : cohort_.Fields()) *field = control;
        // Hands out a pointer into this fixture, which is why TearDown takes the override away
        // again.
        GameManager::SetCohortCategoryOverride([this] { return &cohort_; });

        for (const char* scene : {"Level_0", "JSONLevels", "Scene", "SceneStoryMode"})
            Engine::Get().RegisterScene(scene, [this, scene] { loaded_.push_back(scene); });
    }
    // The engine goes first, as its scene callbacks hold `this`. The store is replaced by an empty
    // one, so no saved value reaches the next test.
    void TearDown() override {
        Engine::Reset();
        GameManager::SetCohortCategoryOverride(nullptr);
        GameManager::ResetShared();
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        PreferenceStore::OpenInMemory();
        fs::remove_all(tuning_);
    }
    void Tune(const std::string& json) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the reload. The file is overwritten: settings of an earlier Tune do not carry over, and
        // "{}" brings back the defaults.
        std::ofstream(tuning_ / "t.json") << json;
        Tamber::ReloadTuning();
        RemoteConfigLoader::InitializeABTest();
    }
    GameManager* Create() {
        auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        // Keeps a level result from moving on to the next scene by itself; the test of that loop
        // switches it back on.
        gm->autoContinue = false;
        return gm;
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(1.0 / 60);
    }

    fs::path tuning_;
    LevelCohortCategory cohort_;
    std::vector<std::string> loaded_;
};

TEST_F(GameManagerTest, FreshInstallPlaysTheFirstLevelAtOnce) {
    GameManager* gm = Create();
    // The instance is there as soon as the component is added, before any frame; scenes are asked
    // for only in the frames that follow.
    EXPECT_EQ(GameManager::Instance(), gm);
    EXPECT_EQ(gm->LevelProgress(), 0);
    // The highest level starts at 1 although the progress starts at 0.
    EXPECT_EQ(gm->HighestLevelProgress(), 1);
    EXPECT_EQ(gm->Coins(), 0);
    EXPECT_EQ(gm->Crowns(), 0);
    EXPECT_EQ(gm->CurrentWinStreak(), 0);
    EXPECT_EQ(gm->GameMode(), EGameMode::CAMPAIGN);
    EXPECT_FLOAT_EQ(GameManager::GameSpeed(), 1.0f);
    Tick(2);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Level_0"})) << "no home screen before the first level";
}

TEST_F(GameManagerTest, ReturningPlayerGoesToTheHomeScene) {
    PrefsKeys::CurrentLevel.Set(3);
    Create();
    Tick(2);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"Scene"}));

    // The reset also drops the registered scenes, so they are added again. The store is untouched:
    // the player is still at level 3, and only the tuning changes the home scene.
    Engine::Reset();
    loaded_.clear();
    for (const char* scene : {"JSONLevels", "Scene", "SceneStoryMode"})
        Engine::Get().RegisterScene(scene, [this, scene] { loaded_.push_back(scene); });
    Tune(R"({"RemoteConfigSettings": {"StoryMode": true}})");
    Create();
    Tick(2);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"SceneStoryMode"}));
}

TEST_F(GameManagerTest, ProgressAndBalancesSurviveARestart) {
    const fs::path dir = TempRoot() / "lf_gm_restart";
    fs::remove_all(dir);
    // A store on disk instead of the one in memory, since the values have to come back from files.
    ASSERT_TRUE(PreferenceStore::Open(dir));
    {
        // The pointer is confined to this block because the engine reset below destroys the
        // object.
        GameManager* gm = Create();
        GameManager::SetLevelProgress(4);
        gm->ChangeCoinBalance(150);
        gm->ChangeCoinBalance(-30);
        gm->ChangeCrownsBalance(2);
        gm->SetCurrentWinStreak(3);
        // Moves the progress from 4 to 5 and lifts the highest level with it; the streak of 3 set
        // above is expected back unchanged.
        gm->OnLevelCompleted();
    }
    Engine::Reset();
    // Closing and opening again makes the second GameManager read what was written, not what was
    // still held in memory.
    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(dir));
    GameManager* gm = Create();
    EXPECT_EQ(gm->LevelProgress(), 5);
    EXPECT_EQ(gm->HighestLevelProgress(), 5);
    EXPECT_EQ(gm->Coins(), 120);
    EXPECT_EQ(gm->Crowns(), 2);
    EXPECT_EQ(gm->CurrentWinStreak(), 3);
    // The exact balance is enough: 150 - 30 = 120 pays for 120 but not for 121.
    EXPECT_TRUE(gm->CanAffordWithCoins(120));
    EXPECT_FALSE(gm->CanAffordWithCoins(121));
    PreferenceStore::Close();
    fs::remove_all(dir);
}

TEST_F(GameManagerTest, OnlyACampaignWinAdvancesTheCampaign) {
    struct Case {
        EGameMode mode;
        int expectedLevel;
    } cases[] = {{EGameMode::CAMPAIGN, 3}, {EGameMode::BATTLE, 2}, {EGameMode::DAILY_CHALLENGE, 2}};
    for (const auto& c : cases) {
        PreferenceStore::OpenInMemory();
        PrefsKeys::CurrentLevel.Set(2);
        // Removes the previous case's GameManager; otherwise the new one would be the second and
        // remove itself.
        Engine::Reset();
        GameManager* gm = Create();
        gm->ChangeGameMode(c.mode);
        std::vector<EGameMode> completed;
        GameManager::EventOnLevelComplete.Add([&](EGameMode m) { completed.push_back(m); });
        gm->OnLevelCompleted();
        EXPECT_EQ(gm->LevelProgress(), c.expectedLevel);
        EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), c.expectedLevel);
        // In the fresh store the highest level is 1. The campaign win lifts it to 3; the other
        // modes leave it there, even though the current level is 2.
        EXPECT_EQ(PrefsKeys::HighestLevelProgress.Get(), c.expectedLevel == 3 ? 3 : 1);
        EXPECT_EQ(completed, (std::vector<EGameMode>{c.mode}));
        // The event is static and outlives the engine reset, while its listener refers to this
        // case's local vector.
        GameManager::EventOnLevelComplete.Clear();
    }
}

TEST_F(GameManagerTest, HighestLevelOnlyRises) {
    PrefsKeys::HighestLevelProgress.Set(9);
    PrefsKeys::CurrentLevel.Set(4);
    GameManager* gm = Create();
    gm->OnLevelCompleted();
    EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 5);
    // The win moves the current level from 4 to 5, which is below the saved 9, so the record
    // stays.
    EXPECT_EQ(PrefsKeys::HighestLevelProgress.Get(), 9);
    // A skipped campaign level moves the progress on just as a won one does.
    gm->OnLevelSkipped();
    EXPECT_EQ(gm->LevelProgress(), 6);
    // Without an instance the store is still written.
    Engine::Reset();
    // The setter is static and writes the store directly, so it works with no game flow in the
    // engine.
    GameManager::SetLevelProgress(11);
    EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 11);
}

TEST_F(GameManagerTest, ResultEventsCarryTheModeAndModeChangesFireOnce) {
    GameManager* gm = Create();
    std::vector<std::string> seen;
    GameManager::EventOnLevelFail.Add([&](EGameMode m) { seen.push_back("fail" + std::to_string(int(m))); });
    GameManager::EventOnLevelSkipped.Add(
        [&](EGameMode m) { seen.push_back("skip" + std::to_string(int(m))); });
    GameManager::EventOnGameModeChanged.Add(
        [&](EGameMode m) { seen.push_back("mode" + std::to_string(int(m))); });
    gm->ChangeGameMode(EGameMode::CAMPAIGN);  // unchanged: no event
    gm->ChangeGameMode(EGameMode::DAILY_CHALLENGE);
    gm->OnLevelFailed();
    gm->OnLevelSkipped();
    // The number after each word is the mode's value, 2 for the daily challenge. The first
    // ChangeGameMode left no entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"mode2", "fail2", "skip2"}));
    EXPECT_EQ(gm->LevelProgress(), 0) << "a failed or skipped daily level leaves the campaign alone";
}

TEST_F(GameManagerTest, WinStreakMultiplierAndFloorBoost) {
    // The score boosts are percentages, so 110 becomes a factor of 1.1; the floor boosts are used
    // as they are.
    Tune(R"({"WinStreakConfig": {"IsEnabled": true, "StartWinStreakAtLevel": 5,
                                 "ScoreBoostPerWin": [100, 110, 125], "FloorBoostPerWin": [0, 3, 6]}})");
    // The streak is the index into both lists, held within their ends: 7 uses the third entry and
    // -2 the first.
    const std::tuple<int, float, int> cases[] = {
        {0, 1.0f, 0}, {1, 1.1f, 3}, {2, 1.25f, 6}, {7, 1.25f, 6}, {-2, 1.0f, 0}};
    for (const auto& [streak, gold, floors] : cases) {
        EXPECT_FLOAT_EQ(GameManager::GetWinStreakGoldMultiplier(streak), gold) << streak;
        EXPECT_EQ(GameManager::GetWinStreakFloorBoost(streak), floors) << streak;
    }
    GameManager* gm = Create();
    // The instance methods apply the same lookup to the saved streak, so 7 again gives the third
    // entries.
    gm->SetCurrentWinStreak(7);
    EXPECT_FLOAT_EQ(gm->CurrentWinStreakGoldMultiplier(), 1.25f);
    EXPECT_EQ(gm->CurrentWinStreakFloorBoost(), 6);
    EXPECT_EQ(gm->MakeLevelRequest("JSONLevels").context.playerStartBonus, 6)
        << "the level's player buildings start with the floors of the current streak";
    gm->SetCurrentWinStreak(-4);
    EXPECT_EQ(PrefsKeys::CurrentWinStreak.Get(), 0) << "never stored below 0";

    // This replaces the whole tuning, so the lists are gone as well. The neutral results are a
    // factor of 1 and no extra floors.
    Tune(R"({"WinStreakConfig": {"IsEnabled": true}})");
    EXPECT_FLOAT_EQ(GameManager::GetWinStreakGoldMultiplier(3), 1.0f) << "empty lists";
    EXPECT_EQ(GameManager::GetWinStreakFloorBoost(3), 0);
    Tune(R"({"WinStreakConfig": {"IsEnabled": false, "ScoreBoostPerWin": [200], "FloorBoostPerWin": [5]}})");
    EXPECT_FLOAT_EQ(GameManager::GetWinStreakGoldMultiplier(3), 1.0f) << "switched off";
    EXPECT_EQ(GameManager::GetWinStreakFloorBoost(3), 0);
}

TEST_F(GameManagerTest, StreakRisesOnlyFromTheThresholdLevel) {
    Tune(R"({"WinStreakConfig": {"IsEnabled": true, "StartWinStreakAtLevel": 5}})");
    GameManager* gm = Create();
    // The threshold is inclusive: 4 does not count, 5 does. The number passed in decides, not the
    // saved progress, which only climbs from 0 to 3 here.
    for (const auto& [levelNumber, expected] : std::vector<std::pair<int, int>>{{4, 0}, {5, 1}, {9, 2}}) {
        gm->OnLevelCompleted(levelNumber);
        EXPECT_EQ(gm->CurrentWinStreak(), expected) << "after winning level number " << levelNumber;
    }
    gm->ResetWinStreak();
    EXPECT_EQ(gm->CurrentWinStreak(), 0);
}

// A battle-mode match won through the real level: the flow hears it, the streak follows the same
// threshold as in the campaign (the campaign level the match was started from), and the campaign stays.
TEST_F(GameManagerTest, ABattleWinRaisesTheStreakAndLeavesTheCampaignAlone) {
    struct Case {
        int progress;
        // The threshold is 5, so a win from level 4 adds nothing, but it does not take the
        // existing streak away either.
        int streakAfter;  // from a streak of 2
    } cases[] = {{6, 3}, {5, 3}, {4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("campaign level " + std::to_string(c.progress));
        Engine::Reset();
        PreferenceStore::OpenInMemory();
        Tune(R"({"WinStreakConfig": {"IsEnabled": true, "StartWinStreakAtLevel": 5}})");
        // Saved values are set before Create() so that the new game flow starts from them.
        PrefsKeys::CurrentLevel.Set(c.progress);
        PrefsKeys::HighestLevelProgress.Set(c.progress);
        PrefsKeys::CurrentWinStreak.Set(2);
        // With a home scene present, the first frame goes there and no level starts before the
        // mode is changed.
        Engine::Get().RegisterScene("Scene", [] {});
        Engine::Get().RegisterScene(
            "JSONLevels", [] { BuildLevelScene(GameManager::Instance()->MakeLevelRequest("JSONLevels")); });
        GameManager* gm = Create();
        Tick();
        gm->ChangeGameMode(EGameMode::BATTLE);
        std::vector<EGameMode> completed;
        GameManager::EventOnLevelComplete.Add([&](EGameMode m) { completed.push_back(m); });
        // The request for the level is made from the current mode, so the change to battle has to
        // come before this.
        gm->OnStartButtonPressed();
        LevelManager* lm = nullptr;
        // Building the level takes several frames. The limit turns a level that never starts into
        // a failed check below instead of an endless loop.
        for (int i = 0; i < 10 && !(lm && lm->IsPlayStarted()); ++i) {
            Tick();
            lm = LevelManager::Instance();
        }
        ASSERT_TRUE(lm && lm->IsPlayStarted());
        ASSERT_EQ(lm->GameMode(), EGameMode::BATTLE);
        // Collected first, so the captures below do not run while the level's own list is being
        // walked.
        std::vector<Building*> buildings;
        for (const Ref<Building>& ref : lm->buildings())
            if (Building* b = ref.Get()) buildings.push_back(b);
        for (Building* b : buildings) {
            if (b->team == BuildingTeam::BLUE) continue;
            const BuildingTeam old = b->team;
            b->SetTeam(BuildingTeam::BLUE);
            // Raised by hand, with the former team, after the team is set: this is how the level
            // hears of the capture. Once the last building is blue the level is finished, without
            // another frame.
            b->OnCaptured.Invoke(b, old, nullptr);
        }
        ASSERT_TRUE(lm->GameFinished());
        EXPECT_EQ(completed, (std::vector<EGameMode>{EGameMode::BATTLE}));
        EXPECT_EQ(gm->CurrentWinStreak(), c.streakAfter);
        EXPECT_EQ(PrefsKeys::CurrentWinStreak.Get(), c.streakAfter);
        EXPECT_EQ(gm->LevelProgress(), c.progress);
        EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), c.progress);
        // Neither saved level value moves, although the match was won.
        EXPECT_EQ(PrefsKeys::HighestLevelProgress.Get(), c.progress);
        GameManager::EventOnLevelComplete.Clear();
    }
}

TEST_F(GameManagerTest, OnboardingRulesWithTheShortVariant) {
    Tune(R"({"RemoteConfigSettings": {"OnboardingSmall": true}})");
    EXPECT_EQ(GameManager::OnboardingLevelCount(), 3);
    EXPECT_TRUE(GameManager::AbOnboarding());
    // Three onboarding levels means progress 0, 1 and 2; level 3 is the first one past them.
    for (int level : {0, 1, 2}) EXPECT_TRUE(GameManager::IsOnboarding(level)) << level;
    EXPECT_FALSE(GameManager::IsOnboarding(3));
    GameManager::SetOnboardingEnded(true);
    EXPECT_EQ(PrefsKeys::OnboardingEnded.Get(), 1);
    // The saved end flag overrides the level count, so even level 0 no longer counts as
    // onboarding.
    for (int level : {0, 1, 2}) EXPECT_FALSE(GameManager::IsOnboarding(level)) << level;

    Tune(R"({"RemoteConfigSettings": {"OnboardingButtonPopup": true}})");
    // The flag set above is still in the store and would hide the effect of the other variant,
    // which has five levels, 0 to 4.
    GameManager::SetOnboardingEnded(false);
    EXPECT_EQ(GameManager::OnboardingLevelCount(), 5);
    EXPECT_TRUE(GameManager::IsOnboarding(4));
    Tune("{}");
    EXPECT_FALSE(GameManager::AbOnboarding());
    // With neither variant switched on there is no onboarding, not even for a new player whose
    // flag is unset.
    EXPECT_FALSE(GameManager::IsOnboarding(0));
}

TEST_F(GameManagerTest, TutorialLevels) {
    // Progress up to 2 is the tutorial, and WasTutorial holds for one level more: at 3 the first
    // is false and the second true. The short onboarding moves neither limit.
    struct Case {
        int progress;
        bool small;
        bool tutorial;
        bool wasTutorial;
    } cases[] = {{0, false, true, true},   {2, false, true, true}, {3, false, false, true},
                 {4, false, false, false}, {3, true, false, true}, {4, true, false, false}};
    for (const auto& c : cases) {
        Tune(c.small ? R"({"RemoteConfigSettings": {"OnboardingSmall": true}})" : "{}");
        PreferenceStore::OpenInMemory();
        PrefsKeys::CurrentLevel.Set(c.progress);
        // The progress is in the store before the old game flow is removed and the next one is
        // created.
        Engine::Reset();
        GameManager* gm = Create();
        EXPECT_EQ(gm->IsTutorial(), c.tutorial) << c.progress << (c.small ? " small" : "");
        EXPECT_EQ(gm->WasTutorial(), c.wasTutorial) << c.progress << (c.small ? " small" : "");
    }
}

TEST_F(GameManagerTest, LevelChoiceUsesTheCatalogueAndSeedsPerLevel) {
    PrefsKeys::CurrentLevel.Set(2);
    GameManager* gm = Create();
    gm->LoadCurrentLevel();
    EXPECT_EQ(gm->CurrentLevelName(), "level2");  // onboarding count 1: level 2 plays entry 1
    EXPECT_EQ(gm->CurrentLevelData(), kTinyLevel);
    const LevelDescription& d = gm->CurrentLevelDescription();
    // Four buildings but three players, since team 0 is left out; the teams below are listed in a
    // fixed order, not in the document's.
    EXPECT_EQ(d.playerCount, 3);
    EXPECT_EQ(d.teamInvolved,
              (std::vector<BuildingTeam>{BuildingTeam::BLUE, BuildingTeam::GREEN, BuildingTeam::RED}));

    // Eight numbers serve as a fingerprint of the generator's state. Each call uses the state up,
    // so it has to follow directly after the level load it checks.
    auto draws = [] {
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(Random::Range(0, 1000000));
        return v;
    };
    const auto first = draws();
    Random::InitState(12345);  // whatever ran in between
    gm->LoadCurrentLevel();
    EXPECT_EQ(draws(), first) << "a campaign level replays the same random sequence";
    // The seed belongs to the level: the same level repeats its draws, and the next one must
    // differ. Eight equal draws from a million values by chance are practically ruled out.
    GameManager::SetLevelProgress(3);
    gm->LoadCurrentLevel();
    EXPECT_NE(draws(), first);
    EXPECT_EQ(gm->CurrentLevelName(), "level3");
}

TEST_F(GameManagerTest, BattleLevelsComeFromTheBattlePool) {
    PrefsKeys::CurrentLevel.Set(4);
    GameManager* gm = Create();
    gm->ChangeGameMode(EGameMode::BATTLE);
    // Asks for the scene within the call; no frame has run in this test, so the load is the only
    // one noted.
    gm->LoadCurrentLevelDelay();
    EXPECT_EQ(gm->CurrentLevelName(), "battle1");
    EXPECT_EQ(gm->GameMode(), EGameMode::BATTLE) << "a battle start keeps the mode";
    EXPECT_EQ(loaded_, (std::vector<std::string>{"JSONLevels"}));
    gm->OnLevelCompleted();
    EXPECT_EQ(gm->LevelProgress(), 4);
    // Back in the campaign, a level start sets the mode without announcing a change.
    int changes = 0;
    GameManager::EventOnGameModeChanged.Add([&](EGameMode) { ++changes; });
    // This announced change is the single one counted; the return to the campaign in the next call
    // is silent.
    gm->ChangeGameMode(EGameMode::DAILY_CHALLENGE);
    gm->LoadCurrentLevelDelay();
    EXPECT_EQ(gm->GameMode(), EGameMode::CAMPAIGN);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(gm->CurrentLevelName(), "level4");
}

TEST_F(GameManagerTest, HapticsFollowTheSavedSetting) {
    PrefsKeys::HapticsActive.Set(1);
    Create();
    EXPECT_TRUE(Haptics::IsEnabled());
    // The store keeps its content across the engine reset, so only the value set next differs for
    // the second game flow.
    Engine::Reset();
    PrefsKeys::HapticsActive.Set(2);  // on only when exactly 1
    // The setting is applied on creation: no frame runs before the check.
    Create();
    EXPECT_FALSE(Haptics::IsEnabled());
}

TEST_F(GameManagerTest, PlayStartsWhenTheLevelSaysItIsReady) {
    PrefsKeys::CurrentLevel.Set(1);
    GameManager* gm = Create();
    Tick();  // Start: a returning player goes home
    ASSERT_EQ(loaded_, (std::vector<std::string>{"Scene"}));
    // A real level this time: the flow's request, composed as the game composes it.
    Engine::Get().RegisterScene("JSONLevels", [this] {
        loaded_.push_back("JSONLevels");
        BuildLevelScene(GameManager::Instance()->MakeLevelRequest("JSONLevels"));
    });
    loaded_.clear();
    // Asks for the start power-up. The flag stays set until play starts, which makes it a marker
    // for that moment in the loop below.
    gm->shouldStartGameWithPowerup = true;
    gm->OnStartButtonPressed();
    // The scene is loaded within the button press, before the next frame.
    EXPECT_EQ(loaded_, (std::vector<std::string>{"JSONLevels"}));
    // However many frames the level takes to build, play starts in the frame it is ready, not before.
    int readyAt = -1, playAt = -1;
    for (int frame = 1; frame <= 10 && playAt < 0; ++frame) {
        Tick();
        LevelManager* lm = LevelManager::Instance();
        ASSERT_NE(lm, nullptr);
        // Only the first ready frame is kept, to compare it with the first frame of play. Both
        // start at -1, so a moment that never comes is not taken for a frame.
        if (readyAt < 0 && lm->IsLevelReady()) readyAt = frame;
        if (lm->IsPlayStarted()) playAt = frame;
        if (playAt < 0) {
            EXPECT_TRUE(gm->shouldStartGameWithPowerup) << "frame " << frame;
        }
    }
    EXPECT_GT(readyAt, 1) << "the buildings register the frame after the loader made them";
    // Equality covers both errors: play before the level is ready, and play a frame or more late.
    EXPECT_EQ(playAt, readyAt);
    EXPECT_FALSE(gm->shouldStartGameWithPowerup);
    EXPECT_TRUE(LevelManager::Instance()->powerUpPlayerBuildings) << "the start power-up reaches the level";
    EXPECT_EQ(gm->GetLevelLaunchType(), "FromMenu");
}

// A level scene that never becomes ready (here: it builds nothing) never has play pressed on it.
TEST_F(GameManagerTest, NoPlayStartWithoutAReadyLevel) {
    PrefsKeys::CurrentLevel.Set(1);
    // Drops the fixture's scenes, so that "JSONLevels" is the only one left and there is no home
    // scene to go to.
    Engine::Reset();
    loaded_.clear();
    Engine::Get().RegisterScene("JSONLevels", [this] { loaded_.push_back("JSONLevels"); });
    GameManager* gm = Create();  // no home scene: its first frame starts the level
    gm->shouldStartGameWithPowerup = true;
    Tick(10);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"JSONLevels"}));
    // The flag is used up when play starts, so finding it still set after ten frames shows that
    // play never did.
    EXPECT_TRUE(gm->shouldStartGameWithPowerup);
}

TEST_F(GameManagerTest, ResultsLeadToTheNextLevelInTheMinimalLoop) {
    PrefsKeys::CurrentLevel.Set(1);
    GameManager* gm = Create();
    gm->autoContinue = true;
    // At 60 frames a second this is about 6 frames; the 12 run after each result leave room for
    // the delay to pass.
    gm->autoContinueDelay = 0.1f;
    Engine::Get().RegisterScene("Scene", [] {});  // a home scene that is there: continue goes home
    Tick();
    loaded_.clear();
    gm->OnLevelCompleted();
    Tick(12);
    EXPECT_EQ(gm->LevelProgress(), 2);
    // Without a home scene, continue starts the next level itself.
    Engine::Reset();
    loaded_.clear();
    Engine::Get().RegisterScene("JSONLevels", [this] { loaded_.push_back("JSONLevels"); });
    // The old pointer died with the engine reset. Both automatic settings belong to the instance
    // and have to be set again.
    gm = Create();
    gm->autoContinue = true;
    gm->autoContinueDelay = 0.1f;
    Tick();  // Start: no home scene, so level 2 starts
    ASSERT_EQ(loaded_, (std::vector<std::string>{"JSONLevels"}));
    gm->OnLevelCompleted();
    Tick(12);
    // The first entry is the start of level 2, the second the automatic start of level 3 after the
    // win.
    EXPECT_EQ(loaded_, (std::vector<std::string>{"JSONLevels", "JSONLevels"}));
    EXPECT_EQ(gm->CurrentLevelName(), "level3");
}

TEST_F(GameManagerTest, SecondGameFlowRemovesItself) {
    GameManager* first = Create();
    auto* secondObject = GameObject::Create("GameManager (2)");
    secondObject->AddComponent<GameManager>();
    // The surplus component is gone only after a frame, so the count is taken after one.
    Tick();
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(GameObject::FindObjectsOfType<GameManager>().size(), 1u);
}

TEST_F(GameManagerTest, CameraPoseIsCapturedOnce) {
    GameManager* gm = Create();
    auto* camObject = GameObject::Create("camera");
    auto* cam = camObject->AddComponent<Camera>();
    camObject->transform().SetPosition({1, 2, 3});
    cam->fieldOfView = 50;
    // The first request finds no stored pose and captures the camera as it is now.
    CameraSettings s = gm->GetLastCameraSettings(*cam);
    EXPECT_FLOAT_EQ(s.fov, 50);
    EXPECT_FLOAT_EQ(s.pos.y, 2);
    cam->fieldOfView = 70;
    EXPECT_FLOAT_EQ(gm->GetLastCameraSettings(*cam).fov, 50) << "a stored pose is kept";
    // Set replaces the stored pose regardless; Get only fills it when there is none.
    EXPECT_FLOAT_EQ(gm->SetLastCameraSettings(*cam).fov, 70);
}

TEST_F(GameManagerTest, SpeedIsSharedAndNormalAtStart) {
    EXPECT_TRUE(GameManager::IsNormalSpeed());
    GameManager::SetSpecialSpeed(0);
    // A speed of 0 is a special speed like any other, not a fallback to the normal one.
    EXPECT_FALSE(GameManager::IsNormalSpeed());
    EXPECT_FLOAT_EQ(GameManager::GameSpeed(), 0);
    // The speed is static, shared by everything in the process.
    GameManager::SetNormalSpeed();
    EXPECT_TRUE(GameManager::IsNormalSpeed());
}


// The end of a won campaign level through the real game flow: the flow hears the result in its phase, so
// whatever shows the result (the Sequence phase) finds the progress already saved. A feature put in the
// wrong phase (the flow after the screens) fails here.
TEST_F(GameManagerTest, AWinIsRecordedBeforeTheResultIsShown) {
    PrefsKeys::CurrentLevel.Set(1);
    Engine::Get().RegisterScene("JSONLevels", [] {
        BuildLevelScene(GameManager::Instance()->MakeLevelRequest("JSONLevels"));
    });
    GameManager* gm = Create();
    Tick();
    gm->OnStartButtonPressed();
    LevelManager* lm = nullptr;
    for (int i = 0; i < 10 && !(lm && lm->IsPlayStarted()); ++i) {
        Tick();
        lm = LevelManager::Instance();
    }
    ASSERT_TRUE(lm && lm->IsPlayStarted());

    bool flowBeforeSequence = false;
    // Finds the flow's own listener by name and checks its phase directly, so a wrong phase shows
    // up even before a level is won.
    for (const auto& sub : lm->LevelEnded.Subscriptions())
        if (sub.name == GameManager::kLevelResultsListener) {
            EXPECT_EQ(sub.phase, LevelEndPhase::Progress);
            // Phases compare in the order they run, so a smaller one is heard earlier.
            flowBeforeSequence = sub.phase < LevelEndPhase::Sequence;
        }
    EXPECT_TRUE(flowBeforeSequence) << "the game flow listens to the end of every level it plays";

    // -1 stays if the result listener is never called, which the check for 2 at the end would
    // catch.
    int savedAtSequence = -1, streakPhaseCalls = 0;
    lm->LevelEnded.Add(LevelEndPhase::Sequence, "result screen", [&](const LevelOutcome& o) {
        EXPECT_TRUE(o.Won());
        EXPECT_EQ(o.levelNumber, 1);
        savedAtSequence = PrefsKeys::CurrentLevel.Get();
    });
    // Added after the result listener but expected to run before it: the phase decides the order,
    // not the order of adding. At this point the saved level is still 1, at Sequence it is 2.
    lm->LevelEnded.Add(LevelEndPhase::Stars, "stars", [&](const LevelOutcome&) {
        ++streakPhaseCalls;
        EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 1) << "the stars are recorded before the progress moves on";
    });
    std::vector<Building*> buildings;
    for (const Ref<Building>& ref : lm->buildings())
        if (Building* b = ref.Get()) buildings.push_back(b);
    // The level ends within the last of these captures, and its listeners have all run by the time
    // the loop is done; no frame is needed.
    for (Building* b : buildings) {
        if (b->team == BuildingTeam::BLUE) continue;
        const BuildingTeam old = b->team;
        b->SetTeam(BuildingTeam::BLUE);
        b->OnCaptured.Invoke(b, old, nullptr);
    }
    ASSERT_TRUE(lm->GameFinished());
    // The level must end once, although several buildings are captured in a row.
    EXPECT_EQ(streakPhaseCalls, 1);
    EXPECT_EQ(savedAtSequence, 2) << "the result screen sees the saved progress";
    EXPECT_EQ(gm->LevelProgress(), 2);
}

}  // namespace
}  // namespace lf
