// The preference store: values by type across reopen and process death, type replacement, deletion,
// where the file lives, and what happens to damaged files and unusable folders.
#include "platform/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace lf {
namespace {
namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string instead of an error, so callers that depend
// on the content check its size or compare it with something.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the file or replaces its whole content. The stream closes when the function returns, so
// the bytes are handed to the file before the caller opens it with SQLite.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lists the files moved aside in one folder, in whatever order the folder gives them. Searching
// with rfind from position 0 can match only at the start of the name, which makes it a prefix
// test.
std::vector<fs::path> DamagedFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0) out.push_back(e.path());
    return out;
}

// Gives each test a folder of its own. The store is reached through static calls and outlives a
// test object, so TearDown has to close it or the next test would inherit it.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so the template must be a
        // writable string and dir_ can be taken from it only after the call.
        std::string tmpl = (fs::temp_directory_path() / "lf-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The store lets go of its file before the folder is removed. The error_code form of
        // remove_all keeps a failed cleanup from throwing out of TearDown.
        PreferenceStore::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / PreferenceStore::kFileName; }
    // Stands for the next run of the game: what is read afterwards has to come from the file. A
    // failed ASSERT here leaves only this helper, so the calling test carries on with the failure
    // recorded.
    void Reopen() {
        PreferenceStore::Close();
        ASSERT_TRUE(PreferenceStore::Open(dir_));
    }

    fs::path dir_;
};

// A value of one type under one key, written and read back.
struct RoundTrip {
    const char* name;
    std::string key;
    // Says which one of i, f and s holds the value; the other two stay at zero or empty.
    PrefType type;
    int32_t i = 0;
    float f = 0;
    std::string s;
};

// These three builders fill the struct by position, so a change in the order of RoundTrip's fields
// must be followed in each of them.
RoundTrip Int(const char* name, std::string key, int32_t v) {
    return {name, std::move(key), PrefType::Int, v, 0, {}};
}
RoundTrip Float(const char* name, std::string key, float v) {
    return {name, std::move(key), PrefType::Float, 0, v, {}};
}
RoundTrip Text(const char* name, std::string key, std::string v) {
    return {name, std::move(key), PrefType::String, 0, 0, std::move(v)};
}

// Builds the same twelve cases at each call, so one call can write them and a later one can check
// them. The keys must stay distinct, since a test compares the length of this list with the number
// of stored entries.
std::vector<RoundTrip> RoundTrips() {
    using std::string_literals::operator""s;
    // The s suffix on the embedded NUL case keeps all three characters. A plain literal would be
    // cut at the NUL and the case would test just "a".
    return {
        Int("int_min", "Coins", std::numeric_limits<int32_t>::min()),
        Int("int_max", "Crowns", std::numeric_limits<int32_t>::max()),
        Float("float_fraction", "MusicVolume", 0.1f),
        Float("float_tiny", "Tiny", std::numeric_limits<float>::denorm_min()),
        Float("float_infinity", "Inf", -std::numeric_limits<float>::infinity()),
        Float("float_nan", "NaN", std::numeric_limits<float>::quiet_NaN()),
        Text("string_empty", "DAILY_REWARD_LASTCOLLECT", ""),
        Text("string_unicode", "PlayerPseudo", "金币不足! Ünïcödé"),
        Text("string_embedded_nul", "Nul", "a\0b"s),
        // Text that would break a statement built by pasting strings together.
        Text("string_sql_text", "x'); DROP TABLE prefs; --", "'); DELETE FROM prefs; --"),
        Text("string_long", "Long", std::string(100000, 'z')),
        Int("key_empty", "", 7),
    };
}

void Set(const RoundTrip& c) {
    switch (c.type) {
        case PrefType::Int:
            PreferenceStore::SetInt(c.key, c.i);
            break;
        case PrefType::Float:
            PreferenceStore::SetFloat(c.key, c.f);
            break;
        case PrefType::String:
            PreferenceStore::SetString(c.key, c.s);
            break;
    }
}

// The fallbacks passed to the getters (-1 and "default") are values that no case uses, so a lost
// entry or one stored under another type cannot pass by returning its default.
void ExpectStored(const RoundTrip& c) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PreferenceStore::HasKey(c.key));
    switch (c.type) {
        case PrefType::Int:
            EXPECT_EQ(PreferenceStore::GetInt(c.key, -1), c.i);
            break;
        case PrefType::Float: {
            const float got = PreferenceStore::GetFloat(c.key, -1);
            // NaN compares unequal to itself, so that case needs its own test. The other floats
            // must come back exactly, with no tolerance.
            if (std::isnan(c.f))
                EXPECT_TRUE(std::isnan(got));
            else
                EXPECT_EQ(got, c.f);
            break;
        }
        case PrefType::String:
            EXPECT_EQ(PreferenceStore::GetString(c.key, "default"), c.s);
            break;
    }
}

TEST_F(PreferenceStoreTest, ValuesSurviveCloseAndReopen) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    EXPECT_EQ(PreferenceStore::DataDir(), dir_);
    for (const auto& c : RoundTrips()) Set(c);
    for (const auto& c : RoundTrips()) ExpectStored(c);  // same run
    Reopen();
    for (const auto& c : RoundTrips()) ExpectStored(c);  // next run
    // Reading key by key would not notice extra rows; the count does, since twelve keys were set
    // and twelve entries must be listed.
    EXPECT_EQ(PreferenceStore::ListAll().size(), RoundTrips().size());
}

TEST_F(PreferenceStoreTest, MissingKeysGiveTheDefault) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    EXPECT_FALSE(PreferenceStore::HasKey("CurrentLevel"));
    // The calls without a second argument check the built-in defaults, 0 here and the empty string
    // at the end.
    EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), 0);
    EXPECT_EQ(PreferenceStore::GetInt("HighestLevelProgress", 1), 1);
    EXPECT_EQ(PreferenceStore::GetFloat("SFXVolume", 0.5f), 0.5f);
    EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo", "Player"), "Player");
    EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo"), "");
}

TEST_F(PreferenceStoreTest, SettingAnotherTypeReplacesTheValue) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Mixed", 5);
    PreferenceStore::SetString("Mixed", "five");
    // The first pass checks the open store and ends with a reopen, so the second pass checks the
    // same things as read back from the file.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "same run" : "after reopen");
        // A read of another type than the stored one gives that read's default.
        EXPECT_EQ(PreferenceStore::GetInt("Mixed", -3), -3);
        EXPECT_EQ(PreferenceStore::GetFloat("Mixed", 2.5f), 2.5f);
        EXPECT_EQ(PreferenceStore::GetString("Mixed"), "five");
        const auto all = PreferenceStore::ListAll();
        // One entry after two sets of different types shows that the string took the place of the
        // integer instead of being stored beside it.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].key, "Mixed");
        EXPECT_EQ(all[0].type, PrefType::String);
        EXPECT_EQ(all[0].ValueText(), "five");
        Reopen();
    }
    // Changes the type once more, now from string to float on a value that has been reloaded; the
    // string read must then fall back to "none".
    PreferenceStore::SetFloat("Mixed", 1.5f);
    Reopen();
    EXPECT_EQ(PreferenceStore::GetFloat("Mixed"), 1.5f);
    EXPECT_EQ(PreferenceStore::GetString("Mixed", "none"), "none");
}

TEST_F(PreferenceStoreTest, DeletionsArePersistent) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 10);
    PreferenceStore::SetInt("Crowns", 2);
    PreferenceStore::SetString("PlayerPseudo", "Ann");
    PreferenceStore::DeleteKey("Crowns");
    PreferenceStore::DeleteKey("NeverSet");  // harmless
    Reopen();
    EXPECT_FALSE(PreferenceStore::HasKey("Crowns"));
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 10);

    PreferenceStore::DeleteAll();
    // Checked both before and after the reopen: the first shows that the running store forgot the
    // values, the second that the wipe reached the file.
    EXPECT_TRUE(PreferenceStore::ListAll().empty());
    Reopen();
    EXPECT_TRUE(PreferenceStore::ListAll().empty());
    EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo", "Player"), "Player");
    PreferenceStore::SetInt("Coins", 3);  // the store still works after a wipe
    Reopen();
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 3);
}

TEST_F(PreferenceStoreTest, ListAllReportsEveryValueByKey) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    // Set in the order b, c, a and expected back as a, b, c, so the list is ordered by key and not
    // by time of insertion.
    PreferenceStore::SetString("b", "x");
    PreferenceStore::SetFloat("c", 0.25f);
    PreferenceStore::SetInt("a", -4);
    const auto all = PreferenceStore::ListAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].key, "a");
    EXPECT_EQ(all[0].type, PrefType::Int);
    EXPECT_EQ(all[0].ValueText(), "-4");
    EXPECT_EQ(all[1].key, "b");
    EXPECT_EQ(all[2].key, "c");
    EXPECT_EQ(all[2].ValueText(), "0.25");
    EXPECT_STREQ(PrefTypeName(all[2].type), "float");
}

// A child process writes and then dies without closing the store; the parent, as the next run, must
// find every value that was set before the death.
enum class Death { Exit, Kill };

// Takes the temporary folder from PreferenceStoreTest and adds just the parameter interface.
// TestWithParam would bring in a second ::testing::Test base.
class PreferenceStoreRestartTest : public PreferenceStoreTest, public ::testing::WithParamInterface<Death> {};

TEST_P(PreferenceStoreRestartTest, ValuesSetBeforeTheProcessDiesAreKept) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the browser build runs one process: none to kill";
#endif
    // The parent has not opened the store yet, so the child inherits no SQLite connection; SQLite
    // does not allow a connection to be carried across a fork.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The parent learns about the child through its exit status, so a failed open gets a code
        // of its own, which the check for 0 below turns into a test failure.
        if (!PreferenceStore::Open(dir_)) _exit(3);
        for (const auto& c : RoundTrips()) Set(c);
        PreferenceStore::SetInt("Coins", 250);  // overwrites the round trip's value: the last one counts
        // SIGKILL cannot be caught, so in the Kill case nothing after this line runs.
        if (GetParam() == Death::Kill) raise(SIGKILL);
        _exit(0);  // no destructors, no close: the file is left as a crash leaves it
    }
    int status = 0;
    // Waiting also makes sure that the child is gone, along with its file locks, before the parent
    // opens the same file.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (GetParam() == Death::Kill) {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    } else {
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }

    // Capture starts before Open, because the messages that matter here would be logged while the
    // leftover file is being opened.
    LogCapture log;
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    for (const auto& c : RoundTrips())
        if (c.key != "Coins") ExpectStored(c);
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 250);
}

INSTANTIATE_TEST_SUITE_P(Deaths, PreferenceStoreRestartTest, ::testing::Values(Death::Exit, Death::Kill),
                         [](const auto& info) { return info.param == Death::Kill ? "SIGKILL" : "_exit"; });

// Damaged files: each is reported naming the file, moved aside untouched and replaced by a fresh store.
struct Damage {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Makes the damaged file in an empty folder. It is a plain function pointer, so the lambdas in
    // the table cannot capture anything.
    void (*make)(const fs::path& dir, const fs::path& file);
};

// 300 values of 200 bytes are 60,000 bytes of text, enough for more than fourteen pages of 4096.
// The store is closed at the end so that the content is in the main file, and not in a log beside
// it, when the callers edit its bytes.
void MakeStoreWithManyPages(const fs::path& dir) {
    ASSERT_TRUE(PreferenceStore::Open(dir));
    for (int i = 0; i < 300; ++i)
        PreferenceStore::SetString("key" + std::to_string(i), std::string(200, 'v'));
    PreferenceStore::Close();
}

// The page of the store's key index (its only index: the table is small enough for it to be one leaf).
int64_t IndexPage(const fs::path& file) {
    sqlite3* db = nullptr;
    // Stays 0 when no index is found. SQLite numbers pages from 1, so the caller can tell 0 from a
    // real page.
    int64_t page = 0;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index'", -1, &s, nullptr),
        SQLITE_OK);
    if (sqlite3_step(s) == SQLITE_ROW) page = sqlite3_column_int64(s, 0);
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return page;
}

// The table itself still reads in full: only the integrity check can tell this file is damaged.
void ExpectTableStillReads(const fs::path& file, int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), rows);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Damages one page of the key index of a store of 300 keys, through `change` (page bytes, page size).
void DamageIndexPage(const fs::path& dir, const fs::path& file, void (*change)(std::string& page)) {
    MakeStoreWithManyPages(dir);
    const int64_t page = IndexPage(file);
    // Page 1 starts with the file header and holds the schema, so an index root must have a higher
    // number; this also stops on the 0 that means no index.
    ASSERT_GT(page, 1);
    std::string bytes = ReadFile(file);
    const size_t pageSize = 4096;
    ASSERT_GE(bytes.size(), static_cast<size_t>(page) * pageSize);
    // Page n starts at byte (n - 1) * 4096, so page 3 starts at 8192. The first byte of a b-tree
    // page is its type and 0x0A marks an index leaf, which also catches a wrong page size or an
    // index that has grown beyond one page.
    ASSERT_EQ(bytes[(page - 1) * pageSize], '\x0A') << "the index is one leaf page";
    std::string content = bytes.substr((page - 1) * pageSize, pageSize);
    // The change works on a copy of the page and must keep its length; a longer or shorter result
    // would shift the pages that follow it in the file.
    change(content);
    bytes.replace((page - 1) * pageSize, pageSize, content);
    WriteFile(file, bytes);
    ExpectTableStillReads(file, 300);
}

const Damage kDamages[] = {
    {"not_a_database",
     [](const fs::path&, const fs::path& file) {
         WriteFile(file, "{\"Coins\": 10}\nthis is not a database\n");
     }},
    {"garbage_after_header",
     [](const fs::path&, const fs::path& file) {
         std::string bytes = "SQLite format 3";
         // Assigning the literal stops at its terminator, so the NUL that ends SQLite's 16-byte
         // signature is added by hand: 15 characters and this one.
         bytes.push_back('\0');
         bytes += std::string(8192, '\x5a');
         WriteFile(file, bytes);
     }},
    {"corrupt_pages",
     [](const fs::path& dir, const fs::path& file) {
         MakeStoreWithManyPages(dir);
         std::string bytes = ReadFile(file);
         // The overwritten range ends at byte 12288, so a larger file guarantees that the loop
         // stays inside the string.
         ASSERT_GT(bytes.size(), 16384u);
         // Covers pages 2 and 3 and leaves page 1 alone, so the file still begins as a valid
         // database. The pattern changes from byte to byte: offset 4096 gets 0xA5 and offset 4097
         // gets 0xA4.
         for (size_t i = 4096; i < 12288; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0xff));
         WriteFile(file, bytes);
     }},
    {"truncated",
     [](const fs::path& dir, const fs::path& file) {
         MakeStoreWithManyPages(dir);
         // Leaves the first page whole and 100 bytes of the second.
         fs::resize_file(file, 4096 + 100);
     }},
    {"index_page_overwritten",
     [](const fs::path& dir, const fs::path& file) {
         DamageIndexPage(dir, file, [](std::string& page) {
             // Overwrites bytes 2048 to 4095. SQLite places cell content from the end of a page
             // backwards, so this hits index entries while the page header at the front survives.
             for (size_t i = page.size() / 2; i < page.size(); ++i)
                 page[i] = static_cast<char>(0xA5 ^ (i & 0xff));
         });
     }},
    {"index_key_changed",
     [](const fs::path& dir, const fs::path& file) {
         // The pages stay well formed; the index no longer matches its table ("key150" is not found
         // through it), which a later set of that key would turn into a second row.
         DamageIndexPage(dir, file, [](std::string& page) {
             // The keys run from key0 to key299, so this text can belong to one key only. Changing
             // its third letter makes the entry read "kez150".
             const size_t at = page.find("key150");
             ASSERT_NE(at, std::string::npos);
             page[at + 2] = 'z';
         });
     }},
    {"another_programs_database",
     [](const fs::path&, const fs::path& file) {
         // A well-formed SQLite file of someone else: a different table and no mark of ours.
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
         // Creating the table is what puts content in the file. Without it the file would stay
         // empty, and an empty file counts as a fresh store, not as damage.
         EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE scores(name TEXT, points INT)", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
     }},
};

class PreferenceStoreDamageTest : public PreferenceStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PreferenceStoreDamageTest, DamagedFileIsMovedAsideAndReplaced) {
    GetParam().make(dir_, File());
    // A failed ASSERT inside make returns only from that function, so the test has to stop here
    // itself rather than go on with a half-made file.
    ASSERT_FALSE(HasFatalFailure());
    // Read before Open, since Open moves the file away; these bytes are compared with the moved
    // file below.
    const std::string damagedBytes = ReadFile(File());

    LogCapture log;
    ASSERT_TRUE(PreferenceStore::Open(dir_));  // a fresh store on disk, not a memory fallback
    EXPECT_TRUE(log.Contains(LogLevel::Error, File().string())) << "the error names the file";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "damaged"));

    const auto moved = DamagedFiles(dir_);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadFile(moved[0]), damagedBytes) << "the damaged file is kept as it was";
    EXPECT_TRUE(log.Contains(LogLevel::Error, moved[0].string())) << "the error says where it went";

    // The game starts with defaults and the fresh store saves again.
    EXPECT_TRUE(PreferenceStore::ListAll().empty());
    // The many-page stores did contain key1, so getting the default shows that nothing of the
    // damaged file was carried over.
    EXPECT_EQ(PreferenceStore::GetInt("key1", 9), 9);
    PreferenceStore::SetInt("Coins", 42);
    // Drops the expected errors of the first open, so the count below covers the reopen of the
    // fresh store alone.
    log.Clear();
    Reopen();
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 42);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(DamagedFiles(dir_).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Damages, PreferenceStoreDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, SecondDamageGetsItsOwnName) {
    for (int i = 0; i < 2; ++i) {
        // On the second pass this closes the fresh store made by the first one, whose file is then
        // overwritten with text. The two damages follow each other at once, so their names must
        // differ even then.
        PreferenceStore::Close();
        WriteFile(File(), "not a database " + std::to_string(i));
        ASSERT_TRUE(PreferenceStore::Open(dir_));
    }
    EXPECT_EQ(DamagedFiles(dir_).size(), 2u) << "an earlier damaged file is never overwritten";
}

TEST_F(PreferenceStoreTest, EmptyFileIsAFreshStoreNotDamage) {
    // A file of zero bytes does exist, but to SQLite it is a valid empty database.
    WriteFile(File(), "");
    LogCapture log;
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(DamagedFiles(dir_).empty());
    PreferenceStore::SetInt("Coins", 1);
    Reopen();
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 1);
}

TEST_F(PreferenceStoreTest, UnusableFolderIsReportedAndTheRunGoesOnInMemory) {
    // A folder below a regular file can never be made, whoever runs the test.
    WriteFile(dir_ / "plain-file", "x");
    const fs::path bad = dir_ / "plain-file" / "data";
    LogCapture log;
    // False means that nothing can be saved there, not that the store is unusable: IsOpen is still
    // true and the set below is kept as one pending change.
    EXPECT_FALSE(PreferenceStore::Open(bad));
    EXPECT_TRUE(log.Contains(LogLevel::Error, bad.string()));
    EXPECT_TRUE(PreferenceStore::IsOpen());
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::NoAccess);
    EXPECT_FALSE(PreferenceStore::Trouble().unread) << "there was nothing to read";
    EXPECT_EQ(PreferenceStore::DataDir(), bad) << "where it will save once it can";
    PreferenceStore::SetInt("Coins", 5);  // still usable for the run
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 5);
    EXPECT_EQ(PreferenceStore::PendingChanges(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "reported once, not at every write";
}

TEST_F(PreferenceStoreTest, OpeningAnotherStoreTellsTheScreensTheTroubleIsOver) {
    WriteFile(dir_ / "plain-file", "x");
    std::vector<StoreTroubleKind> heard;
    const int id =
        PreferenceStore::OnTroubleChanged().Add([&](const StoreTrouble& t) { heard.push_back(t.kind); });
    EXPECT_FALSE(PreferenceStore::Open(dir_ / "plain-file" / "data"));
    EXPECT_TRUE(PreferenceStore::Open(dir_));
    // The listener refers to the local vector, so it is removed before the vector goes away and
    // before TearDown closes the store.
    PreferenceStore::OnTroubleChanged().Remove(id);
    EXPECT_EQ(heard, (std::vector<StoreTroubleKind>{StoreTroubleKind::NoAccess, StoreTroubleKind::None}));
}

// SQLite reads a name that begins with "file:" as a URI whose options change how it opens: a folder
// name must stay a folder name, whatever it holds.
TEST_F(PreferenceStoreTest, FolderNamesAreNeverReadAsOptions) {
    const fs::path cwd = fs::current_path();
    // The path must begin with "file:" to be mistaken for a URI, which an absolute path cannot, so
    // the test works from inside its own folder. No ASSERT stands between here and the change
    // back: an early return would leave later tests in a deleted folder.
    fs::current_path(dir_);
    const fs::path odd = "file:store?mode=memory&vfs=none#x%20y";
    const bool opened = PreferenceStore::Open(odd);
    PreferenceStore::SetInt("Coins", 9);
    PreferenceStore::Close();
    // Taken as a URI, mode=memory would keep the store off the disk, so the existence of the file
    // is what tells the two readings apart.
    const bool onDisk = fs::exists(dir_ / odd / PreferenceStore::kFileName);
    const bool reopened = PreferenceStore::Open(odd);
    const int coins = PreferenceStore::GetInt("Coins");
    PreferenceStore::Close();
    fs::current_path(cwd);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(onDisk) << "the store is a file in the folder of that name";
    EXPECT_TRUE(reopened);
    EXPECT_EQ(coins, 9);
}

std::vector<PrefEntry> ManyEntries(int n) {
    std::vector<PrefEntry> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        PrefEntry e;
        e.key = "key" + std::to_string(i);
        // The types take turns: key3 is the integer 3, key4 the float 1.0 and key5 the string
        // "value 5". Quarters are exact in a float at these sizes, so entries can be compared with
        // == after a round trip.
        e.type = i % 3 == 0 ? PrefType::Int : i % 3 == 1 ? PrefType::Float : PrefType::String;
        if (e.type == PrefType::Int) e.intValue = i;
        if (e.type == PrefType::Float) e.floatValue = static_cast<float>(i) / 4;
        if (e.type == PrefType::String) e.stringValue = "value " + std::to_string(i);
        out.push_back(e);
    }
    return out;
}

TEST_F(PreferenceStoreTest, ReplacingEverythingIsOneTransaction) {
    auto db = PrefsDatabase::OpenFile(File());
    db->SetInt("Old", 1);
    const auto entries = ManyEntries(40000);
    // The counter covers the whole process, including the commits made before this point, so the
    // test compares the difference and not the value.
    const uint64_t commits = PrefsDatabase::CommitsInProcess();
    std::string problem;
    ASSERT_TRUE(db->ReplaceAll(entries, &problem)) << problem;
    EXPECT_EQ(PrefsDatabase::CommitsInProcess() - commits, 1u);
    db.reset();

    ASSERT_TRUE(PreferenceStore::Open(dir_));
    auto all = PreferenceStore::ListAll();
    auto expected = entries;
    // ListAll orders by key as text, where "key10" comes before "key2", while the entries were
    // built in number order. They need the same order before the element by element comparison.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    ASSERT_EQ(all.size(), expected.size());
    EXPECT_TRUE(all == expected) << "exactly the new keys, the old one gone";
}

// A child replaces the store and is killed half-way through the transaction; the next run must find the
// old store exactly as it was.
TEST_F(PreferenceStoreTest, AReplaceKilledHalfWayLeavesTheOldStoreWhole) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the browser build runs one process: none to kill";
#endif
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 120);
    PreferenceStore::SetString("PlayerPseudo", "Ann");
    PreferenceStore::SetFloat("MusicVolume", 0.25f);
    const auto before = PreferenceStore::ListAll();
    // Closed before the fork so that the child opens its own connection instead of inheriting this
    // one.
    PreferenceStore::Close();

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Empties the output buffers first, since the child gets a copy of them and text still waiting
    // there could be printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        auto db = PrefsDatabase::OpenFile(File());
        const auto entries = ManyEntries(20000);
        db->ReplaceAll(entries, nullptr, [&](size_t written) {
            // Acts once, after 10,000 of the 20,000 entries. The byte tells the parent that the
            // transaction is half done, and pause then holds it open until the kill.
            if (written != entries.size() / 2) return;
            char c = 'h';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            pause();  // killed here, inside the transaction
        });
        _exit(3);
    }
    // The parent gives up its copy of the write end, or the read below would wait forever if the
    // child died early: end of file comes only when no writer is left.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child reached the middle of its import";
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    LogCapture log;
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // An interrupted transaction must be rolled back quietly and not be taken for damage.
    EXPECT_TRUE(DamagedFiles(dir_).empty());
    EXPECT_EQ(PreferenceStore::ListAll(), before);
}

TEST_F(PreferenceStoreTest, FolderIsCreated) {
    const fs::path nested = dir_ / "a" / "b";
    ASSERT_TRUE(PreferenceStore::Open(nested));
    PreferenceStore::SetInt("Coins", 1);
    EXPECT_TRUE(fs::exists(nested / PreferenceStore::kFileName));
}

TEST_F(PreferenceStoreTest, InMemoryStoreForgetsOnClose) {
    PreferenceStore::OpenInMemory();
    EXPECT_EQ(PreferenceStore::DataDir(), fs::path());
    PreferenceStore::SetString("PlayerPseudo", "Ann");
    EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo"), "Ann");
    // Opening again without a Close in between must also start from an empty store.
    PreferenceStore::OpenInMemory();
    EXPECT_FALSE(PreferenceStore::HasKey("PlayerPseudo"));
    EXPECT_TRUE(fs::is_empty(dir_));
}

// Where OpenDefault puts the file, for each mix of environment variables.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not survive setenv. An empty optional records that the variable was unset, which is
        // different from set to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Holds just the pointer, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PreferenceStoreLocation, DefaultFolderFollowsTheEnvironment) {
    struct Case {
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    };
    // The first row shows the order of preference, with LUMENFALL_DATA_DIR used as it stands while
    // the other two get subfolders added. A relative XDG_DATA_HOME is passed over for HOME, and
    // with nothing set the result is an empty path.
    const Case cases[] = {
        {"/srv/lf", "/x", "/home/u", "/srv/lf"},
        {std::nullopt, "/x", "/home/u", "/x/lumenfall"},
        {"", "/x", "/home/u", "/x/lumenfall"},  // empty counts as unset
        {std::nullopt, "relative/x", "/home/u", "/home/u/.local/share/lumenfall"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/lumenfall"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Sets or unsets the three variables in each pass, so the environment of whoever runs the
        // test cannot leak in. The guards put the old values back at the end of the pass.
        ScopedEnv a("LUMENFALL_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(PreferenceStore::DefaultDataDir(), fs::path(c.expected)) << c.expected;
    }
}

TEST_F(PreferenceStoreTest, OpenDefaultUsesTheEnvironmentFolder) {
    ScopedEnv env("LUMENFALL_DATA_DIR", (dir_ / "env").string());
    ASSERT_TRUE(PreferenceStore::OpenDefault());
    EXPECT_EQ(PreferenceStore::DataDir(), dir_ / "env");
    PreferenceStore::SetInt("Coins", 1);
    EXPECT_TRUE(fs::exists(dir_ / "env" / PreferenceStore::kFileName));
}

}  // namespace
}  // namespace lf
