// The save tool's import and export against the real store file: an import is checked in full against
// the key index before it starts and is one transaction, so a refused file, a kill half-way or a full
// disk leaves the old store whole; export writes valid JSON or refuses; a read-only store is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/prefs/PrefsTool.h"
#include "app/prefs/PrefsValidation.h"
#include "e2e/E2eSupport.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"
#include "platform/PreferenceStoreFaults.h"

namespace lf {
namespace {

using namespace e2e;

namespace fs = std::filesystem;

const std::string kTool = std::string(LF_BINARY_DIR) + "/src/app/lumenfall-prefs";
const fs::path kFixtures = fs::path(LF_TEST_FIXTURES) / "prefs";

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// An export document of `n` keys; member(i) gives the i-th member ("\"name\": {…}").
std::string ExportOf(int n, const std::function<std::string(int)>& member) {
    std::string text = R"({"format": "lumenfall-prefs", "version": 1, "keys": {)";
    for (int i = 0; i < n; ++i) {
        if (i) text += ',';
        text += member(i);
    }
    return text + "}}";
}

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

class PrefsImport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid())) /
               ("lf_prefs_import_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        data_ = dir_ / "data";
    }
    void TearDown() override {
        if (mounted_) umount2(data_.c_str(), MNT_DETACH);
        SetPrefsImportProgressHook({});
        PreferenceStoreFaults::SetDiskFull(false);
        std::error_code ec;
        fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // The program itself, optionally run through `prefix` (another user).
    ToolRun Run(const std::string& args, const std::string& prefix = "") {
        ToolRun r;
        const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
        const std::string cmd = prefix + " '" + kTool + "' --data-dir '" + data_.string() + "' " + args +
                                " > '" + out.string() + "' 2> '" + err.string() + "'";
        r.code = RunCommand(cmd);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
    // The same commands run inside this process.
    ToolRun RunHere(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", data_.string()});
        std::ostringstream out, err;
        ToolRun r;
        r.code = RunPrefsTool(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    std::string Export() {
        ToolRun r = Run("export");
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    void ImportValid() {
        ToolRun r = Run("import '" + (kFixtures / "valid_export.json").string() + "'");
        ASSERT_EQ(r.code, 0) << r.err;
    }

    fs::path dir_, data_;
    bool mounted_ = false;
};

// Appends to `file` until the device is full.
void FillUp(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const int err = errno;
    ::close(fd);
    ASSERT_EQ(err, ENOSPC);
}

TEST_F(PrefsImport, AValidExportImportsAndExportsBackUnchanged) {
    ImportValid();
    EXPECT_EQ(Export(), ReadFile(kFixtures / "valid_export.json"));
}

// Each file is valid but for one entry; the import refuses it whole and names that key.
TEST_F(PrefsImport, EachInvalidEntryIsRefusedNamingItsKey) {
    ImportValid();
    const std::string before = Export();
    struct Case {
        const char* file;
        std::string key;  // as the message quotes it
        const char* why;
    } cases[] = {
        {"type_conflict", "CurrentLevel", "the game keeps an int"},
        {"negative_win_streak", "CurrentWinStreak", "-1 is below 0"},
        {"volume_above_one", "MusicVolume", "1.5 is above 1"},
        {"flag_out_of_range", "SeenCUT", "2 is above 1"},
        {"negative_charges", "meteor_Current", "-3 is below 0"},
        {"key_with_nul", "Crowns\\x00", "NUL"},
        {"key_with_newline", "Crowns\\n", "control character"},
        {"key_with_escape", "\\x1B[31mCrowns", "control character"},
        {"key_with_c1_control", "Crowns\\u0085", "control character"},
        {"key_invalid_utf8", "Crowns\\xFF", "not valid UTF-8"},
        {"key_overlong_utf8", "Crowns\\xC0\\xAF", "not valid UTF-8"},
        {"key_surrogate_utf8", "Crowns\\xED\\xA0\\x80", "not valid UTF-8"},
        {"value_invalid_utf8", "DC.Reward", "not valid UTF-8"},
        {"key_too_long", std::string(40, 'k'), "at most 1024"},
    };
    for (const auto& c : cases) {
        const fs::path file = kFixtures / ("invalid_" + std::string(c.file) + ".json");
        ASSERT_TRUE(fs::exists(file)) << file;
        ToolRun r = Run("import '" + file.string() + "'");
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.err.find("key \"" + c.key), std::string::npos) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find("not changed"), std::string::npos) << c.file << ": " << r.err;
        EXPECT_TRUE(IsValidUtf8(r.err)) << c.file << ": the message quotes the key safely";
    }
    ToolRun empty = Run("import '" + (kFixtures / "invalid_key_empty.json").string() + "'");
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("empty key name"), std::string::npos) << empty.err;
    EXPECT_EQ(Export(), before);
}

TEST_F(PrefsImport, ForceLetsATypeOfItsOwnInAsSetDoes) {
    const std::string file = (kFixtures / "invalid_type_conflict.json").string();
    EXPECT_EQ(Run("import '" + file + "'").code, 1);
    ToolRun r = Run("--force import '" + file + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Run("get CurrentLevel").out, "7\n");
    // The range is no type question: --force does not lift it.
    EXPECT_EQ(Run("--force import '" + (kFixtures / "invalid_negative_win_streak.json").string() + "'").code,
              1);
}

TEST_F(PrefsImport, SetAppliesTheSameChecks) {
    ImportValid();
    const std::string before = Export();
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"set CurrentWinStreak int -1", "below 0"},
        {"set MusicVolume float 1.5", "above 1"},
        {"set SeenCUT int 2", "above 1"},
        {"set \"$(printf 'bad\\001key')\" int 1", "control character"},
        {"set \"$(printf 'bad\\377key')\" int 1", "not valid UTF-8"},
        {"set PlayerPseudo string \"$(printf 'Ann\\377')\"", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        ToolRun r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_EQ(Export(), before);
    EXPECT_EQ(Run("set CurrentWinStreak int 0").code, 0) << "the lowest value is allowed";
}

TEST_F(PrefsImport, ExportWritesValidJsonForAnyTextAndRefusesWhatJsonCannotHold) {
    using std::string_literals::operator""s;
    const std::string kControls = "nul\0 bell\a del\x7f esc\x1b tab\t"s;
    {
        auto db = PrefsDatabase::OpenFile(data_ / PreferenceStore::kFileName);
        db->SetString("Quotes", "\"quoted\" \\ back\\slash");
        db->SetString("Controls", kControls);
        db->SetString("Unicode", "金币 Ünïcödé ✓ \xF0\x9F\x98\x80");
        db->SetString("Key with\nnewline", "v");
    }
    ToolRun r = Run("export");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsValidUtf8(r.out));
    for (unsigned char c : r.out) EXPECT_FALSE(c < 0x20 && c != '\n') << "raw control character in the JSON";
    JsonError err;
    ASSERT_TRUE(Json::Parse(r.out, "export", &err)) << err.ToString();
    // Read back through JSON, the texts are the same bytes.
    auto doc = *Json::Parse(r.out);
    EXPECT_EQ(doc["keys"]["Controls"]["value"].AsString(), kControls);

    // Bytes that are not UTF-8 (written by an older build, or by hand) cannot be JSON text.
    {
        auto db = PrefsDatabase::OpenFile(data_ / PreferenceStore::kFileName);
        db->SetString("PlayerPseudo", "Ann\xff");
        db->SetInt("Bad\xfe key", 1);
    }
    const fs::path target = dir_ / "save.json";
    r = Run("export '" + target.string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("key \"PlayerPseudo\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("key \"Bad\\xFE key\""), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target)) << "nothing is written";
    EXPECT_EQ(Run("export").out, "");
    // Deleting the bad keys makes the store exportable again.
    EXPECT_EQ(Run("delete PlayerPseudo").code, 0);
    EXPECT_EQ(Run("delete \"$(printf 'Bad\\376 key')\"").code, 0);
    EXPECT_EQ(Run("export").code, 0);
}

// The import runs in a child (the tool's own code, in a forked copy of this process) that is killed
// half-way through its transaction.
TEST_F(PrefsImport, AnImportKilledHalfWayLeavesTheOldStoreWhole) {
    ImportValid();
    const std::string before = Export();
    const fs::path big = dir_ / "big.json";
    WriteFile(big, ExportOf(20000, [](int i) {
                  return "\"key" + std::to_string(i) + "\": {\"type\": \"int\", \"value\": 1}";
              }));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        SetPrefsImportProgressHook([&](size_t written, size_t total) {
            if (written != total / 2) return;
            char c = 'h';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            pause();
        });
        RunHere({"import", big.string()});
        _exit(3);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the import reached its middle";
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    ToolRun list = Run("list");
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(Export(), before);
}

TEST_F(PrefsImport, FortyThousandKeysImportInOneTransaction) {
    ImportValid();
    const fs::path big = dir_ / "big.json";
    WriteFile(big, ExportOf(40000, [](int i) {
                  return "\"SomeKey." + std::to_string(i) + "\": {\"type\": \"string\", \"value\": \"v" +
                         std::to_string(i) + "\"}";
              }));
    const uint64_t commits = PrefsDatabase::CommitsInProcess();
    ToolRun r = RunHere({"import", big.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(PrefsDatabase::CommitsInProcess() - commits, 1u);
    ToolRun got = Run("get SomeKey.39999");
    EXPECT_EQ(got.out, "v39999\n");
    EXPECT_EQ(Run("get Coins").code, 1) << "the old keys are replaced";
}

// A full disk: a small tmpfs where the test may mount one (the program runs as it is), else the store's
// fault layer under the tool's commands run in this process.
TEST_F(PrefsImport, OnAFullDiskImportAndSetFailAndTheStoreStaysWhole) {
    if (geteuid() == 0) {
        fs::create_directories(data_);
        mounted_ = mount("tmpfs", data_.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    const bool tmpfs = mounted_;
    ImportValid();
    const std::string before = Export();
    const fs::path big = dir_ / "big.json";
    WriteFile(big, ExportOf(5000, [](int i) {
                  return "\"k" + std::to_string(i) + "\": {\"type\": \"string\", \"value\": \"" +
                         std::string(100, 'x') + "\"}";
              }));
    auto run = [&](std::vector<std::string> args) {
        if (!tmpfs) return RunHere(args);
        std::string line;
        for (const auto& a : args) line += "'" + a + "' ";
        return Run(line);
    };
    if (tmpfs) {
        // Leave room for the store's working files, not for the import.
        FillUp(data_ / "filler");
        ASSERT_FALSE(HasFatalFailure());
        const auto size = fs::file_size(data_ / "filler");
        fs::resize_file(data_ / "filler", size > 100 * 1024 ? size - 100 * 1024 : 0);
    } else {
        PreferenceStoreFaults::Install();
        PreferenceStoreFaults::SetDiskFull(true);
    }

    ToolRun r = run({"import", big.string()});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("disk full"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not changed"), std::string::npos) << r.err;
    if (tmpfs) {
        // With no room at all, even a single value cannot go in.
        FillUp(data_ / "filler");
    }
    r = run({"set", "Coins", "int", "9"});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("not changed"), std::string::npos) << r.err;

    if (tmpfs)
        fs::remove(data_ / "filler");
    else
        PreferenceStoreFaults::SetDiskFull(false);
    EXPECT_EQ(Export(), before);
}

// A read-only store is read: as the user nobody when the test runs as root (root ignores permissions),
// else with the write permissions taken away.
TEST_F(PrefsImport, AReadOnlyStoreIsReadAndWritesAreRefused) {
    ImportValid();
    const std::string before = Export();
    std::string prefix;
    if (geteuid() == 0) {
        if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
            GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        // The user must reach the folder; the shell that collects the output stays this user.
        for (fs::path p = dir_; p != p.parent_path() && p != fs::temp_directory_path(); p = p.parent_path())
            fs::permissions(p, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    for (auto& e : fs::directory_iterator(data_))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::remove);
    fs::permissions(data_, fs::perms::owner_write, fs::perm_options::remove);
    if (geteuid() != 0 && ::access(data_.c_str(), W_OK) == 0)
        GTEST_SKIP() << "write permissions are not enforced for this user";

    ToolRun list = Run("list", prefix);
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("Coins\tint\t1480\n"), std::string::npos) << list.out;
    ToolRun exported = Run("export", prefix);
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, before);
    ToolRun set = Run("set Coins int 5", prefix);
    EXPECT_EQ(set.code, 3);
    EXPECT_NE(set.err.find("read-only"), std::string::npos) << set.err;
    ToolRun import = Run("import '" + (kFixtures / "valid_export.json").string() + "'", prefix);
    EXPECT_EQ(import.code, 3) << import.err;

    fs::permissions(data_, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(Export(), before);
}

}  // namespace
}  // namespace lf
