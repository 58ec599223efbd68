// The save inspection tool, run as a program: editing commands, export and import round trips, and bad
// input refused with a message and a non-zero exit while the store stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/E2eSupport.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

// Temporary files of this process: the same tests of several builds may run at the same time.
fs::path TempRoot() {
    return fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()));
}

// The built program itself, taken from the build tree; Run starts it through the shell, so these
// tests cover its argument parsing and exit codes too.
const std::string kTool = std::string(LF_BINARY_DIR) + "/src/app/lumenfall-prefs";

// What one run left behind; code stays -1 until Run stores the exit code, so an unfilled result
// cannot pass for success.
struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Gives each test its own folder, named after the process and the test, so that no store is shared
// between tests.
class PrefsTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempRoot() / ("lf_prefs_tool_" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder of the same name may be left from a run that was cut short; its old store would
        // change the results.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Only the path is set here, the folder is not created: EditingCommands checks that
        // reading a missing store leaves no file behind.
        data_ = dir_ / "data";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Pastes args into a shell command line as they stand, so callers quote them for the shell: ''
    // passes an empty argument, and an empty args passes no command at all. The output files are
    // overwritten by the next run.
    ToolRun Run(const std::string& args) {
        ToolRun r;
        const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
        const std::string cmd = "'" + kTool + "' --data-dir '" + data_.string() + "' " + args + " > '" +
                                out.string() + "' 2> '" + err.string() + "'";
        r.code = RunCommand(cmd);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
    // Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    std::string Export() {
        ToolRun r = Run("export");
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    // Saves values that are easy to damage on the way: a negative int, a very small float, quotes
    // with non-ASCII text, a space and an empty string. A failing ASSERT leaves only this
    // function, so the calling test would go on.
    void Fill() {
        for (const char* a :
             {"set CurrentLevel int 7", "set Coins int -250", "set MusicVolume float 0.3",
              "set SFXVolume float 1e-7", "set PlayerPseudo string 'Zoë \"the\" Great'",
              "set HeadOwnedCustomization string 'head_bear head_cat'", "set Empty string ''"})
            ASSERT_EQ(Run(a).code, 0) << a;
    }
    fs::path dir_, data_;
};

TEST_F(PrefsTool, EditingCommands) {
    EXPECT_EQ(Run("list").out, "") << "nothing saved yet";
    EXPECT_FALSE(fs::exists(data_ / "prefs.sqlite")) << "reading does not create a store";
    Fill();
    EXPECT_EQ(Run("get CurrentLevel").out, "7\n");
    EXPECT_EQ(Run("get PlayerPseudo").out, "Zoë \"the\" Great\n");
    const std::string list = Run("list").out;
    EXPECT_NE(list.find("Coins\tint\t-250\n"), std::string::npos) << list;
    EXPECT_NE(list.find("MusicVolume\tfloat\t0.3\n"), std::string::npos) << list;
    EXPECT_EQ(Run("delete Coins").code, 0);
    EXPECT_EQ(Run("get Coins").code, 1);
    EXPECT_EQ(Run("clear").code, 0);
    EXPECT_EQ(Run("list").out, "");
    // The store is empty at this point, so this line of the index cannot come from saved keys.
    EXPECT_NE(Run("index").out.find("HighestLevelProgress\tint\t1\t"), std::string::npos);
}

TEST_F(PrefsTool, BadInputIsRefusedAndChangesNothing) {
    Fill();
    const std::string before = Export();
    // Code 1 goes with a refused value, key or file, code 2 with a command line that is itself
    // wrong. 2147483648 is one above the largest 32-bit int, and 1e39 is above the largest float,
    // about 3.4e38.
    struct Case {
        const char* args;
        int code;
        const char* message;
    } cases[] = {
        {"set Coins int 12abc", 1, "not a 32-bit integer"},
        {"set Coins int 2147483648", 1, "not a 32-bit integer"},
        {"set MusicVolume float nan", 1, "not a finite float"},
        {"set MusicVolume float 1e39", 1, "not a finite float"},
        {"set Coins bool 1", 1, "unknown type"},
        {"set Coins string lots", 1, "--force"},  // an int key of the game
        {"set '' int 1", 1, "must not be empty"},
        {"get Missing", 1, "no key"},
        {"delete Missing", 1, "no key"},
        {"import /nonexistent/file.json", 1, "cannot read"},
        {"set Coins int", 2, "usage"},
        {"frobnicate", 2, "unknown command"},
        {"--verbose list", 2, "unknown option"},
        {"", 2, "no command"},
    };
    for (const auto& c : cases) {
        ToolRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    // One comparison after the loop covers all the cases; it has to come before the forced set
    // below, which does change Coins.
    EXPECT_EQ(Export(), before);
    EXPECT_EQ(Run("--force set Coins string lots").code, 0) << "--force allows it";
}

TEST_F(PrefsTool, ExportImportRoundTripIsExact) {
    Fill();
    const std::string exported = Export();
    const fs::path file = dir_ / "save.json";
    ASSERT_EQ(Run("export '" + file.string() + "'").code, 0);
    EXPECT_EQ(ReadFile(file), exported);

    ASSERT_EQ(Run("clear").code, 0);
    // A key that is not in the exported file: an import that merged instead of replacing would
    // leave it in the store.
    ASSERT_EQ(Run("set Extra int 1").code, 0);
    ToolRun imported = Run("import '" + file.string() + "'");
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Export(), exported) << "import replaces the store with exactly the exported keys";

    // The game reads the same values through its own store.
    PreferenceStore::Open(data_);
    EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), 7);
    // A float written with six fixed decimals would come back as 0 here.
    EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("SFXVolume"), 1e-7f);
    EXPECT_EQ(PreferenceStore::GetString("HeadOwnedCustomization"), "head_bear head_cat");
    EXPECT_FALSE(PreferenceStore::HasKey("Extra"));
    // The store is reached through static calls and so outlasts this test; it is moved off the
    // file before TearDown deletes the folder.
    PreferenceStore::OpenInMemory();
}

// An export document with these members inside "keys".
std::string ExportDoc(const std::string& keys) {
    // The members go in as raw text, so a case can hold what a JSON writer might not produce, such
    // as the same key twice.
    return R"({"format": "lumenfall-prefs", "version": 1, "keys": {)" + keys + "}}";
}

TEST_F(PrefsTool, DamagedImportFilesAreRejectedWithoutTouchingTheStore) {
    Fill();
    const std::string before = Export();
    const fs::path good = dir_ / "good.json";
    ASSERT_EQ(Run("export '" + good.string() + "'").code, 0);
    const std::string text = ReadFile(good);

    // In "value mismatch" the valid A stands before the bad B, so an import that wrote keys as it
    // read them would leave A behind. 4294967296 is 2^32, which would become 0 if cut to 32 bits.
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"truncated", text.substr(0, text.size() / 2), "not valid JSON"},
        {"garbage", "\x01\x02 not json", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"other document", R"({"keys": {}})", "not a lumenfall-prefs export"},
        {"future version", R"({"format": "lumenfall-prefs", "version": 2, "keys": {}})", "version"},
        {"keys not an object", R"({"format": "lumenfall-prefs", "version": 1, "keys": []})", "\"keys\""},
        {"bad type",
         R"({"format": "lumenfall-prefs", "version": 1, "keys": {"A": {"type": "bool", "value": 1}}})",
         "type"},
        {"value mismatch",
         ExportDoc(R"("A": {"type": "int", "value": 1}, "B": {"type": "int", "value": 1.5})"), "key \"B\""},
        {"int out of range", ExportDoc(R"("A": {"type": "int", "value": 4294967296})"), "32-bit"},
        {"missing value", ExportDoc(R"("A": {"type": "string"})"), "missing"},
        {"repeated key", ExportDoc(R"("A": {"type": "int", "value": 1}, "A": {"type": "int", "value": 2})"),
         "twice"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir_ / "damaged.json";
        // The temporary stream is closed at the end of this statement, so the whole content is on
        // file before the tool reads it; opening it also empties the previous case's file.
        std::ofstream(file, std::ios::binary) << c.content;
        ToolRun r = Run("import '" + file.string() + "'");
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("not changed"), std::string::npos) << c.name << ": " << r.err;
        // Compared inside the loop, so a failure names the file that changed the store.
        EXPECT_EQ(Export(), before) << c.name;
    }
}

}  // namespace
}  // namespace lf
