// The SDK facade: this edition's advertisement answers, tuning sources and their merge, initialisation,
// stored counts, cohort and the analytics log.
#include "platform/Tamber.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace lf {
namespace {

// A tuning record as the game declares them: defaults in the initialisers, fields in Visit.
struct ArmyRecord {
    // This is the top-level key the record is looked up by in a tuning source:
    // {"MultiplyArmyConfig": {"Multiplier": 2}} sets the field below it.
    static constexpr const char* kRecordName = "MultiplyArmyConfig";
    // The tests write other values than these initialisers, so reading a default back means that
    // no source reached the field.
    int Multiplier = 1;
    float Chance = 0.5f;
    bool Enabled = false;
    std::vector<int> Steps{1, 2};
    std::string Label = "default";

    // The visitor receives each JSON key with a mutable reference to its field, so one list of
    // fields serves whatever visitor is passed. A field left out here cannot be filled from
    // tuning.
    template <class V>
    void Visit(V& v) {
        v("Multiplier", Multiplier);
        v("Chance", Chance);
        v("Enabled", Enabled);
        v("Steps", Steps);
        v("Label", Label);
    }
};

// A record whose name comes from the trait instead of a member.
struct ThirdPartyRecord {
    int Value = 7;
    template <class V>
    void Visit(V& v) {
        v("Value", Value);
    }
};
}  // namespace

// A specialisation must stand in a namespace that encloses its template, so the unnamed namespace
// is closed before it and reopened after it. It must also come before the first use of the record
// with GetItemOrDefault.
template <>
struct TuningRecordName<ThirdPartyRecord> {
    static constexpr const char* value = "RenamedRecord";
};

namespace {
namespace fs = std::filesystem;

// Replaces the text of an existing file, but does not create its directory, which must already be
// there. The stream closes on return, so a reader that follows sees the whole text.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// getline drops the line ends, so a final newline adds no empty entry. A file that cannot be
// opened gives an empty list, which the callers' size checks then catch.
std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The facade and the preference store are reached through static calls and outlive a test. Each
// test therefore starts and ends with a Reset, and gets its own temporary directory and an
// in-memory store.
class TamberTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs a writable string ending in six X characters and puts the unique name in
        // their place, so dir_ may be taken from tmpl only after the call.
        std::string tmpl = (fs::temp_directory_path() / "lf-tamber-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::create_directories(Jsons());
        // The value is copied before unsetenv, which may invalidate the pointer from getenv.
        // Unsetting it keeps an override from the developer's shell out of the results.
        if (const char* env = getenv("LUMENFALL_TUNING")) savedEnv_ = env;
        unsetenv("LUMENFALL_TUNING");
        Tamber::Reset();
        Tamber::SetTuningDirectory(Jsons());
        PreferenceStore::OpenInMemory();
    }
    void TearDown() override {
        Tamber::Reset();
        // Closed before the directory is removed, because a test may have opened a store beneath
        // dir_.
        PreferenceStore::Close();
        // The last argument lets this overwrite whatever value a test left in the variable.
        if (savedEnv_) setenv("LUMENFALL_TUNING", savedEnv_->c_str(), 1);
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path Jsons() const { return dir_ / "DefaultJsons"; }

    fs::path dir_;
    std::optional<std::string> savedEnv_;
};

TEST_F(TamberTest, AdvertisementsAnswerAsThisEdition) {
    EXPECT_FALSE(Tamber::IsInterstitialAvailable());
    EXPECT_TRUE(Tamber::IsRewardedVideoAvailable());

    // Both callbacks run before the call returns, exactly once.
    int closed = 0;
    // The interstitial has just been reported as unavailable, yet its close callback still runs,
    // so a caller that goes on from the callback is not left waiting.
    Tamber::ShowInterstitial([&] { ++closed; }, false, "airship");
    EXPECT_EQ(closed, 1);
    std::vector<bool> results;
    Tamber::ShowRewardedVideo([&](bool completed) { results.push_back(completed); }, "double_mfzs");
    // Comparing the whole vector checks both the number of calls and the answer: one call, with
    // true.
    EXPECT_EQ(results, std::vector<bool>{true});

    // No callback is no crash.
    Tamber::ShowInterstitial(nullptr, true, "x");
    Tamber::ShowRewardedVideo(nullptr, "x");
}

TEST_F(TamberTest, RecordsWithoutTuningKeepConstructorDefaults) {
    const auto cfg = Tamber::GetItemOrDefault<ArmyRecord>();
    EXPECT_EQ(cfg.Multiplier, 1);
    // Exact comparison works because 0.5, like the other fractions these tests use for Chance, has
    // an exact binary form.
    EXPECT_EQ(cfg.Chance, 0.5f);
    EXPECT_EQ(cfg.Steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(cfg.Label, "default");
}

// The layers, lowest first, are the initialisers, the directory's files, the override file and the
// in-memory overrides. Label goes from "default" to "file" to "memory", while Multiplier goes from
// 1 to 2 to 3.
TEST_F(TamberTest, SourcesMergeFieldByFieldInOrder) {
    // File-name order: "10-late.json" sorts before "9-early.json", so the 9 file wins where both speak.
    WriteFile(Jsons() / "10-late.json", R"({"MultiplyArmyConfig": {"Multiplier": 2, "Chance": 0.25}})");
    WriteFile(Jsons() / "9-early.json",
              R"({"MultiplyArmyConfig": {"Multiplier": 3}, "RenamedRecord": {"Value": 1}})");
    // This name sorts after both .json files, so if the extension were ignored its 99 would win
    // over the 3 expected below.
    WriteFile(Jsons() / "notes.txt", R"({"MultiplyArmyConfig": {"Multiplier": 99}})");  // not a .json
    const fs::path overrideFile = dir_ / "override.json";
    WriteFile(overrideFile, R"({"MultiplyArmyConfig": {"Steps": [4, 5, 6], "Label": "file"}})");
    Tamber::SetTuningOverrideFile(overrideFile);
    ASSERT_TRUE(Tamber::SetTuningOverride(R"({"MultiplyArmyConfig": {"Label": "memory"}})"));
    ASSERT_TRUE(Tamber::SetTuningOverride(R"({"MultiplyArmyConfig": {"Enabled": true}})"));

    const auto cfg = Tamber::GetItemOrDefault<ArmyRecord>();
    EXPECT_EQ(cfg.Multiplier, 3);                                      // 9-early over 10-late
    EXPECT_EQ(cfg.Chance, 0.25f);                                      // only 10-late has it
    EXPECT_EQ(cfg.Steps, (std::vector<int>{4, 5, 6}));                 // override file; lists replace whole
    EXPECT_EQ(cfg.Label, "memory");                                    // in-memory over the file
    EXPECT_TRUE(cfg.Enabled);                                          // later in-memory overrides add up
    EXPECT_EQ(Tamber::GetItemOrDefault<ThirdPartyRecord>().Value, 1);  // named by the trait

    // Only the in-memory layer goes: Label falls back to "file" from the override file, not to
    // "default".
    Tamber::ClearTuningOverrides();
    EXPECT_EQ(Tamber::GetItemOrDefault<ArmyRecord>().Label, "file");
}

TEST_F(TamberTest, OverrideFileComesFromTheEnvironmentUnlessSet) {
    const fs::path fromEnv = dir_ / "env.json";
    const fs::path fromCall = dir_ / "call.json";
    WriteFile(fromEnv, R"({"MultiplyArmyConfig": {"Multiplier": 5}})");
    WriteFile(fromCall, R"({"MultiplyArmyConfig": {"Multiplier": 6}})");
    setenv("LUMENFALL_TUNING", fromEnv.c_str(), 1);
    // The variable was set after SetUp had prepared the facade, so the tuning is reloaded before
    // it is read.
    Tamber::ReloadTuning();
    EXPECT_EQ(Tamber::GetItemOrDefault<ArmyRecord>().Multiplier, 5);
    // The variable still names the file with 5, so reading 6 shows that an explicit path takes
    // precedence over it.
    Tamber::SetTuningOverrideFile(fromCall);
    EXPECT_EQ(Tamber::GetItemOrDefault<ArmyRecord>().Multiplier, 6);
}

TEST_F(TamberTest, BadTuningSourcesAreLoggedAndSkipped) {
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"a-malformed.json", "{\n  \"MultiplyArmyConfig\": {\"Multiplier\": 9,}\n}"},
        {"b-not-object.json", "[1, 2]"},
        {"c-empty.json", ""},
    };
    for (const auto& c : cases) WriteFile(Jsons() / c.file, c.text);
    WriteFile(Jsons() / "z-good.json", R"({"MultiplyArmyConfig": {"Chance": 1.0}})");

    // The capture must exist before the first read, since the files are loaded, and their errors
    // logged, by GetItemOrDefault and not when the directory is set.
    LogCapture log;
    const auto cfg = Tamber::GetItemOrDefault<ArmyRecord>();
    EXPECT_EQ(cfg.Multiplier, 1) << "a malformed file gives nothing, not half its content";
    EXPECT_EQ(cfg.Chance, 1.0f) << "the good file is still read";
    for (const auto& c : cases) {
        const std::string path = (Jsons() / c.file).string();
        EXPECT_TRUE(log.Contains(LogLevel::Error, path)) << c.file;
    }
    bool positioned = false, notObject = false;
    for (const auto& line : log.Lines()) {
        if (line.text.find("a-malformed.json:2:") != std::string::npos) positioned = true;
        // Both texts must be in the same log line; the path alone would match any message about
        // that file.
        if (line.text.find("b-not-object.json") != std::string::npos &&
            line.text.find("not an object") != std::string::npos)
            notObject = true;
    }
    EXPECT_TRUE(positioned) << "the error gives the line of the fault";
    EXPECT_TRUE(notObject);

    // A missing override file is an error too; the shipped values stay.
    log.Clear();
    Tamber::SetTuningOverrideFile(dir_ / "missing.json");
    EXPECT_EQ(Tamber::GetItemOrDefault<ArmyRecord>().Chance, 1.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, (dir_ / "missing.json").string()));

    // A malformed in-memory override is refused and changes nothing.
    log.Clear();
    EXPECT_FALSE(Tamber::SetTuningOverride("{\"MultiplyArmyConfig\": "));
    // This parses as JSON but is not an object, so it is refused just as the array file was.
    EXPECT_FALSE(Tamber::SetTuningOverride("3"));
    // Counted before the next read, so the total covers the two refused calls alone, one error
    // each.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(Tamber::GetItemOrDefault<ArmyRecord>().Chance, 1.0f);
}

TEST_F(TamberTest, WrongFieldTypeKeepsThatFieldsDefaultAndNamesTheFile) {
    WriteFile(Jsons() / "cfg.json", R"({"MultiplyArmyConfig": {"Multiplier": "two", "Chance": 0.75}})");
    LogCapture log;
    const auto cfg = Tamber::GetItemOrDefault<ArmyRecord>();
    EXPECT_EQ(cfg.Multiplier, 1);
    EXPECT_EQ(cfg.Chance, 0.75f);
    // A wrong type costs one field and gives a warning, unlike a source that cannot be parsed,
    // which is dropped whole with an error. Chance, beside the bad value, still becomes 0.75.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cfg.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Multiplier"));
}

TEST_F(TamberTest, InitializeRaisesTheNotificationAndCountsTheLaunchOnce) {
    EXPECT_FALSE(Tamber::IsInitialized());
    int raised = 0;
    bool initializedWhenRaised = false;
    Tamber::OnInitFinished() += [&] {
        ++raised;
        // Records the state as a listener sees it: the flag must already be true when the
        // notification is raised.
        initializedWhenRaised = Tamber::IsInitialized();
    };
    PreferenceStore::SetInt(Tamber::kAppLaunchesKey, 4);  // four earlier runs

    Tamber::Initialize();
    EXPECT_TRUE(Tamber::IsInitialized());
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(initializedWhenRaised);
    EXPECT_EQ(Tamber::GetAppLaunchCount(), 5);

    // A second notification in the same run reloads and raises again, but is not another launch.
    int late = 0;
    // Added after the first notification and never told of it, so it counts 1 where the earlier
    // listener, still subscribed, reaches 2.
    Tamber::OnInitFinished() += [&] { ++late; };
    WriteFile(Jsons() / "cfg.json", R"({"MultiplyArmyConfig": {"Multiplier": 8}})");
    Tamber::Initialize();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(Tamber::GetAppLaunchCount(), 5);
    EXPECT_EQ(Tamber::GetItemOrDefault<ArmyRecord>().Multiplier, 8) << "initialising reloads the files";
}

TEST_F(TamberTest, GamesAreCountedWhenTheyFinish) {
    EXPECT_EQ(Tamber::GetGamesPlayedCount(), 0);
    Tamber::OnGameStarted(1);
    EXPECT_EQ(Tamber::GetGamesPlayedCount(), 0);
    Tamber::OnGameFinished(true, 30, 1);
    Tamber::OnGameStarted(2);
    // A lost game counts as well: the two finishes differ in outcome and score, and each adds one.
    Tamber::OnGameFinished(false, 0, 2);
    EXPECT_EQ(Tamber::GetGamesPlayedCount(), 2);
    EXPECT_EQ(PreferenceStore::GetInt(Tamber::kGamesPlayedKey), 2) << "kept in the store across runs";
}

TEST_F(TamberTest, CohortAndEditionFlag) {
    EXPECT_EQ(Tamber::GetPlayerCohort(), "");
    PreferenceStore::SetString(Tamber::kCohortKey, "auto_start");
    EXPECT_EQ(Tamber::GetPlayerCohort(), "auto_start");
    Tamber::SetPlayerCohortOverride("control");
    EXPECT_EQ(Tamber::GetPlayerCohort(), "control");
    Tamber::SetPlayerCohortOverride("");  // an override can also say "no cohort"
    EXPECT_EQ(Tamber::GetPlayerCohort(), "");
    // nullopt removes the override, where an empty string is itself an override. The stored
    // "auto_start" shows again, so overriding never wrote to the store.
    Tamber::SetPlayerCohortOverride(std::nullopt);
    EXPECT_EQ(Tamber::GetPlayerCohort(), "auto_start");

    EXPECT_FALSE(Tamber::IsChinaEdition());
    Tamber::SetChinaEdition(true);
    EXPECT_TRUE(Tamber::IsChinaEdition());
    Tamber::Reset();
    EXPECT_FALSE(Tamber::IsChinaEdition());
}

TEST_F(TamberTest, EventsAreLoggedAsJsonLinesAndRaised) {
    // Takes the place of the in-memory store from SetUp; the analytics log goes into the directory
    // of a store opened on disk.
    ASSERT_TRUE(PreferenceStore::Open(dir_ / "data"));
    double now = 1700000000.5;
    // The clock reads now by reference, so adding 2 below moves the next events to 1700000002.5.
    // The half second is exact in a double, which lets the times be compared for equality.
    Tamber::SetClock([&] { return now; });
    std::vector<AnalyticsEvent> raised;
    Tamber::OnAnalyticsEvent() += [&](const AnalyticsEvent& e) { raised.push_back(e); };

    // The note holds a quote, a newline and non-ASCII text. The newline has to be escaped in the
    // file, or this event would spread over two lines and the count of three would fail.
    Tamber::TrackCustomEvent("finish_menu",
                             {{"level_number", 12},
                              {"multiplier_value", 2.5f},
                              {"rv_watched", false},
                              {"note", "quote \" newline \n 金币"}},
                             {"Mixpanel", "GameAnalytics"});
    now += 2;
    // The caller's properties are joined to the event's own: the logged line has both level_number
    // 3 and mode.
    Tamber::OnGameStarted(3, {{"mode", "CAMPAIGN"}});
    Tamber::OnGameFinished(true, 40, 3);

    const fs::path logFile = dir_ / "data" / "analytics.jsonl";
    EXPECT_EQ(Tamber::AnalyticsLogPath(), logFile);
    const auto lines = ReadLines(logFile);
    // Asserted, not just expected, because the lines and events are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(raised.size(), 3u);

    auto first = Json::Parse(lines[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["name"].AsString(), "finish_menu");
    ASSERT_EQ((*first)["providers"].size(), 2u);
    // The typed zero selects access by index; a plain 0 can also convert to a null pointer, as if
    // it were a key.
    EXPECT_EQ((*first)["providers"][size_t{0}].AsString(), "Mixpanel");
    EXPECT_EQ((*first)["providers"][size_t{1}].AsString(), "GameAnalytics");
    const Json& props = (*first)["properties"];
    EXPECT_TRUE(props["level_number"].IsInt());
    EXPECT_EQ(props["level_number"].AsInt(), 12);
    EXPECT_TRUE(props["multiplier_value"].IsFloat());
    EXPECT_EQ(props["multiplier_value"].AsFloat(), 2.5);
    EXPECT_TRUE(props["rv_watched"].IsBool());
    EXPECT_EQ(props["note"].AsString(), "quote \" newline \n 金币");
    EXPECT_EQ((*first)["time"].AsFloat(), 1700000000.5);
    EXPECT_EQ(raised[0].ToJson(), *first) << "the raised event is the logged one";

    auto started = Json::Parse(lines[1]);
    ASSERT_TRUE(started);
    EXPECT_EQ((*started)["name"].AsString(), "game_started");
    EXPECT_EQ((*started)["properties"]["level_number"].AsInt(), 3);
    EXPECT_EQ((*started)["properties"]["mode"].AsString(), "CAMPAIGN");
    EXPECT_EQ((*started)["time"].AsFloat(), 1700000002.5);

    auto finished = Json::Parse(lines[2]);
    ASSERT_TRUE(finished);
    EXPECT_EQ((*finished)["name"].AsString(), "game_finished");
    EXPECT_EQ((*finished)["properties"]["level_complete"].AsBool(), true);
    EXPECT_EQ((*finished)["properties"]["score"].AsInt(), 40);

    // A reopened store appends to the same file.
    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(dir_ / "data"));
    Tamber::TrackCustomEvent("later", {});
    // Three lines from before the store was closed plus the new one, so opening did not truncate
    // the file.
    EXPECT_EQ(ReadLines(logFile).size(), 4u);
}

TEST_F(TamberTest, InMemoryStoreKeepsNoLogUnlessAPathIsSet) {
    int raised = 0;
    Tamber::OnAnalyticsEvent() += [&](const AnalyticsEvent&) { ++raised; };
    EXPECT_EQ(Tamber::AnalyticsLogPath(), fs::path());
    Tamber::TrackCustomEvent("nowhere", {});
    EXPECT_EQ(raised, 1) << "listeners hear events even when no file keeps them";

    // The test does not create the logs directory, so writing the first event has to.
    const fs::path explicitPath = dir_ / "logs" / "events.jsonl";
    Tamber::SetAnalyticsLogPath(explicitPath);
    Tamber::TrackCustomEvent("somewhere", {{"a", 1}});
    const auto lines = ReadLines(explicitPath);
    // One line only: the event tracked before the path was set is not written afterwards.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ((*Json::Parse(lines[0]))["name"].AsString(), "somewhere");
}

TEST_F(TamberTest, UnwritableAnalyticsLogIsReportedOnce) {
    WriteFile(dir_ / "plain-file", "x");
    // A path beneath a regular file can never be opened, whatever rights the test runs with, so
    // each write fails.
    Tamber::SetAnalyticsLogPath(dir_ / "plain-file" / "analytics.jsonl");
    int raised = 0;
    Tamber::OnAnalyticsEvent() += [&](const AnalyticsEvent&) { ++raised; };
    LogCapture log;
    Tamber::TrackCustomEvent("a", {});
    Tamber::TrackCustomEvent("b", {});
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "plain-file"));
    EXPECT_EQ(raised, 2);
}

TEST(AnalyticsValueTest, ConversionsKeepTheKindOfValue) {
    // A string literal converts to bool more readily than to std::string, so text passed this way
    // must be checked to remain a string.
    EXPECT_TRUE(AnalyticsValue("text").IsString());
    EXPECT_TRUE(AnalyticsValue(std::string("text")).IsString());
    EXPECT_TRUE(AnalyticsValue(true).IsBool());
    EXPECT_TRUE(AnalyticsValue(3).IsInt());
    EXPECT_TRUE(AnalyticsValue(3L).IsInt());
    EXPECT_TRUE(AnalyticsValue(2.5).IsFloat());
    EXPECT_TRUE(AnalyticsValue(2.5f).IsFloat());
    // Widened to double, 0.1f is about 0.100000001490116; the text has to be the short form of the
    // float, without those extra digits.
    EXPECT_EQ(AnalyticsValue(0.1f).ToString(), "0.1");
    EXPECT_EQ(AnalyticsValue(7).ToString(), "7");
    EXPECT_EQ(AnalyticsValue(false).ToString(), "false");
    // Text comes back without the quotes it would have as JSON.
    EXPECT_EQ(AnalyticsValue("x y").ToString(), "x y");
}

}  // namespace
}  // namespace lf
