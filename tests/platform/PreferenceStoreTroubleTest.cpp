// The preference store in trouble, on the real SQLite file: a full disk (a small tmpfs where the test may
// mount one, and the store's fault layer everywhere), a read-only folder or file (as another user when
// the test runs as root, since root ignores permissions), and a lock held by another program. The file is
// never moved aside, what it holds is read, the trouble is reported once, and what is set meanwhile is on
// disk once the disk takes it again. Trouble of the storage below the file (a browser's) is told too.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/PreferenceStoreFaults.h"

namespace lf {
namespace {
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> DamagedFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
    return out;
}

fs::path MakeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "lf-trouble-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Counts what the store tells the screens.
struct TroubleWatch {
    int changes = 0;
    StoreTrouble last;
    int id = 0;
    TroubleWatch() {
        id = PreferenceStore::OnTroubleChanged().Add([this](const StoreTrouble& t) {
            ++changes;
            last = t;
        });
    }
    ~TroubleWatch() { PreferenceStore::OnTroubleChanged().Remove(id); }
};

int TroubleLines(const LogCapture& log) {
    int n = 0;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Error && line.text.find("cannot save") != std::string::npos) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// A full disk

enum class Disk { Tmpfs, FaultLayer };

class StoreFullDiskTest : public ::testing::TestWithParam<Disk> {
protected:
    void SetUp() override {
        base_ = MakeTempDir();
        ASSERT_FALSE(base_.empty());
        dir_ = base_ / "data";
        ASSERT_TRUE(fs::create_directories(dir_));
        if (GetParam() == Disk::Tmpfs) {
            if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
            if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=512k") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
            mounted_ = true;
        } else {
            PreferenceStoreFaults::Install();
            ASSERT_TRUE(PreferenceStoreFaults::Installed());
        }
    }
    void TearDown() override {
        PreferenceStore::Close();
        PreferenceStoreFaults::SetDiskFull(false);
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    // No room left: a filler file takes the rest of the tmpfs, or the fault layer refuses to grow files.
    void Fill() {
        if (GetParam() == Disk::FaultLayer) {
            PreferenceStoreFaults::SetDiskFull(true);
            return;
        }
        const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const int err = errno;
        ::close(fd);
        ASSERT_EQ(err, ENOSPC) << "the filler stops only when the disk is full";
    }
    void Free() {
        if (GetParam() == Disk::FaultLayer)
            PreferenceStoreFaults::SetDiskFull(false);
        else
            fs::remove(dir_ / "filler");
    }
    void Reopen() {
        PreferenceStore::Close();
        ASSERT_TRUE(PreferenceStore::Open(dir_));
        ASSERT_FALSE(PreferenceStore::Trouble());
    }

    fs::path base_, dir_;
    bool mounted_ = false;
};

TEST_P(StoreFullDiskTest, OldProgressIsReadAndWhatIsSetMeanwhileIsWrittenWhenRoomReturns) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 120);
    PreferenceStore::SetInt("CurrentLevel", 7);
    PreferenceStore::SetString("PlayerPseudo", "Ann");
    PreferenceStore::Close();
    const std::string savedBytes = ReadFile(dir_ / PreferenceStore::kFileName);

    Fill();
    ASSERT_FALSE(HasFatalFailure());
    LogCapture log;
    TroubleWatch watch;
    EXPECT_FALSE(PreferenceStore::Open(dir_)) << "a full disk cannot take the store's working files";
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::DiskFull)
        << PreferenceStore::Trouble().detail;
    EXPECT_FALSE(PreferenceStore::Trouble().unread);
    EXPECT_TRUE(PreferenceStore::Trouble().retrying);
    EXPECT_FALSE(PreferenceStore::Trouble().PlayerText().empty());
    // The progress is read, not reset, and the file stays where it is.
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 120);
    EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), 7);
    EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo"), "Ann");
    EXPECT_TRUE(DamagedFiles(dir_).empty());
    EXPECT_EQ(ReadFile(dir_ / PreferenceStore::kFileName), savedBytes);

    PreferenceStore::SetInt("Coins", 150);
    PreferenceStore::SetInt("CurrentLevel", 8);
    PreferenceStore::DeleteKey("PlayerPseudo");
    PreferenceStore::SetInt("Coins", 175);
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 175) << "the run sees what it set";
    EXPECT_FALSE(PreferenceStore::HasKey("PlayerPseudo"));
    EXPECT_EQ(PreferenceStore::PendingChanges(), 3u);
    EXPECT_FALSE(PreferenceStore::Retry()) << "still full";
    EXPECT_EQ(TroubleLines(log), 1) << "one log line for the whole spell";
    EXPECT_EQ(watch.changes, 1);
    EXPECT_EQ(watch.last.kind, StoreTroubleKind::DiskFull);

    Free();
    EXPECT_TRUE(PreferenceStore::Retry());
    EXPECT_FALSE(PreferenceStore::Trouble());
    EXPECT_EQ(PreferenceStore::PendingChanges(), 0u);
    EXPECT_EQ(watch.changes, 2) << "the screens hear that saving works again";
    EXPECT_FALSE(watch.last);

    Reopen();
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 175);
    EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), 8);
    EXPECT_FALSE(PreferenceStore::HasKey("PlayerPseudo"));
}

TEST_P(StoreFullDiskTest, ChangesMadeWhileFullAreWrittenInOrderOnTheNextWrite) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("A", 1);
    PreferenceStore::SetString("B", "b");
    PreferenceStore::SetInt("Coins", 10);

    Fill();
    ASSERT_FALSE(HasFatalFailure());
    LogCapture log;
    PreferenceStore::SetInt("Coins", 11);
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::DiskFull)
        << PreferenceStore::Trouble().detail;
    // Every kind of change, while nothing reaches the disk: the wipe must come first, the last change of
    // a key must win, a key deleted after being set must stay deleted.
    PreferenceStore::DeleteAll();
    PreferenceStore::SetInt("A", 2);
    PreferenceStore::SetString("A", "two");
    PreferenceStore::SetInt("C", 3);
    PreferenceStore::DeleteKey("C");
    PreferenceStore::SetFloat("D", 0.5f);
    EXPECT_EQ(TroubleLines(log), 1);
    EXPECT_GT(PreferenceStore::PendingChanges(), 0u);

    Free();
    PreferenceStore::SetInt("E", 5);  // the next write takes the journal with it
    EXPECT_FALSE(PreferenceStore::Trouble());
    EXPECT_EQ(PreferenceStore::PendingChanges(), 0u);

    Reopen();
    const auto all = PreferenceStore::ListAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(PreferenceStore::GetString("A"), "two");
    EXPECT_FALSE(PreferenceStore::HasKey("B"));
    EXPECT_FALSE(PreferenceStore::HasKey("C"));
    EXPECT_FALSE(PreferenceStore::HasKey("Coins"));
    EXPECT_EQ(PreferenceStore::GetFloat("D"), 0.5f);
    EXPECT_EQ(PreferenceStore::GetInt("E"), 5);
}

TEST_P(StoreFullDiskTest, ChangesAreWrittenAtCloseWhenRoomReturnedBeforeTheGameQuits) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 1);
    Fill();
    ASSERT_FALSE(HasFatalFailure());
    PreferenceStore::SetInt("Coins", 2);
    PreferenceStore::SetInt("Crowns", 3);
    ASSERT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::DiskFull);
    Free();
    LogCapture log;
    PreferenceStore::Close();  // no retry came before the end of the run
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "nothing was lost";
    Reopen();
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 2);
    EXPECT_EQ(PreferenceStore::GetInt("Crowns"), 3);
}

TEST_P(StoreFullDiskTest, ReplacingEverythingOnAFullDiskLeavesTheOldStoreWhole) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 120);
    PreferenceStore::SetString("PlayerPseudo", "Ann");
    PreferenceStore::Close();

    auto db = PrefsDatabase::OpenFile(dir_ / PreferenceStore::kFileName);
    ASSERT_FALSE(db->Trouble());
    const auto before = db->ListAll();
    std::vector<PrefEntry> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({fmt::format("k{}", i), PrefType::String, 0, 0, std::string(100, 'x')});
    Fill();
    ASSERT_FALSE(HasFatalFailure());
    std::string problem;
    EXPECT_FALSE(db->ReplaceAll(entries, &problem));
    EXPECT_NE(problem.find("disk full"), std::string::npos) << problem;
    EXPECT_EQ(db->ListAll(), before) << "the run keeps the old values";
    Free();
    db.reset();

    Reopen();
    EXPECT_EQ(PreferenceStore::ListAll(), before) << "and so does the file";
}

INSTANTIATE_TEST_SUITE_P(Disks, StoreFullDiskTest, ::testing::Values(Disk::Tmpfs, Disk::FaultLayer),
                         [](const auto& info) {
                             return info.param == Disk::Tmpfs ? "tmpfs" : "fault_layer";
                         });

// ---------------------------------------------------------------------------------------------------
// A read-only store

// Runs `body` without the right to write the store: `lock` takes the write permissions away, and the
// body runs in a child process switched to the user "nobody" when the test runs as root (root ignores
// permissions), else right here. `body` gets `between`, which runs `unlock` with the test's own rights
// (from the parent, as root) and returns when that is done; it gives false when permissions turn out not
// to be enforced. Sets `skip` when neither way works here.
void RunWithoutWriteRights(const std::function<void()>& lock, const std::function<void()>& unlock,
                           const std::function<bool(const std::function<void()>&)>& body, std::string& skip) {
    lock();
    const char* notEnforced = "write permissions are not enforced for this user";
    if (geteuid() != 0) {
        if (!body(unlock)) skip = notEnforced;
        return;
    }
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(toParent[0]);
        close(toChild[1]);
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(77);
        auto between = [&] {
            char c = 'u';
            if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
        };
        const bool ran = body(between);
        _exit(!ran ? 78 : ::testing::Test::HasFailure() ? 1 : 0);
    }
    close(toParent[1]);
    close(toChild[0]);
    char c = 0;
    if (read(toParent[0], &c, 1) == 1) {
        unlock();
        c = 'g';
        EXPECT_EQ(write(toChild[1], &c, 1), 1);
    }
    close(toParent[0]);
    close(toChild[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part died";
    if (WEXITSTATUS(status) == 77) {
        skip = "cannot switch to the user nobody to take write rights away from root";
        return;
    }
    if (WEXITSTATUS(status) == 78) {
        skip = notEnforced;
        return;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (its messages are above)";
}

struct ReadOnlyCase {
    const char* name;
    bool folderWritable;  // only the file is read-only
    bool lastRunKilled;   // the log and its index from a killed run are still next to the file
};

class StoreReadOnlyTest : public ::testing::TestWithParam<ReadOnlyCase> {
protected:
    void SetUp() override {
        base_ = MakeTempDir();
        ASSERT_FALSE(base_.empty());
        ASSERT_EQ(chmod(base_.c_str(), 0755), 0);  // "nobody" must reach the folder
        dir_ = base_ / "data";
        ASSERT_TRUE(fs::create_directories(dir_));
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    }
    void TearDown() override {
        PreferenceStore::Close();
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base_, ec);
    }
    std::vector<fs::path> StoreFiles() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir_)) out.push_back(e.path());
        return out;
    }

    fs::path base_, dir_;
};

TEST_P(StoreReadOnlyTest, TheStoreIsReadAndSavesOnceItMayWrite) {
    const ReadOnlyCase& c = GetParam();
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 120);
    PreferenceStore::SetString("PlayerPseudo", "Ann");
    PreferenceStore::SetInt("CurrentLevel", 7);
    PreferenceStore::Close();
    if (c.lastRunKilled) {
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            PreferenceStore::Open(dir_);
            PreferenceStore::SetInt("CurrentLevel", 9);
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(fs::exists(dir_.string() + "/prefs.sqlite-wal")) << "the killed run left its log";
    }
    const int level = c.lastRunKilled ? 9 : 7;
    const std::string fileBytes = ReadFile(dir_ / PreferenceStore::kFileName);
    const bool root = geteuid() == 0;

    auto lock = [&] {
        for (const auto& f : StoreFiles()) EXPECT_EQ(chmod(f.c_str(), 0444), 0);
        // As root the folder goes to the user the store runs as, so that only the file is read-only.
        if (c.folderWritable && root) {
            EXPECT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        }
        if (!c.folderWritable) {
            EXPECT_EQ(chmod(dir_.c_str(), 0555), 0);
        }
    };
    auto unlock = [&] {
        EXPECT_EQ(chmod(dir_.c_str(), 0755), 0);
        for (const auto& f : StoreFiles()) EXPECT_EQ(chmod(f.c_str(), 0644), 0);
        if (root) {
            EXPECT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
            for (const auto& f : StoreFiles()) EXPECT_EQ(chown(f.c_str(), kNobody, kNobody), 0);
        }
    };
    std::string skip;
    RunWithoutWriteRights(
        lock, unlock,
        [&](const std::function<void()>& between) {
            if (::access((dir_ / PreferenceStore::kFileName).c_str(), W_OK) == 0) return false;
            LogCapture log;
            EXPECT_FALSE(PreferenceStore::Open(dir_));
            EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::ReadOnly)
                << PreferenceStore::Trouble().detail;
            EXPECT_FALSE(PreferenceStore::Trouble().unread);
            EXPECT_EQ(PreferenceStore::GetInt("Coins"), 120);
            EXPECT_EQ(PreferenceStore::GetString("PlayerPseudo"), "Ann");
            EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), level) << "the last changes are read too";
            PreferenceStore::SetInt("Coins", 200);
            EXPECT_EQ(PreferenceStore::GetInt("Coins"), 200);
            EXPECT_EQ(PreferenceStore::PendingChanges(), 1u);
            EXPECT_EQ(TroubleLines(log), 1);
            EXPECT_TRUE(DamagedFiles(dir_).empty());
            EXPECT_EQ(ReadFile(dir_ / PreferenceStore::kFileName), fileBytes);

            between();  // the player fixes the permissions
            EXPECT_TRUE(PreferenceStore::Retry()) << PreferenceStore::Trouble().detail;
            EXPECT_FALSE(PreferenceStore::Trouble());
            PreferenceStore::Close();
            EXPECT_TRUE(PreferenceStore::Open(dir_));
            EXPECT_EQ(PreferenceStore::GetInt("Coins"), 200);
            EXPECT_EQ(PreferenceStore::GetInt("CurrentLevel"), level);
            PreferenceStore::Close();
            return true;
        },
        skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
}

const ReadOnlyCase kReadOnlyCases[] = {
    {"read_only_folder", false, false},
    {"read_only_file", true, false},
    {"read_only_folder_after_a_killed_run", false, true},
};

INSTANTIATE_TEST_SUITE_P(ReadOnly, StoreReadOnlyTest, ::testing::ValuesIn(kReadOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A store the game may not even read is no damage either: it stays as it is, and since the run could
// not see what it holds, nothing of the run is written over it, even once it may be written.
TEST_F(StoreReadOnlyTest, AStoreThatCannotBeReadIsKeptAndNeverWrittenOver) {
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    PreferenceStore::SetInt("Coins", 120);
    PreferenceStore::Close();
    const fs::path file = dir_ / PreferenceStore::kFileName;
    const std::string fileBytes = ReadFile(file);

    std::string skip;
    RunWithoutWriteRights(
        [&] { EXPECT_EQ(chmod(file.c_str(), 0), 0); }, [&] { EXPECT_EQ(chmod(file.c_str(), 0666), 0); },
        [&](const std::function<void()>& between) {
            if (::access(file.c_str(), R_OK) == 0) return false;
            LogCapture log;
            EXPECT_FALSE(PreferenceStore::Open(dir_));
            const StoreTrouble t = PreferenceStore::Trouble();
            EXPECT_EQ(t.kind, StoreTroubleKind::NoAccess) << t.detail;
            EXPECT_TRUE(t.unread);
            EXPECT_FALSE(t.retrying);
            EXPECT_EQ(t.TextKey(), "SAVE_TROUBLE_UNREAD");
            EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot read"));
            EXPECT_EQ(PreferenceStore::GetInt("Coins", -1), -1) << "the run starts from defaults";
            PreferenceStore::SetInt("Coins", 5);
            between();  // the file may be written now, but the run never read it
            EXPECT_FALSE(PreferenceStore::Retry());
            PreferenceStore::Close();
            EXPECT_TRUE(DamagedFiles(dir_).empty());
            return true;
        },
        skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(file), fileBytes);
    ASSERT_TRUE(PreferenceStore::Open(dir_));
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 120);
}

// ---------------------------------------------------------------------------------------------------
// A lock held by another program

TEST(StoreLockTest, AWriteBlockedByALockIsWrittenWhenTheLockGoes) {
    const fs::path dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(PreferenceStore::Open(dir));
    PreferenceStore::SetInt("Coins", 1);

    // Another program (a save tool) in the middle of its own write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / PreferenceStore::kFileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('OtherTool', 0, 42);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    LogCapture log;
    PreferenceStore::SetInt("Coins", 2);
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::Locked) << PreferenceStore::Trouble().detail;
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 2);
    EXPECT_FALSE(PreferenceStore::Retry());
    EXPECT_EQ(TroubleLines(log), 1);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(PreferenceStore::Retry());
    EXPECT_FALSE(PreferenceStore::Trouble());

    PreferenceStore::Close();
    ASSERT_TRUE(PreferenceStore::Open(dir));
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 2);
    EXPECT_EQ(PreferenceStore::GetInt("OtherTool"), 42) << "only the keys this run changed were written";
    PreferenceStore::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// ---------------------------------------------------------------------------------------------------
// The storage that keeps the file (a browser's) refusing it

TEST(StoreStorageTroubleTest, TheStoragesTroubleIsToldUnlessTheFileHasItsOwn) {
    const fs::path dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(PreferenceStore::Open(dir));
    TroubleWatch watch;

    StoreTrouble full;
    full.kind = StoreTroubleKind::DiskFull;
    full.detail = "QuotaExceededError";
    PreferenceStore::SetStorageTrouble(full);
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::DiskFull);
    EXPECT_EQ(watch.changes, 1);
    PreferenceStore::SetStorageTrouble(full);  // the same refusal again: told once
    EXPECT_EQ(watch.changes, 1);
    // The file itself still takes every write.
    PreferenceStore::SetInt("Coins", 3);
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::DiskFull);

    // A store with trouble of its own (no folder to save in) is told first...
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"LUMENFALL_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        unsetenv(name);
    }
    {
        LogCapture quiet;
        EXPECT_FALSE(PreferenceStore::OpenDefault());
    }
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::NoFolder);
    EXPECT_EQ(watch.last.kind, StoreTroubleKind::NoFolder);
    // ...and the storage's trouble is back with a file that has none.
    EXPECT_TRUE(PreferenceStore::Open(dir)) << "the file itself saves";
    EXPECT_EQ(PreferenceStore::Trouble().kind, StoreTroubleKind::DiskFull);
    EXPECT_EQ(watch.last.kind, StoreTroubleKind::DiskFull);
    EXPECT_EQ(PreferenceStore::GetInt("Coins"), 3);

    PreferenceStore::SetStorageTrouble({});
    EXPECT_FALSE(PreferenceStore::Trouble());
    EXPECT_FALSE(watch.last);
    PreferenceStore::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace lf
