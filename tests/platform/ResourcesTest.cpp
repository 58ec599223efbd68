// Finding the data folder and loading files from it, including refusing paths that leave it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// A private data folder with a few files, and LUMENFALL_DATA / SetDataDir restored afterwards.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because unsetenv may invalidate the pointer from
        // getenv. savedEnv_ stays empty when the variable was not set, so TearDown can tell
        // "unset" from "set to an empty string".
        if (const char* env = std::getenv("LUMENFALL_DATA")) savedEnv_ = env;
        unsetenv("LUMENFALL_DATA");
        // Process id plus test name keeps test processes running in parallel out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("lf_resources_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir_ = root_ / "data";
        // Clears leftovers of an interrupted run whose process id has come round again.
        fs::remove_all(root_);
        fs::create_directories(dir_ / "levels");
        Write("levels/level_1.json", R"({"buildings": [], "isVariationPossible": true})");
        Write("levels/broken.json", "{\n  \"buildings\": [1, 2,,]\n}");
        // The explicit length carries the text past its NUL: 9 bytes for the first line, 8 for the
        // second, 1 NUL and 6 for "binary" make 24. Without it the string would end after 17.
        Write("notes.txt", std::string("line one\nline two\0binary", 24));
        Write("../outside.txt", "secret");  // next to the data folder, must stay unreachable
        Resources::SetDataDir(dir_);
    }
    // Runs even after a failed ASSERT in the test body, so the override and the variable do not
    // leak into later tests.
    void TearDown() override {
        Resources::SetDataDir({});
        if (savedEnv_) {
            setenv("LUMENFALL_DATA", savedEnv_->c_str(), 1);
        } else {
            unsetenv("LUMENFALL_DATA");
        }
        fs::remove_all(root_);
    }
    // The parent folder must already exist, since a failed open goes unreported. The temporary
    // stream closes at the end of the statement, so the bytes are on file before a test reads
    // them.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }

    fs::path root_;  // holds the data folder and a file beside it
    fs::path dir_;
    std::optional<std::string> savedEnv_;
};

TEST_F(ResourcesTest, LoadsTextAndJsonFromTheDataFolder) {
    EXPECT_EQ(Resources::DataDir(), dir_);
    std::optional<std::string> text = Resources::LoadText("notes.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 24u);  // bytes as they are, NUL included
    EXPECT_EQ(text->substr(0, 8), "line one");
    EXPECT_TRUE(Resources::LoadText("./levels/../notes.txt") == std::nullopt);  // ".." is refused anywhere

    std::optional<Json> level = Resources::LoadJson("levels/level_1.json");
    ASSERT_TRUE(level);
    EXPECT_TRUE((*level)["isVariationPossible"].AsBool());
    EXPECT_TRUE(Resources::Exists("levels/level_1.json"));
    EXPECT_FALSE(Resources::Exists("levels"));
    EXPECT_FALSE(Resources::Exists("levels/none.json"));
}

TEST_F(ResourcesTest, ReportsMissingAndMalformedFiles) {
    LogCapture log;
    EXPECT_FALSE(Resources::LoadText("levels/none.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "levels/none.json"));

    JsonError err;
    EXPECT_FALSE(Resources::LoadJson("levels/none.json", &err));
    EXPECT_EQ(err.file, "levels/none.json");

    // Drops the errors logged by the loads above, so the zero count below speaks only for the
    // broken file.
    log.Clear();
    EXPECT_FALSE(Resources::LoadJson("levels/broken.json", &err));
    EXPECT_EQ(err.file, "levels/broken.json");
    EXPECT_EQ(err.line, 2);
    // Columns count from 1: two spaces, the quoted key in 3 to 13, "[" at 16, "2" at 20, its comma
    // at 21 and the stray comma at 22.
    EXPECT_EQ(err.column, 22);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);  // handed to the caller instead
    EXPECT_FALSE(Resources::LoadJson("levels/broken.json"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "levels/broken.json:2:22:"));
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheDataFolder) {
    // Proves the target exists, so the refusals below cannot pass merely because the file is
    // missing.
    ASSERT_TRUE(fs::exists(dir_.parent_path() / "outside.txt"));
    const std::string absolute = (dir_ / "notes.txt").string();  // absolute even when it points inside
    // The last entry is 15 bytes with a NUL after "notes.txt"; a C file call would stop there and
    // open the existing file.
    for (const std::string& path :
         {std::string("../outside.txt"), std::string("levels/../../outside.txt"), std::string(".."),
          std::string("levels\\..\\..\\outside.txt"), std::string("/etc/passwd"), absolute,
          std::string("C:/x.txt"), std::string(""), std::string("notes.txt\0.json", 15)}) {
        SCOPED_TRACE(path);
        // A new capture for each path, so one path's message cannot satisfy the check for the
        // next.
        LogCapture log;
        EXPECT_FALSE(Resources::LoadText(path));
        EXPECT_FALSE(Resources::Resolve(path));
        EXPECT_FALSE(Resources::Exists(path));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
    }
    // Dots inside names and "." components are ordinary.
    Write("levels/a..b.json", "[]");
    EXPECT_TRUE(Resources::LoadJson("./levels/a..b.json"));
}

TEST_F(ResourcesTest, EnvironmentWinsOverTheOverrideWhichWinsOverTheSourceTree) {
    // A subfolder serves as the second root: "level_1.json" without its "levels/" prefix loads
    // only if the variable beats the override.
    const fs::path other = dir_ / "levels";
    setenv("LUMENFALL_DATA", other.c_str(), 1);
    EXPECT_EQ(Resources::DataDir(), other);
    EXPECT_TRUE(Resources::LoadJson("level_1.json"));

    setenv("LUMENFALL_DATA", "", 1);  // empty counts as unset
    EXPECT_EQ(Resources::DataDir(), dir_);

    unsetenv("LUMENFALL_DATA");
    Resources::SetDataDir({});
    if (fs::is_directory(LF_SOURCE_DATA_DIR)) {
        EXPECT_EQ(Resources::DataDir(), fs::path(LF_SOURCE_DATA_DIR));
    } else {
        EXPECT_EQ(Resources::DataDir().filename(), "data");
        EXPECT_EQ(Resources::DataDir().parent_path().filename(), "lumenfall");
    }
}

}  // namespace
}  // namespace lf
