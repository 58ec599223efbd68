// Tuning names the game does not know: every source (shipped folder file, override file, in-memory
// override) is checked on its own, so each warning names the file, the record and the field that has
// the typo; the shipped tuning itself has none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Log.h"
#include "platform/Tamber.h"
#include "services/RemoteConfig.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

class TuningNames : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("LUMENFALL_TUNING");
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        dir_ = fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()) + "_names_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "folder");
        Tamber::SetTuningDirectory(dir_ / "folder");
    }
    void TearDown() override {
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        fs::remove_all(dir_);
    }
    fs::path Write(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
        return path;
    }
    static int Warnings(const LogCapture& log, const std::string& part) {
        int n = 0;
        for (const LogLine& l : log.Lines())
            if (l.level == LogLevel::Warning && l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    fs::path dir_;
};

TEST_F(TuningNames, EachTypoIsNamedInTheSourceThatHasIt) {
    const fs::path shipped =
        Write(dir_ / "folder" / "a.json",
              R"({"AirshipConfig": {"enabeld": false}, "GoldenTowerConfig": {"IsEnabled": true}})");
    const fs::path overrideFile = Write(
        dir_ / "override.json", R"({"GoldenTowerConfig": {"BoostDuraton": 9}, "GoldenTowerConfg": {}})");
    Tamber::SetTuningOverrideFile(overrideFile);
    ASSERT_TRUE(Tamber::SetTuningOverride(R"({"AirshipConfig": {"enabled": true, "speed": 2}})", "sim.json"));

    LogCapture log;
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(Warnings(log, shipped.string() + ": record \"AirshipConfig\" has no field \"enabeld\""), 1);
    EXPECT_EQ(
        Warnings(log, overrideFile.string() + ": record \"GoldenTowerConfig\" has no field \"BoostDuraton\""),
        1);
    EXPECT_EQ(Warnings(log, overrideFile.string() + ": unknown record \"GoldenTowerConfg\""), 1);
    EXPECT_EQ(Warnings(log, "sim.json: record \"AirshipConfig\" has no field \"speed\""), 1);
    EXPECT_EQ(Warnings(log, "has no field"), 3) << "known names are not reported";
    // The unknown names change nothing; the known ones still apply.
    EXPECT_TRUE(RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled);
    EXPECT_TRUE(RemoteConfigLoader::Get<AirshipConfig>().enabled);
}

TEST_F(TuningNames, RecordsReadOnFirstUseAreKnownToo) {
    // Not in the loader's own list, but in the index: a field typo there is a field typo, not a record one.
    Write(dir_ / "folder" / "q.json",
          R"({"QualityTunerConfig": {"nonsense": 1}, "LevelOrderRs": {"levelOrder": []}})");
    LogCapture log;
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(Warnings(log, "record \"QualityTunerConfig\" has no field \"nonsense\""), 1);
    EXPECT_EQ(Warnings(log, "unknown record"), 0);
}

TEST_F(TuningNames, TheShippedTuningHasNoUnknownName) {
    Tamber::SetTuningDirectory({});  // the shipped DefaultJsons
    LogCapture log;
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(Warnings(log, "Tuning: "), 0);
    for (const LogLine& l : log.Lines()) ADD_FAILURE() << l.text;
}

}  // namespace
}  // namespace lf
