// Tuning records and their loader: defaults without any tuning, partial and unknown members, malformed
// files, reloads, the development override, the boot scene, and the shipped DefaultJsons.
#include "services/RemoteConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Tamber.h"
#include "services/Preload.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// Temporary files of this process: the same tests of several builds may run at the same time.
fs::path TempRoot() {
    // The running test's name too: under node every process has the same id, and ctest runs tests side
    // by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, so the suffix is empty and only the process id
    // tells the paths apart. Inside one the path ends like
    // lf_tests_812_RemoteConfigTest_SdkNotificationLoadsAtOnce.
    const std::string name = test ? std::string("_") + test->test_suite_name() + "_" + test->name() : "";
    return fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()) + name);
}

// The engine, Tamber and the loader keep static state, so each test starts and ends by resetting
// all three. It also gets its own empty tuning directory, so a test sees only the tuning it
// writes, unless it switches to the shipped one.
class RemoteConfigTest : public ::testing::Test {
protected:
    // The environment variable goes first, so a value exported in the caller's shell cannot differ
    // between machines. The tuning directory is set after Tamber's reset, which would otherwise
    // come between the setting and its use.
    void SetUp() override {
        unsetenv("LUMENFALL_TUNING");
        Engine::Reset();
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        dir_ = TempRoot() /
               ("lf_tuning_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An earlier run that was killed may have left files under the same name, and they would
        // be merged into this test's tuning. Removing a path that does not exist is no error, and
        // create_directories makes the parent as well.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Tamber::SetTuningDirectory(dir_);  // empty: no tuning at all
    }
    // The static state is reset again so that nothing loaded here reaches the next test in the
    // same process. The files go last, once nothing refers to the directory any more.
    void TearDown() override {
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        Engine::Reset();
        fs::remove_all(dir_);
    }
    // Puts one tuning file in place and makes Tamber read the directory again. The temporary
    // stream is closed at the end of its own statement, so the text is on disk before ReloadTuning
    // runs. Writing the same name twice replaces the file. The records themselves change only with
    // the next InitializeABTest, which each test calls on its own.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        Tamber::ReloadTuning();
    }
    fs::path dir_;
};

// The defaults the game's tuning documents name, one row per record: any drift in a constructor shows here.
struct DefaultsCase {
    // Must be one of the names Written knows; any other name fails the test there.
    const char* record;
    // Only the members listed here are compared. A field added to a record without a row here goes
    // unnoticed.
    Json expected;  // the members to check, as JSON
};

// Turns a record name into that record's current values as JSON. It goes through Get, so the
// result depends on the load state: defaults before the first load, defaults plus tuning after it.
Json Written(const std::string& record) {
// The name compared and the type fetched come from the same macro argument, so the two cannot
// drift apart. A new record needs one more line in the list below.
#define LF_RECORD(T) \
    if (record == #T) return JsonWriteRecord(RemoteConfigLoader::Get<T>());
    LF_RECORD(RemoteConfigSettings)
    LF_RECORD(MultiplayerSettings)
    LF_RECORD(EndGameMultiplierRVConfig)
    LF_RECORD(FSDuringGameplayConfig)
    LF_RECORD(FastForwardConfig)
    LF_RECORD(PowerUpsConfig)
    LF_RECORD(GoldenTowerConfig)
    LF_RECORD(LevelOrderConfig)
    LF_RECORD(MultiplyArmyConfig)
    LF_RECORD(IncrementalConfig)
    LF_RECORD(FinishConditionFasterConfig)
    LF_RECORD(SkipLevelConfig)
    LF_RECORD(WinStreakConfig)
    LF_RECORD(EnvironmentHazardConfig)
    LF_RECORD(ProgressionStarsConfig)
    LF_RECORD(AirshipConfig)
    LF_RECORD(BuildingSkinsConfig)
    LF_RECORD(NewShopConfig)
    LF_RECORD(LightSkinShopConfig)
#undef LF_RECORD
    ADD_FAILURE() << "unknown record " << record;
    // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
    // value. Control therefore goes on, and the caller gets an empty Json for the unknown name.
    return Json();
}

// The result is dereferenced without a check, so the text must be valid JSON. The callers pass
// only literals from the table below.
Json Parse(const char* text) {
    return *Json::Parse(text, "expected");
}

TEST_F(RemoteConfigTest, NoTuningGivesEveryConstructorDefault) {
    // The tuning directory is empty, so the load has nothing to apply and each record stays as its
    // constructor left it. A load without any tuning still counts as a finished one.
    RemoteConfigLoader::InitializeABTest();
    ASSERT_TRUE(RemoteConfigLoader::IsInitialized());

    // One row for each of the 19 records Written can fetch. When a default is changed on purpose,
    // its row has to change with it.
    const DefaultsCase cases[] = {
        {"RemoteConfigSettings",
         Parse(
             R"({"coinsOnLevels":false,"crownCollection":false,"mapProgression":false,"OnboardingButtonPopup":false,
                  "OnboardingSmall":false,"prolongedWin":false,"newProgressionLevels":false,"newProgressionLevels2":false,
                  "newLevels100":false,"puShopFeedback":false,"fakeMultiplayer":false,"StoryMode":false,
                  "dailyChallenge":false,"dailyChallengeHearts":3,"dailyChallengeAllowFreezeRv":false,
                  "deactivateDepthInGamePlay":false})")},
        {"MultiplayerSettings", Parse(R"({"checkPing":false,"enableMegaMultiplayer":false})")},
        {"EndGameMultiplierRVConfig", Parse(R"({"UseFS":false,"MinimalCoinToShow":50})")},
        {"FSDuringGameplayConfig",
         Parse(R"({"IsEnabled":false,"SecondsBetweenAds":60.0,"DontShowAdBeforeLevel":5})")},
        {"FastForwardConfig",
         Parse(R"({"enabled":false,"fastForwardSpeed":5.0,"useFastForwardCallToAction":true,
                                        "priceInCoins":30,"minimumLevel":5})")},
        {"PowerUpsConfig",
         Parse(R"({"IsEnabled":false,"UseClickInsteadOfDragDrop":true,"MeteorUnlockAtLevel":1,
                                     "MeteorRefreshTimeSeconds":[300.0],"MeteorDamage":10,"GrowBoostUnlockAtLevel":2,
                                     "GrowBoostRefreshTimeSeconds":[400.0],"GrowScoreToAdd":20,"FreezeUnlockAtLevel":3,
                                     "FreezeRefreshTimeSeconds":[600.0],"FreezeDuration":15,"ShieldUnlockAtLevel":4,
                                     "ShieldRefreshTimeSeconds":[250.0],"ShieldDuration":15,
                                     "NotificationTitle":"PowerUps ready",
                                     "NotificationDescription":"All your power ups are available!"})")},
        {"GoldenTowerConfig",
         Parse(R"({"IsEnabled":false,"UseFS":false,"BoostSpawnRate":2.0,"BoostDuration":5.0,
                                        "ExcludedLevels":[]})")},
        {"LevelOrderConfig", Parse(R"({"IsEnabled":false,"Use100Levels":false,"OrderedLevels":""})")},
        {"MultiplyArmyConfig", Parse(R"({"Multiplier":1})")},
        {"IncrementalConfig", Parse(R"({"enabled":false,"startFloorsMinimumGameCount":5,
              "startFloorsCost":[250,-1,500,-1,1000,-1,2000,-1,4000,-1,8000,-1,16000,-1,32000,-1],
              "startFloorsAmount":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16],
              "canDowngradeToFs":true,"fsAlwaysReplacesRV":false})")},
        {"FinishConditionFasterConfig", Parse(R"({"IsEnabled":false})")},
        {"SkipLevelConfig", Parse(R"({"IsEnabled":false,"UseFS":false})")},
        {"WinStreakConfig", Parse(R"({"IsEnabled":false,"UseFS":false,"StartWinStreakAtLevel":5,
                                      "ScoreBoostPerWin":[],"FloorBoostPerWin":[]})")},
        {"EnvironmentHazardConfig",
         Parse(R"({"IsEnabled":false,"SecondsBetweenHazards":20.0,"UIWarningSeconds":7.0,
                                              "IceTornadoLevels":[],"MeteorLevels":[],"ThunderLevels":[]})")},
        {"ProgressionStarsConfig", Parse(R"({"enabled":false,"firstLockLevel":10,"nbLevelsBetweenLock":5,
              "maximumTimeForStar1":420.0,"maximumTimeForStar2":180.0,"maximumTimeForStar3":60.0,
              "maxNbBuildingsLostForStar1":1,"maxNbBuildingsLostForStar2":-1,"maxNbBuildingsLostForStar3":-1,
              "amountOfStarsToUnlockSection":[10,7,10,12]})")},
        {"AirshipConfig", Parse(R"({"enabled":false,"minDelayBetweenDrops":10,"inactiveTimeToStartDrop":2,
              "numberOfFreeAirshipsStart":5,"numberOfAirshipsBetweenFS":3,"rewardWeight_coins":0.4,
              "rewardWeight_growth":0.2,"rewardWeight_freeze":0.2,"rewardWeight_meteor":0.1,
              "rewardWeight_shield":0.1,"rewardAmount_coins":50})")},
        {"BuildingSkinsConfig",
         Parse(R"({"IsEnabled":false,"SkinCost":1000,"SkinOnNeutralBuildings":false})")},
        {"NewShopConfig", Parse(R"({"IsEnabled":false,"FreeCoinValue":100,"EnableFreeSkinRV":true})")},
        {"LightSkinShopConfig", Parse(R"({"enabled":false,"nbCards":1})")},
    };
    // The walk goes over the expected members and looks each one up in the written record, so a
    // mismatch names the exact field, such as AirshipConfig.minDelayBetweenDrops.
    for (const auto& c : cases) {
        const Json written = Written(c.record);
        for (const auto& member : c.expected.Members()) {
            // Fatal, because the next check indexes the member and a missing key has no value to
            // compare. A renamed field stops the test here; a wrong value only adds a failure and
            // the walk goes on.
            ASSERT_TRUE(written.Contains(member.key)) << c.record << "." << member.key;
            EXPECT_EQ(written[member.key], member.value)
                << c.record << "." << member.key << " is " << written[member.key].Dump();
        }
    }
}

// Reading a record early must neither trigger a load nor pin the default: the same Get returns 1
// before InitializeABTest and 4 after it.
TEST_F(RemoteConfigTest, RecordsReadBeforeTheFirstLoadAreDefaults) {
    EXPECT_FALSE(RemoteConfigLoader::IsInitialized());
    // Write already makes Tamber read this value, so the default seen below shows that the loader,
    // not the tuning source, holds it back.
    Write("a.json", R"({"MultiplyArmyConfig": {"Multiplier": 4}})");
    // Not loaded yet: the tuning is not consulted.
    EXPECT_EQ(RemoteConfigLoader::Get<MultiplyArmyConfig>().Multiplier, 1);
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(RemoteConfigLoader::Get<MultiplyArmyConfig>().Multiplier, 4);
    // A multiplier of 4 passes through SafeMultiplier unchanged.
    EXPECT_EQ(RemoteConfigLoader::Get<MultiplyArmyConfig>().SafeMultiplier(), 4);
}

TEST_F(RemoteConfigTest, PartialRecordsKeepDefaultsAndUnknownNamesAreIgnoredWithAWarning) {
    // Three kinds of mismatch in one file: a field its record lacks, a value of the wrong type,
    // and a record nobody knows. Valid members stand beside the bad ones to show that they still
    // apply.
    Write("tuning.json", R"({
        "WinStreakConfig": {"IsEnabled": true, "ScoreBoostPerWin": [100, 125], "SomethingNew": 12},
        "FastForwardConfig": {"fastForwardSpeed": "fast", "priceInCoins": 0},
        "UnknownRecord": {"x": 1}
    })");
    // The capture starts after Write has reloaded the tuning, so the warnings checked below are
    // those raised by the load itself.
    LogCapture log;
    RemoteConfigLoader::InitializeABTest();
    const auto& ws = RemoteConfigLoader::Get<WinStreakConfig>();
    EXPECT_TRUE(ws.IsEnabled);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(ws.ScoreBoostPerWin, (std::vector<int>{100, 125}));
    EXPECT_EQ(ws.StartWinStreakAtLevel, 5);  // not in the tuning: default
    const auto& ff = RemoteConfigLoader::Get<FastForwardConfig>();
    EXPECT_FLOAT_EQ(ff.fastForwardSpeed, 5);  // wrong type: default kept, with a warning
    // Zero is a real value and not a sign of absence, so it replaces the default of 30. The
    // wrongly typed field before it does not stop the rest of the record from being read.
    EXPECT_EQ(ff.priceInCoins, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "fastForwardSpeed"));
    // A name the game does not know changes nothing, but a typo must not pass unseen: the warning names
    // the file, the record and the field.
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "tuning.json: record \"WinStreakConfig\" has no field \"SomethingNew\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "tuning.json: unknown record \"UnknownRecord\""));
}

TEST_F(RemoteConfigTest, MalformedTuningFileIsReportedAndSkipped) {
    Write("a_good.json", R"({"GoldenTowerConfig": {"IsEnabled": true}})");
    // The doubled comma stands on the second line of the text, after the line break, which is why
    // the error is expected to start with b_bad.json:2.
    Write("b_bad.json", "{\n  \"PowerUpsConfig\": {\"IsEnabled\": true,,}\n}");
    LogCapture log;
    // Write already reloaded the files, but before the capture existed. Reading them again puts
    // the parse error into the captured log.
    Tamber::ReloadTuning();
    RemoteConfigLoader::InitializeABTest();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "b_bad.json:2:")) << "the error names the file and line";
    EXPECT_TRUE(RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled);
    // The switch is set to true before the faulty comma, yet nothing of that file is applied: a
    // file counts as a whole or not at all.
    EXPECT_FALSE(RemoteConfigLoader::Get<PowerUpsConfig>().IsEnabled);
    // One unreadable file must not keep the game from finishing its load.
    EXPECT_TRUE(RemoteConfigLoader::IsInitialized());
}

TEST_F(RemoteConfigTest, OverrideFileWinsOverTheShippedTuning) {
    Write("shipped.json", R"({"SkipLevelConfig": {"IsEnabled": true, "UseFS": true}})");
    // The override lies beside the tuning directory and not in it; inside, it would also be read
    // as one of the shipped files. It is written directly, since Write can only reach the
    // directory.
    const fs::path overrideFile = dir_.parent_path() / (dir_.filename().string() + "_override.json");
    std::ofstream(overrideFile) << R"({"SkipLevelConfig": {"UseFS": false}})";
    Tamber::SetTuningOverrideFile(overrideFile);
    // The folder and the override are read together here, before the load turns the merged result
    // into records.
    Tamber::ReloadTuning();
    RemoteConfigLoader::InitializeABTest();
    // The merge goes member by member. The override names only UseFS, so IsEnabled keeps the
    // shipped true while UseFS changes from true to false.
    EXPECT_TRUE(RemoteConfigLoader::Get<SkipLevelConfig>().IsEnabled);
    EXPECT_FALSE(RemoteConfigLoader::Get<SkipLevelConfig>().UseFS);
    // TearDown deletes only dir_, so this file has to be removed here. The checks above are not
    // fatal, so this line is reached even when they fail.
    fs::remove(overrideFile);
}

TEST_F(RemoteConfigTest, EveryLoadRaisesTheEventAndReplacesTheRecords) {
    Write("a.json", R"({"MultiplyArmyConfig": {"Multiplier": 2}})");
    int early = 0, late = 0;
    // The handlers capture the counters by reference, so they are usable only while this test body
    // runs.
    RemoteConfigLoader::OnInitFinishedEvent.Add([&] { ++early; });
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(early, 1);

    // Deliberately a reference and not a copy: it must survive the next load, because callers may
    // still hold one from before.
    const MultiplyArmyConfig& old = RemoteConfigLoader::Get<MultiplyArmyConfig>();
    // A subscriber added after the event fired waits for the next load.
    RemoteConfigLoader::OnInitFinishedEvent.Add([&] { ++late; });
    EXPECT_EQ(late, 0);

    // The same file name replaces the first version, so only the multiplier of 3 is left for the
    // second load.
    Write("a.json", R"({"MultiplyArmyConfig": {"Multiplier": 3}})");
    RemoteConfigLoader::InitializeABTest();
    // A subscription outlives the load it was made for: the first handler runs again, while the
    // second has seen only this one load.
    EXPECT_EQ(early, 2);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(RemoteConfigLoader::Get<MultiplyArmyConfig>().Multiplier, 3);
    EXPECT_EQ(old.Multiplier, 2) << "a reference to the old record keeps the old values";
}

TEST_F(RemoteConfigTest, RecordsOutsideTheLoadersListAreFetchedOnFirstUse) {
    // QualityTunerConfig and FlightModeConfig are not among the records Written lists, so this
    // test covers the other way a record is filled, at its first Get.
    Write("a.json", R"({"QualityTunerConfig": {"enabled": true, "maxQualityLevel": 4}})");
    // This early read must not be remembered as the fetched record, or the load below would go on
    // returning the defaults.
    EXPECT_FALSE(RemoteConfigLoader::Get<QualityTunerConfig>().enabled) << "not loaded yet: defaults";
    RemoteConfigLoader::InitializeABTest();
    const QualityTunerConfig& first = RemoteConfigLoader::Get<QualityTunerConfig>();
    EXPECT_TRUE(first.enabled);
    EXPECT_EQ(first.maxQualityLevel, 4);
    EXPECT_EQ(RemoteConfigLoader::Get<FlightModeConfig>().AllowedGames, 1)
        << "absent from the tuning: defaults";

    // A reload has to forget records fetched on demand as well; otherwise the first fetch would
    // hide this new value for the rest of the run.
    Write("a.json", R"({"QualityTunerConfig": {"enabled": false}})");
    RemoteConfigLoader::InitializeABTest();
    EXPECT_FALSE(RemoteConfigLoader::Get<QualityTunerConfig>().enabled) << "a reload fetches it again";
    EXPECT_TRUE(first.enabled) << "the old record stays readable";
}

TEST_F(RemoteConfigTest, DevelopmentHolderReplacesSwitchesButNotStoryMode) {
    // The tuning and the holder give opposite values for both switches, so each result shows which
    // of the two it came from.
    Write("a.json", R"({"RemoteConfigSettings": {"StoryMode": true, "coinsOnLevels": false}})");
    GameObject* go = GameObject::Create("loader");
    auto* loader = go->AddComponent<RemoteConfigLoader>();
    loader->useDebug = true;
    ScriptableRemoteConfigSettings holder;
    holder.RemoteConfigSettings.coinsOnLevels = true;
    holder.RemoteConfigSettings.StoryMode = false;
    // The holder and useDebug have to be in place before the load, since that is when they are
    // applied over the tuning.
    loader->_scriptableRemoteConfigSettings = holder;
    // The load is a static call and no frame has run, yet it picks up the settings of the
    // component created above.
    RemoteConfigLoader::InitializeABTest();
    EXPECT_TRUE(RemoteConfigLoader::Get<RemoteConfigSettings>().coinsOnLevels);
    // StoryMode stays true from the tuning although the holder says false: the holder does not
    // decide this one switch.
    EXPECT_TRUE(RemoteConfigLoader::Get<RemoteConfigSettings>().StoryMode);
}

TEST_F(RemoteConfigTest, BootSceneOpensMainOnceTheRecordsAreLoaded) {
    int mainBuilt = 0;
    // The scene's builder only counts, so the test can tell how often Main was opened without
    // building the real scene.
    Engine::Get().RegisterScene("Main", [&] { ++mainBuilt; });
    // The test never calls InitializeABTest itself; the load has to come from the boot components
    // as frames pass.
    GameObject::Create("loader")->AddComponent<RemoteConfigLoader>();
    auto* preload = GameObject::Create("preload")->AddComponent<Preload>();
    // Creating both components is not enough to load anything. The loop that follows allows at
    // most four frames and stops as soon as Main is built.
    EXPECT_FALSE(RemoteConfigLoader::IsInitialized());
    // The emergency delay: a zero real-time wait, then the next frame.
    for (int i = 0; i < 4 && mainBuilt == 0; ++i) Engine::Get().Tick(1.0 / 60);
    EXPECT_TRUE(RemoteConfigLoader::IsInitialized());
    EXPECT_EQ(mainBuilt, 1);
    EXPECT_EQ(Engine::Get().ActiveSceneName(), "Main");
    (void)preload;
    // Further frames with the records loaded would show a boot step that fires on each tick
    // instead of once.
    for (int i = 0; i < 3; ++i) Engine::Get().Tick(1.0 / 60);
    EXPECT_EQ(mainBuilt, 1) << "Main is opened once";
}

TEST_F(RemoteConfigTest, SdkNotificationLoadsAtOnce) {
    Write("a.json", R"({"FinishConditionFasterConfig": {"IsEnabled": true}})");
    // The component is created before Tamber starts, so that it is there when the notification is
    // raised.
    GameObject::Create("loader")->AddComponent<RemoteConfigLoader>();
    Tamber::Initialize();  // raises the SDK's init-finished notification
    // No Tick runs in this test, so the load must have happened inside the Initialize call and not
    // on a later frame.
    EXPECT_TRUE(RemoteConfigLoader::IsInitialized());
    EXPECT_TRUE(RemoteConfigLoader::Get<FinishConditionFasterConfig>().IsEnabled);
}

// The shipped tuning must parse cleanly, and every member it sets must be a field of its record: the
// record mapping ignores unknown members, so a misspelt switch would otherwise be silently off.
TEST_F(RemoteConfigTest, ShippedTuningNamesOnlyRealFields) {
    // An empty path leaves the fixture's own directory and goes back to the tuning that ships with
    // the game.
    Tamber::SetTuningDirectory({});  // the shipped DefaultJsons
    // The capture starts before the reload so that both parse errors and the warnings of the load
    // are counted.
    LogCapture log;
    Tamber::ReloadTuning();
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    const Json& tuning = Tamber::Tuning();
    // Without this check an empty tuning would pass the loop below, which would have nothing to
    // look at.
    ASSERT_FALSE(tuning.Members().empty());
    // The names must match those in Written, which is asked for each of them.
    const char* loaderRecords[] = {"RemoteConfigSettings",
                                   "MultiplayerSettings",
                                   "EndGameMultiplierRVConfig",
                                   "FSDuringGameplayConfig",
                                   "FastForwardConfig",
                                   "PowerUpsConfig",
                                   "GoldenTowerConfig",
                                   "LevelOrderConfig",
                                   "MultiplyArmyConfig",
                                   "IncrementalConfig",
                                   "FinishConditionFasterConfig",
                                   "SkipLevelConfig",
                                   "WinStreakConfig",
                                   "EnvironmentHazardConfig",
                                   "ProgressionStarsConfig",
                                   "AirshipConfig",
                                   "BuildingSkinsConfig",
                                   "NewShopConfig",
                                   "LightSkinShopConfig"};
    // Gives the set of field names a record has, as JSON. Only the names matter, so listed records
    // come with their loaded values and the others from a freshly constructed object.
    auto fieldsOf = [&](const std::string& name) -> Json {
        for (const char* r : loaderRecords)
            if (name == r) return Written(name);
        if (name == "QualityTunerConfig") return JsonWriteRecord(QualityTunerConfig{});
        if (name == "WinRewardDatas") return JsonWriteRecord(WinRewardDatas{});
        if (name == "FlightModeConfig") return JsonWriteRecord(FlightModeConfig{});
        if (name == "LevelOrderRs") return JsonWriteRecord(LevelOrderRs{});
        ADD_FAILURE() << "the shipped tuning holds an unknown record " << name;
        // After the failure an empty object is returned, so the loop can go on and report the
        // members of the unknown record too.
        return Json::Object();
    };
    for (const auto& record : tuning.Members()) {
        const Json fields = fieldsOf(record.key);
        // The tuning's own members are looked up in the record's fields, since a misspelt name
        // exists only on the tuning side.
        for (const auto& member : record.value.Members())
            EXPECT_TRUE(fields.Contains(member.key)) << record.key << "." << member.key << " is not a field";
    }
    // The switches the shipped build turns on (data/DefaultJsons/README.md).
    EXPECT_TRUE(RemoteConfigLoader::Get<PowerUpsConfig>().IsEnabled);
    EXPECT_TRUE(RemoteConfigLoader::Get<WinStreakConfig>().IsEnabled);
    EXPECT_TRUE(RemoteConfigLoader::Get<RemoteConfigSettings>().fakeMultiplayer);
    // The campaign opens on the world map, with stars and sections.
    EXPECT_TRUE(RemoteConfigLoader::Get<RemoteConfigSettings>().StoryMode);
    EXPECT_TRUE(RemoteConfigLoader::Get<ProgressionStarsConfig>().enabled);
}

// With the defaults the first section is levels 0 to 9 and later ones are five levels long. The
// upper bound is exclusive: level 10 already belongs to {10, 15}.
TEST(ProgressionStarsConfigTest, SectionsAndPricesWithTheDefaults) {
    ProgressionStarsConfig cfg;
    // Level 27 lies 17 past the first lock at 10; that is three whole steps of 5, so its section
    // starts at 25 and ends before 30.
    const std::pair<int, std::pair<int, int>> bounds[] = {{0, {0, 10}},   {9, {0, 10}},   {10, {10, 15}},
                                                          {14, {10, 15}}, {15, {15, 20}}, {27, {25, 30}}};
    for (const auto& [level, expected] : bounds)
        EXPECT_EQ(cfg.GetLevelsSectionBounds(level), expected) << level;
    // A section is named by its first level. 10, 15, 20 and 25 take the four prices 10, 7, 10 and
    // 12 in turn; 60 is past the end of the list and keeps the last price, while 0 gets the first.
    const std::pair<int, int> prices[] = {{0, 10}, {10, 10}, {15, 7}, {20, 10}, {25, 12}, {60, 12}};
    for (const auto& [section, expected] : prices)
        EXPECT_EQ(cfg.GetUnlockStarsForSection(section), expected) << section;
    // The result for level 12 is the one a step of 1 would give: a section holding just that
    // level.
    cfg.nbLevelsBetweenLock = 0;  // a broken tuning must not divide by zero
    EXPECT_EQ(cfg.GetLevelsSectionBounds(12), (std::pair<int, int>{12, 13}));
}

}  // namespace
}  // namespace lf
