// The SQLite side of the preference store: opening and checking the file, telling damage (moved aside)
// from trouble (kept, read as far as possible, retried), the journal of changes waiting for the disk,
// the prepared write statements and the in-memory mirror the reads are served from.
#include "platform/PreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "platform/PreferenceStoreFaults.h"

namespace lf {
namespace fs = std::filesystem;

namespace {

// Marks the file as ours ("LFPS"), so a database of another program is not taken for a store.
constexpr int kApplicationId = 0x4C465053;
constexpr int kSchemaVersion = 1;

// How long an open waits for another program's lock, and how long a write does: a write that cannot
// wait is not lost (it waits in the journal), so it should not hold up a frame.
constexpr int kOpenBusyMs = 2000;
constexpr int kWriteBusyMs = 100;

const char* const kCreateSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    " value);";

std::atomic<uint64_t> g_commits{0};

int CountCommit(void*) {
    ++g_commits;
    return 0;  // let the commit go on
}

// RAII for a statement used once during open.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// Result codes that say the file's content cannot be a store. Everything else (a full disk, a lock, a
// refused permission, an I/O error) says nothing about the file and must never get it moved aside.
bool IsDamageCode(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fmt::format("{} (code {})", text, rc);
}

bool Exec(sqlite3* db, const char* sql, std::string& problem, int* rcOut = nullptr) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rcOut) *rcOut = rc;
    if (rc == SQLITE_OK) return true;
    problem = fmt::format("{} (code {})", err ? err : sqlite3_errstr(rc), rc);
    sqlite3_free(err);
    return false;
}

std::optional<int64_t> PragmaInt(sqlite3* db, const char* sql, int& rc) {
    Statement s(db, sql);
    rc = s.rc;
    if (rc != SQLITE_OK) return std::nullopt;
    rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) return std::nullopt;
    rc = SQLITE_OK;
    return sqlite3_column_int64(s.stmt, 0);
}

// The file as an SQLite URI with every byte outside the unreserved set percent-encoded. SQLite here reads
// names beginning with "file:" as URIs, so a folder name given on a command line could otherwise carry
// "?mode=memory" or a file layer of its own choosing into the open.
std::string FileUri(const fs::path& file, bool immutable) {
    std::error_code ec;
    fs::path abs = fs::absolute(file, ec);
    if (ec) abs = file;
    std::string out = "file://";
    for (unsigned char c : abs.string()) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", static_cast<unsigned>(c));
    }
    if (immutable) out += "?immutable=1";
    return out;
}

// "20250314-091502" in UTC: sortable, and free of characters some file systems refuse.
std::string TimestampNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

// Moves the store file and its write-ahead log companions aside under one fresh name. The companions
// keep SQLite's suffixes, so the moved pair still opens as one database for whoever wants to look.
bool MoveAside(const fs::path& file, fs::path& movedTo, std::string& problem) {
    const std::string base = file.string() + ".damaged-" + TimestampNow();
    fs::path target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target.string() + "-wal", ec); ++n)
        target = fmt::format("{}-{}", base, n);
    fs::rename(file, target, ec);
    if (ec) {
        problem = ec.message();
        return false;
    }
    movedTo = target;
    // A stale log left next to a fresh file would be replayed into it, so it must go with the file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path companion = file.string() + suffix;
        if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
        if (ec)
            Log::Warningf("PreferenceStore: could not move '{}' aside: {}", companion.string(), ec.message());
    }
    return true;
}

// A permission problem with a file that can still be read is a read-only store; one that cannot be read
// (or a folder that cannot be entered) is no access at all.
StoreTroubleKind ReadOnlyOrNoAccess(const fs::path& file) {
    if (::access(file.c_str(), R_OK) == 0) return StoreTroubleKind::ReadOnly;
    if (errno == ENOENT) {
        const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
        if (::access(dir.c_str(), R_OK | X_OK) == 0) return StoreTroubleKind::ReadOnly;
    }
    return StoreTroubleKind::NoAccess;
}

StoreTrouble TroubleFrom(int rc, int sysErrno, std::string detail, const fs::path& file) {
    StoreTrouble t;
    t.code = rc;
    t.detail = std::move(detail);
    const bool noRoom = sysErrno == ENOSPC || sysErrno == EDQUOT;
    switch (rc & 0xff) {
        case SQLITE_FULL:
            t.kind = StoreTroubleKind::DiskFull;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            t.kind = StoreTroubleKind::Locked;
            break;
        case SQLITE_READONLY:
            t.kind = StoreTroubleKind::ReadOnly;
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            t.kind = StoreTroubleKind::Damaged;
            break;
        case SQLITE_IOERR:
            // The shared-memory index is sized up front; failing to do so means no room (code 4874).
            if (noRoom || rc == SQLITE_IOERR_SHMSIZE)
                t.kind = StoreTroubleKind::DiskFull;
            else if (sysErrno == EROFS)
                t.kind = StoreTroubleKind::ReadOnly;
            else if (sysErrno == EACCES || sysErrno == EPERM)
                t.kind = ReadOnlyOrNoAccess(file);
            else
                t.kind = StoreTroubleKind::IoError;
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            if (noRoom)
                t.kind = StoreTroubleKind::DiskFull;
            else if (sysErrno == EROFS)
                t.kind = StoreTroubleKind::ReadOnly;
            else
                t.kind = ReadOnlyOrNoAccess(file);
            break;
        default:
            t.kind = StoreTroubleKind::IoError;
            break;
    }
    return t;
}

// A string_view of an empty string may carry a null pointer, which SQLite would store as NULL.
const char* TextPtr(std::string_view s) {
    return s.data() ? s.data() : "";
}

}  // namespace

const char* PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "?";
}

std::string PrefEntry::ValueText() const {
    switch (type) {
        case PrefType::Int:
            return std::to_string(intValue);
        case PrefType::Float:
            return fmt::format("{}", floatValue);
        case PrefType::String:
            return stringValue;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------
// PrefsDatabase: opening

struct PrefsDatabase::Attempt {
    bool ok = false;
    bool damaged = false;
    bool laidOut = false;  // the file was new or empty and got the store's layout
    int rc = SQLITE_OK;
    int sysErrno = 0;
    std::string problem;
};

std::unique_ptr<PrefsDatabase> PrefsDatabase::OpenFile(const fs::path& file, bool logTrouble) {
    std::unique_ptr<PrefsDatabase> self(new PrefsDatabase());
    self->file_ = file;
    self->logTrouble_ = logTrouble;
    self->OpenAtStart();
    return self;
}

std::unique_ptr<PrefsDatabase> PrefsDatabase::OpenInMemory(StoreTrouble trouble) {
    // The mirror alone is the store: no database behind it, so nothing can fail.
    std::unique_ptr<PrefsDatabase> self(new PrefsDatabase());
    if (trouble) trouble.retrying = false;
    self->trouble_ = std::move(trouble);
    return self;
}

void PrefsDatabase::OpenAtStart() {
    // Whether there is saved progress to lose: the store never writes over a file it could not read.
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    // A file that may not even be looked at (a folder without search permission) might hold progress.
    bool existed = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
    if (!ec) {
        existed = fs::exists(status);
        // An empty file is a valid empty database to SQLite: it is laid out, not reported.
        if (existed && fs::is_regular_file(status)) {
            const auto size = fs::file_size(file_, ec);
            existed = ec || size > 0;
        }
    }

    Attempt a = Connect(Access::Normal, true, true);
    if (a.ok) {
        if (access_ == Access::ReadOnly)
            SetTrouble(TroubleFrom(SQLITE_READONLY, 0, "the file is read-only", file_));
        return;
    }
    if (a.damaged) {
        HandleDamage(a.problem);
        return;
    }
    StoreTrouble trouble = TroubleFrom(a.rc, a.sysErrno, a.problem, file_);
    // Read what can be read, in ways that never write to the file. A lock is left alone: whoever holds
    // it may be writing, and a read that ignores locks could see half of it.
    if (existed && trouble.kind != StoreTroubleKind::Locked) {
        for (Access mode : {Access::Exclusive, Access::ReadOnly, Access::Immutable}) {
            if (mode == Access::Exclusive && trouble.kind != StoreTroubleKind::DiskFull &&
                trouble.kind != StoreTroubleKind::IoError)
                continue;
            Attempt b = Connect(mode, true, true);
            if (b.ok) {
                std::error_code walEc;
                const fs::path wal = file_.string() + "-wal";
                if (mode == Access::Immutable && fs::exists(wal, walEc) && fs::file_size(wal, walEc) > 0) {
                    // The latest changes sit in a log this way of reading cannot see: writing over
                    // what was read could undo them, so this run saves nothing.
                    trouble.retrying = false;
                    trouble.detail += fmt::format("; the changes in '{}' could not be read", wal.string());
                }
                break;
            }
            if (b.damaged) {
                HandleDamage(b.problem);
                return;
            }
        }
    }
    if (!db_ && existed) {
        trouble.unread = true;
        trouble.retrying = false;
    }
    SetTrouble(std::move(trouble));
}

PrefsDatabase::Attempt PrefsDatabase::Connect(Access mode, bool load, bool check) {
    Attempt a;
    const bool writable = mode == Access::Normal || mode == Access::Exclusive;
    if (writable && file_.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        if (ec) {
            a.rc = SQLITE_CANTOPEN;
            a.sysErrno = ec.value();
            a.problem =
                fmt::format("cannot create the folder '{}': {}", file_.parent_path().string(), ec.message());
            return a;
        }
    }
    const std::string uri = FileUri(file_, mode == Access::Immutable);
    const int flags =
        SQLITE_OPEN_URI | (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
    int rc = sqlite3_open_v2(uri.c_str(), &db_, flags, PreferenceStoreFaults::VfsName());

    auto fail = [&](int code, std::string what, bool damaged = false) {
        a.rc = code;
        a.sysErrno = db_ ? sqlite3_system_errno(db_) : 0;
        a.problem = std::move(what);
        a.damaged = damaged || IsDamageCode(code);
        Disconnect();
        return a;
    };
    if (rc != SQLITE_OK) return fail(rc, ErrorText(db_, rc));
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game (or a tool) may hold the file for a moment; wait rather than fail.
    sqlite3_busy_timeout(db_, kOpenBusyMs);
    sqlite3_commit_hook(db_, CountCommit, nullptr);
    std::string problem;
    if (mode == Access::Exclusive && !Exec(db_, "PRAGMA locking_mode = EXCLUSIVE", problem, &rc))
        return fail(rc, problem);

    if (check) {
        // The full check: besides the pages' structure it compares every index with its table, so a
        // damaged index (which a plain read of the table never touches) is found here and not by every
        // later write failing.
        Statement s(db_, "PRAGMA integrity_check");
        if (s.rc != SQLITE_OK) return fail(s.rc, ErrorText(db_, s.rc));
        rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW) return fail(rc, ErrorText(db_, rc));
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0) {
            // The report can run to a line per page; its first lines say enough for the log.
            std::string report = verdict ? verdict : "no answer";
            size_t cut = 0;
            for (int line = 0; line < 2 && cut != std::string::npos; ++line) cut = report.find('\n', cut + 1);
            if (cut != std::string::npos) report = report.substr(0, cut) + " …";
            std::replace(report.begin(), report.end(), '\n', ' ');
            return fail(SQLITE_CORRUPT, fmt::format("integrity check failed: {}", report), true);
        }
    }

    auto appId = PragmaInt(db_, "PRAGMA application_id", rc);
    if (!appId) return fail(rc, ErrorText(db_, rc));
    auto version = PragmaInt(db_, "PRAGMA user_version", rc);
    if (!version) return fail(rc, ErrorText(db_, rc));
    auto tables = PragmaInt(db_, "SELECT count(*) FROM sqlite_master", rc);
    if (!tables) return fail(rc, ErrorText(db_, rc));

    if (*appId == 0 && *version == 0 && *tables == 0) {
        if (!writable) {
            // Nothing saved yet, and nothing to lay out from here: an empty store.
            access_ = mode;
            a.ok = true;
            if (load) values_.clear();
            return a;
        }
        // A new (or empty) file: lay out the store in one transaction, so a crash here leaves an empty
        // file that the next start lays out again.
        const std::string create =
            fmt::format("BEGIN; {} PRAGMA application_id = {}; PRAGMA user_version = {}; COMMIT;",
                        kCreateSchema, kApplicationId, kSchemaVersion);
        if (!Exec(db_, create.c_str(), problem, &rc)) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, problem);
        }
        a.laidOut = true;
    } else if (*appId != kApplicationId || *version != kSchemaVersion) {
        return fail(SQLITE_NOTADB,
                    fmt::format("not a store of this game (application id {:#x}, schema version {})", *appId,
                                *version),
                    true);
    }

    if (writable) {
        // Write-ahead log with synchronous=NORMAL: every commit is in the log before the set returns, so
        // a crash or kill of the process loses nothing. Only a power cut may lose the last few commits,
        // and never corrupts the file. Where the log cannot be used, a rollback journal with
        // synchronous=FULL gives the same promise at a higher cost.
        std::string journal;
        {
            Statement wal(db_, "PRAGMA journal_mode = WAL");
            if (wal.rc == SQLITE_OK && sqlite3_step(wal.stmt) == SQLITE_ROW)
                if (auto t = sqlite3_column_text(wal.stmt, 0)) journal = reinterpret_cast<const char*>(t);
        }
        std::string ignored;
        Exec(db_, journal == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", ignored);
        if (!Prepare()) {
            rc = sqlite3_extended_errcode(db_);
            // A missing table or column is a layout of another kind; anything else is the disk's doing.
            if ((rc & 0xff) == SQLITE_ERROR)
                return fail(rc, fmt::format("wrong layout: {}", sqlite3_errmsg(db_)), true);
            return fail(rc, ErrorText(db_, rc));
        }
    }
    if (load) {
        std::map<std::string, PrefEntry, std::less<>> loaded;
        if (!LoadAll(loaded)) {
            rc = sqlite3_extended_errcode(db_);
            if ((rc & 0xff) == SQLITE_ERROR)
                return fail(rc, fmt::format("wrong layout: {}", sqlite3_errmsg(db_)), true);
            return fail(rc, ErrorText(db_, rc));
        }
        values_ = std::move(loaded);
    }
    access_ = mode;
    // A file the system lets us read but not write opens read-only even when asked for both.
    if (writable && sqlite3_db_readonly(db_, "main") == 1) access_ = Access::ReadOnly;
    sqlite3_busy_timeout(db_, kWriteBusyMs);
    a.ok = true;
    return a;
}

void PrefsDatabase::Disconnect() {
    for (sqlite3_stmt** s : {&upsert_, &delete_, &deleteAll_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // Closing the last connection folds the log back into the file and removes it.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    access_ = Access::None;
}

bool PrefsDatabase::HandleDamage(const std::string& problem) {
    Disconnect();
    values_.clear();
    fs::path movedTo;
    std::string moveProblem;
    if (!MoveAside(file_, movedTo, moveProblem)) {
        StoreTrouble t = TroubleFrom(
            SQLITE_CORRUPT, 0,
            fmt::format("the file is damaged ({}) and could not be moved aside: {}", problem, moveProblem),
            file_);
        t.unread = true;
        t.retrying = false;
        SetTrouble(std::move(t));
        return false;
    }
    Log::Errorf("PreferenceStore: '{}' is damaged ({}); moved it to '{}' and started a fresh store",
                file_.string(), problem, movedTo.string());
    Attempt a = Connect(Access::Normal, true, true);
    if (a.ok) {
        if (access_ == Access::ReadOnly)
            SetTrouble(TroubleFrom(SQLITE_READONLY, 0, "the file is read-only", file_));
        return true;
    }
    // The damaged file is aside, so there is nothing to write over: keep trying to make the fresh one.
    StoreTrouble t = TroubleFrom(a.rc, a.sysErrno, "cannot create a fresh store: " + a.problem, file_);
    if (t.kind == StoreTroubleKind::Damaged) t.retrying = false;
    SetTrouble(std::move(t));
    return false;
}

PrefsDatabase::~PrefsDatabase() {
    if (!InMemory() && PendingChanges() > 0) {
        // The disk may have recovered since the last try: this is the last chance to keep them.
        Sync();
        if (PendingChanges() > 0 && logTrouble_)
            Log::Errorf("PreferenceStore: {} changes could not be saved to '{}' ({}): {}", PendingChanges(),
                        file_.string(), StoreTrouble::KindName(trouble_.kind), trouble_.detail);
    }
    Disconnect();
}

bool PrefsDatabase::Prepare() {
    const int flags = SQLITE_PREPARE_PERSISTENT;
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, flags, out, nullptr) == SQLITE_OK;
    };
    return prep(
               "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
               &upsert_) &&
           prep("DELETE FROM prefs WHERE key = ?1", &delete_) && prep("DELETE FROM prefs", &deleteAll_) &&
           prep("BEGIN IMMEDIATE", &begin_) && prep("COMMIT", &commit_) && prep("ROLLBACK", &rollback_);
}

bool PrefsDatabase::LoadAll(std::map<std::string, PrefEntry, std::less<>>& into) {
    Statement all(db_, "SELECT key, type, value FROM prefs");
    if (all.rc != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
        PrefEntry e;
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 0));
        e.key.assign(keyText ? keyText : "", sqlite3_column_bytes(all.stmt, 0));
        const int type = sqlite3_column_int(all.stmt, 1);
        const bool isNull = sqlite3_column_type(all.stmt, 2) == SQLITE_NULL;
        if (type == static_cast<int>(PrefType::Int)) {
            const int64_t v = sqlite3_column_int64(all.stmt, 2);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                Log::Warningf("PreferenceStore: ignoring '{}': {} does not fit a 32-bit integer", e.key, v);
                continue;
            }
            e.type = PrefType::Int;
            e.intValue = static_cast<int32_t>(v);
        } else if (type == static_cast<int>(PrefType::Float)) {
            // SQLite stores a NaN as NULL; give it back as the NaN that was set.
            e.type = PrefType::Float;
            e.floatValue = isNull ? std::numeric_limits<float>::quiet_NaN()
                                  : static_cast<float>(sqlite3_column_double(all.stmt, 2));
        } else {
            e.type = PrefType::String;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 2));
            if (text) e.stringValue.assign(text, sqlite3_column_bytes(all.stmt, 2));
        }
        into.insert_or_assign(e.key, std::move(e));
    }
    return rc == SQLITE_DONE;
}

// ---------------------------------------------------------------------------------------------------
// PrefsDatabase: trouble, the journal and writing

void PrefsDatabase::SetTrouble(StoreTrouble t) {
    const bool same = t.SameAs(trouble_);
    trouble_ = std::move(t);
    if (same) return;  // said once per spell, not at every write
    const char* kind = StoreTrouble::KindName(trouble_.kind);
    if (!logTrouble_) {
    } else if (!trouble_) {
        Log::Infof("PreferenceStore: saving to '{}' again", file_.string());
    } else if (trouble_.unread) {
        Log::Errorf(
            "PreferenceStore: cannot read '{}' ({}): {}; the file is kept as it is, this run starts from "
            "defaults and saves nothing",
            file_.string(), kind, trouble_.detail);
    } else if (!trouble_.retrying) {
        Log::Errorf(
            "PreferenceStore: cannot save to '{}' ({}): {}; nothing set from now on is saved this run",
            file_.string(), kind, trouble_.detail);
    } else {
        Log::Errorf(
            "PreferenceStore: cannot save to '{}' ({}): {}; changes are kept in memory and written as soon "
            "as the store can save again",
            file_.string(), kind, trouble_.detail);
    }
    const StoreTrouble copy = trouble_;  // a listener may open another store
    OnTroubleChanged.Invoke(copy);
}

void PrefsDatabase::Fail(int rc, std::string_view what) {
    // Read the error before anything else runs on the connection and replaces it.
    const int sysErrno = db_ ? sqlite3_system_errno(db_) : 0;
    std::string detail = fmt::format("could not {}: {}", what, ErrorText(db_, rc));
    if (db_ && !sqlite3_get_autocommit(db_)) {
        // SQLite rolls some failures back by itself; whatever is left open is rolled back here.
        int ignored = SQLITE_OK;
        Step(rollback_, ignored);
    }
    StoreTrouble t = TroubleFrom(rc, sysErrno, std::move(detail), file_);
    // Damage found mid-run is left for the next start to move aside; writing on could make it worse.
    if (t.kind == StoreTroubleKind::Damaged) t.retrying = false;
    SetTrouble(std::move(t));
}

bool PrefsDatabase::Step(sqlite3_stmt* stmt, int& rc) {
    rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool PrefsDatabase::Bind(const PrefEntry& e) {
    sqlite3_bind_text(upsert_, 1, TextPtr(e.key), static_cast<int>(e.key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(e.type));
    switch (e.type) {
        case PrefType::Int:
            sqlite3_bind_int(upsert_, 3, e.intValue);
            break;
        case PrefType::Float:
            sqlite3_bind_double(upsert_, 3, static_cast<double>(e.floatValue));
            break;
        case PrefType::String:
            sqlite3_bind_text(upsert_, 3, TextPtr(e.stringValue), static_cast<int>(e.stringValue.size()),
                              SQLITE_TRANSIENT);
            break;
    }
    return true;
}

void PrefsDatabase::MarkChanged(std::string_view key) {
    if (InMemory()) return;
    auto it = pending_.find(key);
    if (it == pending_.end())
        pending_.emplace(std::string(key), ++changeSeq_);
    else
        it->second = ++changeSeq_;
}

bool PrefsDatabase::Reconnect() {
    Disconnect();
    // The file was checked when the store opened; the mirror, not the file, holds the truth now.
    Attempt a = Connect(Access::Normal, false, false);
    if (a.ok && access_ == Access::Normal) {
        // A file that is new again (removed while the game ran) gets the whole mirror, not just the
        // journal, so it holds every value the run knows.
        if (a.laidOut && !values_.empty()) {
            wipePending_ = true;
            for (const auto& [key, entry] : values_) MarkChanged(key);
        }
        return true;
    }
    StoreTrouble t;
    if (a.ok) {
        Disconnect();
        t = TroubleFrom(SQLITE_READONLY, 0, "the file is read-only", file_);
    } else {
        t = TroubleFrom(a.rc, a.sysErrno, a.problem, file_);
        if (a.damaged || t.kind == StoreTroubleKind::Damaged) {
            t.kind = StoreTroubleKind::Damaged;
            t.retrying = false;
        }
    }
    SetTrouble(std::move(t));
    return false;
}

bool PrefsDatabase::Flush() {
    const size_t count = PendingChanges();
    int rc = SQLITE_OK;
    auto abort = [&](std::string_view what) {
        Fail(rc, what);
        return false;
    };
    if (!Step(begin_, rc)) return abort("start a transaction");
    if (wipePending_ && !Step(deleteAll_, rc)) return abort("delete every key");
    // In the order the changes were made; one transaction, so the disk sees all of them or none.
    std::vector<std::pair<uint64_t, const std::string*>> order;
    order.reserve(pending_.size());
    for (const auto& [key, seq] : pending_) order.emplace_back(seq, &key);
    std::sort(order.begin(), order.end());
    for (const auto& [seq, key] : order) {
        auto it = values_.find(*key);
        if (it != values_.end()) {
            Bind(it->second);
            if (!Step(upsert_, rc)) return abort(fmt::format("save '{}'", *key));
        } else {
            sqlite3_bind_text(delete_, 1, TextPtr(*key), static_cast<int>(key->size()), SQLITE_TRANSIENT);
            if (!Step(delete_, rc)) return abort(fmt::format("delete '{}'", *key));
        }
    }
    if (!Step(commit_, rc)) return abort("commit");
    pending_.clear();
    wipePending_ = false;
    if (trouble_) {
        if (logTrouble_)
            Log::Infof("PreferenceStore: {} changes kept in memory were written to '{}'", count,
                       file_.string());
        SetTrouble({});
    }
    return true;
}

bool PrefsDatabase::Sync() {
    if (InMemory()) return true;
    if (!trouble_.retrying) return PendingChanges() == 0;
    // Only a normal connection writes: the other ways of opening are there to read what can be read.
    if (access_ != Access::Normal && !Reconnect()) return false;
    if (PendingChanges() == 0) {
        if (trouble_) SetTrouble({});
        return true;
    }
    return Flush();
}

bool PrefsDatabase::Retry() {
    return Sync();
}

void PrefsDatabase::ForgetPending() {
    pending_.clear();
    wipePending_ = false;
}

int32_t PrefsDatabase::GetInt(std::string_view key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefType::Int ? it->second.intValue : defaultValue;
}

float PrefsDatabase::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefType::Float ? it->second.floatValue : defaultValue;
}

std::string PrefsDatabase::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end() && it->second.type == PrefType::String) return it->second.stringValue;
    return std::string(defaultValue);
}

bool PrefsDatabase::Set(const PrefEntry& e) {
    values_.insert_or_assign(e.key, e);
    MarkChanged(e.key);
    return Sync();
}

bool PrefsDatabase::SetInt(std::string_view key, int32_t value) {
    return Set(PrefEntry{std::string(key), PrefType::Int, value, 0, {}});
}

bool PrefsDatabase::SetFloat(std::string_view key, float value) {
    return Set(PrefEntry{std::string(key), PrefType::Float, 0, value, {}});
}

bool PrefsDatabase::SetString(std::string_view key, std::string_view value) {
    return Set(PrefEntry{std::string(key), PrefType::String, 0, 0, std::string(value)});
}

bool PrefsDatabase::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<PrefType> PrefsDatabase::TypeOf(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second.type;
}

bool PrefsDatabase::DeleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        MarkChanged(key);
    }
    return Sync();
}

bool PrefsDatabase::DeleteAll() {
    values_.clear();
    pending_.clear();
    if (!InMemory()) wipePending_ = true;
    return Sync();
}

std::vector<PrefEntry> PrefsDatabase::ListAll() const {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, entry] : values_) out.push_back(entry);
    return out;
}

bool PrefsDatabase::ReplaceAll(const std::vector<PrefEntry>& entries, std::string* problem,
                               const std::function<void(size_t)>& progress) {
    if (InMemory()) {
        values_.clear();
        for (const auto& e : entries) values_.insert_or_assign(e.key, e);
        return true;
    }
    if (!Sync() || !CanWrite() || trouble_) {
        if (problem)
            *problem = trouble_
                           ? fmt::format("{}: {}", StoreTrouble::KindName(trouble_.kind), trouble_.detail)
                           : "the store cannot be written";
        return false;
    }
    int rc = SQLITE_OK;
    auto abort = [&](std::string_view what) {
        Fail(rc, what);
        if (problem) *problem = fmt::format("{}: {}", StoreTrouble::KindName(trouble_.kind), trouble_.detail);
        return false;
    };
    if (!Step(begin_, rc)) return abort("start the import");
    if (!Step(deleteAll_, rc)) return abort("clear the store for the import");
    for (size_t i = 0; i < entries.size(); ++i) {
        Bind(entries[i]);
        if (!Step(upsert_, rc)) return abort("write the import");
        if (progress) progress(i + 1);
    }
    if (!Step(commit_, rc)) return abort("commit the import");
    values_.clear();
    for (const auto& e : entries) values_.insert_or_assign(e.key, e);
    return true;
}

void PrefsDatabase::Checkpoint() {
    if (db_ && CanWrite())
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

uint64_t PrefsDatabase::CommitsInProcess() {
    return g_commits.load();
}

// ---------------------------------------------------------------------------------------------------
// PreferenceStore

namespace {

struct Facade {
    std::unique_ptr<PrefsDatabase> db;
    StoreTrouble storage;  // trouble of what keeps the file (PreferenceStore::SetStorageTrouble)
    Event<const StoreTrouble&> troubleChanged;
    StoreTrouble announced;
    std::chrono::steady_clock::time_point lastRetry{};
    // The store's own last words at exit (a final write, a line in the log) must not reach listeners
    // that are gone by then.
    ~Facade() {
        if (db) db->OnTroubleChanged.Clear();
    }
};

Facade& F() {
    static Facade f;
    return f;
}

void Announce(const StoreTrouble& t) {
    Facade& f = F();
    const bool same = t.SameAs(f.announced);
    f.announced = t;
    if (same) return;
    const StoreTrouble copy = t;  // a listener may open another store
    f.troubleChanged.Invoke(copy);
}

// Closes the open store without telling anyone: the next Install says what changed.
void CloseQuietly() {
    Facade& f = F();
    if (!f.db) return;
    f.db->OnTroubleChanged.Clear();
    f.db.reset();
}

// The trouble the screens hear of: the file's own, else that of the storage that keeps it.
const StoreTrouble& Current() {
    Facade& f = F();
    if (f.db && f.db->Trouble()) return f.db->Trouble();
    return f.storage;
}

void Install(std::unique_ptr<PrefsDatabase> db) {
    CloseQuietly();
    Facade& f = F();
    f.db = std::move(db);
    if (f.db) f.db->OnTroubleChanged.Add([](const StoreTrouble&) { Announce(Current()); });
    Announce(Current());
}

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

fs::path PreferenceStore::DefaultDataDir() {
    if (auto dir = EnvOrEmpty("LUMENFALL_DATA_DIR"); !dir.empty()) return dir;
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (auto xdg = EnvOrEmpty("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "lumenfall";
    if (auto home = EnvOrEmpty("HOME"); !home.empty())
        return fs::path(home) / ".local" / "share" / "lumenfall";
    return {};
}

bool PreferenceStore::OpenDefault() {
    const fs::path dir = DefaultDataDir();
    if (dir.empty()) {
        Log::Error(
            "PreferenceStore: no data folder (set LUMENFALL_DATA_DIR or HOME); progress will not be saved "
            "this run");
        StoreTrouble t;
        t.kind = StoreTroubleKind::NoFolder;
        t.detail = "no data folder (LUMENFALL_DATA_DIR, XDG_DATA_HOME and HOME are unset)";
        Install(PrefsDatabase::OpenInMemory(std::move(t)));
        return false;
    }
    return Open(dir);
}

bool PreferenceStore::Open(const fs::path& dir) {
    CloseQuietly();  // close first: reopening the same file must not see two connections
    auto db = PrefsDatabase::OpenFile(dir / kFileName);
    const bool saving = !db->Trouble();
    Install(std::move(db));
    return saving;
}

void PreferenceStore::OpenInMemory() {
    CloseQuietly();
    Install(PrefsDatabase::OpenInMemory());
}

void PreferenceStore::Close() {
    Install(nullptr);
}

bool PreferenceStore::IsOpen() {
    return F().db != nullptr;
}

fs::path PreferenceStore::DataDir() {
    const auto& db = F().db;
    return db && !db->InMemory() ? db->File().parent_path() : fs::path();
}

PrefsDatabase& PreferenceStore::Db() {
    Facade& f = F();
    if (!f.db) Install(PrefsDatabase::OpenInMemory());
    return *f.db;
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t d) {
    return Db().GetInt(key, d);
}
float PreferenceStore::GetFloat(std::string_view key, float d) {
    return Db().GetFloat(key, d);
}
std::string PreferenceStore::GetString(std::string_view key, std::string_view d) {
    return Db().GetString(key, d);
}
void PreferenceStore::SetInt(std::string_view key, int32_t v) {
    Db().SetInt(key, v);
}
void PreferenceStore::SetFloat(std::string_view key, float v) {
    Db().SetFloat(key, v);
}
void PreferenceStore::SetString(std::string_view key, std::string_view v) {
    Db().SetString(key, v);
}
bool PreferenceStore::HasKey(std::string_view key) {
    return Db().HasKey(key);
}
void PreferenceStore::DeleteKey(std::string_view key) {
    Db().DeleteKey(key);
}
void PreferenceStore::DeleteAll() {
    Db().DeleteAll();
}
std::vector<PrefEntry> PreferenceStore::ListAll() {
    return Db().ListAll();
}
void PreferenceStore::Save() {
    Db().Checkpoint();
}

const StoreTrouble& PreferenceStore::Trouble() {
    return Current();
}

void PreferenceStore::SetStorageTrouble(StoreTrouble trouble) {
    Facade& f = F();
    const bool changed = !trouble.SameAs(f.storage) || trouble.code != f.storage.code;
    if (trouble && changed)
        Log::Warningf("PreferenceStore: the storage that keeps the saved file refused it ({}): {}",
                      StoreTrouble::KindName(trouble.kind), trouble.detail);
    else if (!trouble && f.storage)
        Log::Info("PreferenceStore: the storage that keeps the saved file accepts it again");
    f.storage = std::move(trouble);
    Announce(Current());
}

Event<const StoreTrouble&>& PreferenceStore::OnTroubleChanged() {
    return F().troubleChanged;
}

size_t PreferenceStore::PendingChanges() {
    const auto& db = F().db;
    return db ? db->PendingChanges() : 0;
}

bool PreferenceStore::Retry() {
    return Db().Retry();
}

void PreferenceStore::RetryIfDue() {
    Facade& f = F();
    if (!f.db || !f.db->Trouble() || !f.db->Trouble().retrying) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - f.lastRetry < std::chrono::duration<double>(kRetrySeconds)) return;
    f.lastRetry = now;
    f.db->Retry();
}

}  // namespace lf
