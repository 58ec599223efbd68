// The simulator binary on inputs outside their bounds: level files it refuses (exit 3, naming the file
// and the building), command-line numbers that could never finish (exit 2), typos in a tuning file
// (warned, naming file, record and field), and a campaign whose catalogue holds an unplayable entry
// (exit 3 naming it, where it used to run to its timeout).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/E2eSupport.h"

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

// Two levels up from the fixtures folder and then into data: fixtures at /r/tests/fixtures give
// /r/data.
const fs::path kData = fs::path(LF_TEST_FIXTURES).parent_path().parent_path() / "data";

// What one run left behind. The code stays -1 until Sim stores what RunCommand returned, so a
// result never filled in cannot pass for exit 0.
struct Result {
    int code = -1;
    std::string err;
};

// Gives each test a scratch folder named after the process id and the test, so test processes
// running side by side do not overwrite each other's files.
class BoundsSim : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_tests_" + std::to_string(::getpid()) + "_bounds_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was cut short may have left a folder of this name.
        // Removing a path that does not exist is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The name may contain subfolders, which are created as needed. The stream is a temporary that
    // closes at the end of its statement, so the text is on disk before the path is handed to a
    // simulator run.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    // Runs the simulator through a shell command and collects its error output by way of a file.
    // Each run truncates that file, so err holds the messages of this run alone.
    Result Sim(const std::string& args, const std::string& env = "") {
        const fs::path err = dir_ / "stderr.txt";
        // The env text stands before the program as a shell assignment and so applies to this
        // command only. Single quotes keep paths with spaces whole; a path must not contain a
        // single quote itself.
        const std::string cmd = env + " '" + kSim + "' " + args + " --state-out '" +
                                (dir_ / "state.json").string() + "' 2> '" + err.string() + "' > /dev/null";
        Result r;
        r.code = RunCommand(cmd);
        std::ifstream in(err);
        std::ostringstream s;
        s << in.rdbuf();
        r.err = s.str();
        return r;
    }
    fs::path dir_;
};

// Completes a level whose text ends after its buildings list and a comma; the caller adds the
// closing brace. It holds two positions, one for each building in those levels.
const char* kPositions = R"("buildings_pos": [{"x": 0, "y": 0, "z": -4}, {"x": 0, "y": 0, "z": 4}])";

TEST_F(BoundsSim, RefusedLevelsAndNumbers) {
    // The first building is within bounds, so the message has to single out the second, by index 1
    // and by id 2.
    const fs::path huge =
        Write("huge.json", std::string(R"({"buildings": [{"team": 1, "id": 1, "startScore": 5,
        "maxScore": 65}, {"team": 2, "id": 2, "startScore": 10000000, "maxScore": 10000000}], )") +
                               kPositions + "}");
    const fs::path object = Write("object.json", R"({"buildings": {}, "buildings_pos": []})");
    const fs::path good =
        Write("good.json", std::string(R"({"buildings": [{"team": 1, "id": 1, "startScore": 5,
        "maxScore": 65}, {"team": 2, "id": 2, "startScore": 5, "maxScore": 65}], )") +
                               kPositions + "}");
    const std::string level = " --level '" + good.string() + "'";
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    // At the smallest step, 86400 s would take 86400 / 0.0001 = 864 million frames: both numbers
    // are in range and only their product is refused. The last row uses the same step for 1 s,
    // 10000 frames, and must run. Its empty message is found in any output, so that row checks the
    // exit code alone.
    const std::vector<Case> cases = {
        {"--level '" + huge.string() + "'", 3, "huge.json: buildings[1] (id 2): startScore is 10000000"},
        {"--level '" + object.string() + "'", 3, "object.json: buildings must be a list (a JSON array)"},
        {level + " --dt 0.00001", 2, "--dt must be 0.0001 to 1"},
        {level + " --dt nan", 2, "--dt needs a finite number"},
        {level + " --seconds inf", 2, "--seconds needs a finite number"},
        {level + " --seconds 1e9", 2, "--seconds must be 0 to 86400"},
        {level + " --seconds 86400 --dt 0.0001", 2, "frames"},
        {level + " --level-number 2147483647", 2, "--level-number must be 0 to"},
        {level + " --battle-difficulty 1e40", 2, "--battle-difficulty"},
        {level + " --tournament 2000000000", 2, "--tournament must be 1 to"},
        {level + " --seconds 1 --dt 0.0001", 0, ""},
    };
    for (const Case& c : cases) {
        Result r = Sim(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST_F(BoundsSim, TuningTyposAreNamedWithFileRecordAndField) {
    const fs::path good =
        Write("good.json", std::string(R"({"buildings": [{"team": 1, "id": 1, "startScore": 5,
        "maxScore": 65}, {"team": 2, "id": 2, "startScore": 5, "maxScore": 65}], )") +
                               kPositions + "}");
    // One misspelling is a field inside a known record, the other a whole record. Both are only
    // warned about, so the run still has to end with 0.
    const fs::path tuning =
        Write("typo.json", R"({"GoldenTowerConfig": {"IsEnabeld": false}, "FastFoward": {}})");
    Result r = Sim("--level '" + good.string() + "' --seconds 1 --tuning '" + tuning.string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(tuning.string() + ": record \"GoldenTowerConfig\" has no field \"IsEnabeld\""),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(tuning.string() + ": unknown record \"FastFoward\""), std::string::npos) << r.err;
}

TEST_F(BoundsSim, CampaignStopsOnAnUnplayableCatalogueEntry) {
    // A data folder like the shipped one whose control catalogue lists a missing file at level 1 (the
    // built-in level 0 first) and a broken one after.
    const fs::path data = dir_ / "data";
    fs::create_directories(data / "catalogues");
    fs::create_directories(data / "levels");
    // The two folders left out are real ones in the scratch folder. Were they links too, the files
    // written below would land in the shipped data.
    for (const auto& entry : fs::directory_iterator(kData))
        if (entry.path().filename() != "catalogues" && entry.path().filename() != "levels")
            fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(kData / "levels" / "Level_0.json", data / "levels" / "Level_0.json");
    Write("data/levels/object.json", R"({"buildings": {}})");
    Write("data/catalogues/cohorts.json", R"({"controlLevelCategory": "control.json"})");
    Write(
        "data/catalogues/control.json",
        R"({"onBoardingLevelCount": 1, "levelDatas": ["gone.json", "object.json"], "battleModeLevelDatas": []})");

    Result r = Sim("--campaign 3 --autoplay --seconds 120", "LUMENFALL_DATA='" + data.string() + "'");
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("lumenfall-sim: campaign level 1 cannot be played: gone.json: the file is missing"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("level 0 (Level_0.json)"), std::string::npos)
        << "the built-in level is played first\n"
        << r.err;
}

}  // namespace
}  // namespace lf
