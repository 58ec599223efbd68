// The game flow never starts a level that could not end: a catalogue entry that is missing, refused by
// the loader's checks or has nothing to win is reported and passed over to the next playable level.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "levels/LevelCohortCategory.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "progression/GameManager.h"
#include "services/PrefsKeys.h"
#include "services/RemoteConfig.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// The playable document of these tests: one building for team 1 and one for team 2, with
// buildings_pos holding one position for each building in the same order. The cases that must be
// refused break one of these points.
const char* kGood = R"({"buildings": [{"team": 1, "id": 1}, {"team": 2, "id": 2}],
                        "buildings_pos": [{"x": 0, "y": 0, "z": -4}, {"x": 0, "y": 0, "z": 4}]})";

// The registered scenes only note their names in loaded_, so a test sees which scene the flow
// asked for without running a level. The catalogue comes from Catalogue(), which has to be called
// before the manager loads a level.
class UnplayableLevel : public ::testing::Test {
protected:
    void SetUp() override {
        // A tuning setting inherited from the shell would otherwise reach the tests and could
        // change their outcome.
        unsetenv("LUMENFALL_TUNING");
        Engine::Reset();
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        // The process id and the test name keep the directory apart from that of another test or a
        // parallel run, since TearDown deletes it with all its contents.
        tuning_ =
            fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()) + "_unplayable_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(tuning_);
        Tamber::SetTuningDirectory(tuning_);
        RemoteConfigLoader::InitializeABTest();
        PreferenceStore::OpenInMemory();
        // The callbacks capture this, so they are valid only as long as the fixture; TearDown
        // starts with an engine reset. They are registered after the reset in SetUp because that
        // reset clears the engine's state.
        for (const char* scene : {"Level_0", "JSONLevels", "Scene", "SceneStoryMode"})
            Engine::Get().RegisterScene(scene, [this, scene] { loaded_.push_back(scene); });
    }
    void TearDown() override {
        Engine::Reset();
        // The override set by Catalogue() returns the address of this fixture's cohort_. Left in
        // place, it would hand the next test a dangling pointer.
        GameManager::SetCohortCategoryOverride(nullptr);
        GameManager::ResetShared();
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        PreferenceStore::OpenInMemory();
        fs::remove_all(tuning_);
    }
    // A catalogue of these documents (name, text; an empty text is a file that cannot be read), one
    // onboarding level, used for every cohort.
    void Catalogue(const std::vector<std::pair<std::string, std::string>>& campaign,
                   const std::vector<std::pair<std::string, std::string>>& battle = {}) {
        auto c = std::make_shared<LevelJsonCategory>();
        c->name = "test.json";
        c->_onBoardingLevelCount = 1;
        for (const auto& [name, text] : campaign)
            c->_levelDatas.push_back(std::make_shared<const LevelDocument>(name, text));
        for (const auto& [name, text] : battle)
            c->_battleModeLevelDatas.push_back(std::make_shared<const LevelDocument>(name, text));
        // Every field points to the same catalogue, so the result does not depend on the cohort
        // the player falls into.
        for (auto& [name, field] : cohort_.Fields()) *field = c;
        GameManager::SetCohortCategoryOverride([this] { return &cohort_; });
    }
    GameManager* Create() {
        auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->autoContinue = false;
        return gm;
    }

    fs::path tuning_;
    LevelCohortCategory cohort_;
    std::vector<std::string> loaded_;
};

// Entries 2 to 5 each fail for a different reason, and the search has to pass all four in one
// call: it starts at level 2 and ends at level 6. Level numbers count from 1, so level 2 is the
// second document of the list.
TEST_F(UnplayableLevel, IsReportedAndTheNextPlayableLevelIsPlayed) {
    Catalogue({{"l1.json", kGood},
               {"missing.json", ""},
               {"object.json", R"({"buildings": {}})"},
               {"huge.json", R"({"buildings": [{"team": 1, "startScore": 10000000}, {"team": 2}],
                                 "buildings_pos": [{}, {}]})"},
               {"lonely.json", R"({"buildings": [{"team": 1}], "buildings_pos": [{}]})"},
               {"l6.json", kGood}});
    PrefsKeys::CurrentLevel.Set(2);
    LogCapture log;
    GameManager* gm = Create();
    // Unlike LoadCurrentLevel in the tests below, this call is also expected to load the level's
    // scene, which loaded_ checks. Exactly one entry there means that no scene was loaded for the
    // refused levels.
    gm->LoadCurrentLevelDelay();
    EXPECT_EQ(gm->CurrentLevelName(), "l6.json");
    EXPECT_EQ(gm->CurrentLevelData(), kGood);
    EXPECT_EQ(gm->LevelProgress(), 6) << "the skip is saved, so the next start does not meet them again";
    EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 6);
    EXPECT_EQ(gm->CurrentLevelDescription().playerCount, 2);
    EXPECT_EQ(loaded_, (std::vector<std::string>{"JSONLevels"}));

    const auto& skipped = gm->UnplayableLevels();
    // This has to be an ASSERT, because the loop below indexes skipped by the size of expected.
    ASSERT_EQ(skipped.size(), 4u);
    const std::vector<std::pair<int, std::string>> expected = {
        {2, "missing.json: the file is missing, unreadable or empty"},
        {3, "object.json: buildings must be a list"},
        {4, "huge.json: buildings[0] (id 0): startScore is 10000000"},
        {5, "lonely.json: every building belongs to the player"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(skipped[i].levelNumber, expected[i].first);
        // Only a part of the problem text is compared, so the loader may add details after it. The
        // log check leaves its bracket open for the same reason.
        EXPECT_NE(skipped[i].problem.find(expected[i].second), std::string::npos) << skipped[i].problem;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "GameManager: level " + std::to_string(expected[i].first) +
                                                      " cannot be played (" + expected[i].second));
    }
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "GameManager: level 6 is played instead of level 2"));
}

// The counterpart of the test above: with level 2 playable the check must leave no trace, neither
// a skipped entry nor a moved progress nor a log line.
TEST_F(UnplayableLevel, APlayableLevelIsChosenAsBefore) {
    Catalogue({{"l1.json", kGood}, {"l2.json", kGood}});
    PrefsKeys::CurrentLevel.Set(2);
    LogCapture log;
    GameManager* gm = Create();
    gm->LoadCurrentLevel();
    EXPECT_EQ(gm->CurrentLevelName(), "l2.json");
    EXPECT_EQ(gm->LevelProgress(), 2);
    EXPECT_TRUE(gm->UnplayableLevels().empty());
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0);
}

TEST_F(UnplayableLevel, TheCampaignWrapsAroundToAPlayableEntry) {
    // Level 2 is the last entry (one onboarding level); level 3 wraps around to the first.
    Catalogue({{"l1.json", kGood}, {"bad.json", "{"}});
    // The text "{" is not valid JSON, so level 2 is refused. The progress then becomes 3 and not
    // 1: the level number goes on counting while the catalogue entry wraps around.
    PrefsKeys::CurrentLevel.Set(2);
    GameManager* gm = Create();
    gm->LoadCurrentLevel();
    EXPECT_EQ(gm->CurrentLevelName(), "l1.json");
    EXPECT_EQ(gm->LevelProgress(), 3);
}

// Both entries are refused, one for its empty text and one for being a list instead of an object.
// The search has to end after going round the catalogue, and the numbers it tried on the way must
// not be saved.
TEST_F(UnplayableLevel, NoPlayableEntryLoadsNoLevelAndKeepsTheProgress) {
    Catalogue({{"a.json", ""}, {"b.json", "[]"}});
    PrefsKeys::CurrentLevel.Set(2);
    LogCapture log;
    GameManager* gm = Create();
    gm->LoadCurrentLevelDelay();
    EXPECT_TRUE(gm->CurrentLevelData().empty());
    EXPECT_TRUE(loaded_.empty()) << "no empty level is started";
    EXPECT_EQ(gm->LevelProgress(), 2);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "GameManager: no playable level in the level catalogue test.json"));
}

// Only the middle one of the three battle entries is playable: b1.json has no text and b3.json has
// no buildings. Each of the twelve loads has to end on b2.json, whichever entry it starts from, so
// a search starting at b3.json must wrap around.
TEST_F(UnplayableLevel, BattleModeTakesTheNextEntryOfItsPool) {
    Catalogue({{"l1.json", kGood}}, {{"b1.json", ""}, {"b2.json", kGood}, {"b3.json", "{}"}});
    PrefsKeys::CurrentLevel.Set(2);
    GameManager* gm = Create();
    gm->ChangeGameMode(EGameMode::BATTLE);
    for (int i = 0; i < 12; ++i) {
        gm->LoadCurrentLevel();
        EXPECT_EQ(gm->CurrentLevelName(), "b2.json");
        EXPECT_EQ(gm->LevelProgress(), 2) << "battle mode has no level number to move";
    }
}

}  // namespace
}  // namespace lf
