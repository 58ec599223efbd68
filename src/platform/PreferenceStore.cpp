// The SQLite side of the preference store: opening and checking the file, moving a damaged one aside,
// the prepared write statements and the in-memory mirror the reads are served from.
#include "platform/PreferenceStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/Log.h"

namespace lf {
namespace fs = std::filesystem;

namespace {

// Marks the file as ours ("LFPS"), so a database of another program is not taken for a store.
constexpr int kApplicationId = 0x4C465053;
constexpr int kSchemaVersion = 1;

const char* const kCreateSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    " value);";

// RAII for a statement used once during open.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// Result codes that say the file itself cannot be read as a store (as opposed to a busy lock or a
// full disk, which say nothing about the file and must never get it moved aside).
bool MeansDamaged(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_IOERR:
        case SQLITE_FORMAT:
        case SQLITE_AUTH:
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
// PrefsDatabase

std::unique_ptr<PrefsDatabase> PrefsDatabase::TryOpen(const fs::path& file, std::string& problem,
                                                      bool& damaged) {
    damaged = false;
    std::error_code ec;
    // An empty file is a valid empty database to SQLite: it is laid out, not reported.
    const bool existed = fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0;

    std::unique_ptr<PrefsDatabase> self(new PrefsDatabase());
    self->file_ = file;
    const std::string name = file.string();
    int rc = sqlite3_open_v2(name.c_str(), &self->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = ErrorText(self->db_, rc);
        damaged = existed && MeansDamaged(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(self->db_, 1);
    // Another copy of the game (or a tool) may hold the file for a moment; wait rather than fail.
    sqlite3_busy_timeout(self->db_, 2000);

    // A read error from here on means the file's content is the problem.
    auto fail = [&](int code, std::string what) {
        problem = std::move(what);
        damaged = existed && MeansDamaged(code);
        return nullptr;
    };

    {
        Statement check(self->db_, "PRAGMA quick_check");
        if (check.rc != SQLITE_OK) return fail(check.rc, ErrorText(self->db_, check.rc));
        rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW) return fail(rc, ErrorText(self->db_, rc));
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0) {
            // The report can run to a line per page; its first lines say enough for the log.
            std::string report = verdict ? verdict : "no answer";
            size_t cut = 0;
            for (int line = 0; line < 2 && cut != std::string::npos; ++line) cut = report.find('\n', cut + 1);
            if (cut != std::string::npos) report = report.substr(0, cut) + " …";
            std::replace(report.begin(), report.end(), '\n', ' ');
            problem = fmt::format("integrity check failed: {}", report);
            damaged = existed;
            return nullptr;
        }
    }

    auto appId = PragmaInt(self->db_, "PRAGMA application_id", rc);
    if (!appId) return fail(rc, ErrorText(self->db_, rc));
    auto version = PragmaInt(self->db_, "PRAGMA user_version", rc);
    if (!version) return fail(rc, ErrorText(self->db_, rc));
    auto tables = PragmaInt(self->db_, "SELECT count(*) FROM sqlite_master", rc);
    if (!tables) return fail(rc, ErrorText(self->db_, rc));

    if (*appId == 0 && *version == 0 && *tables == 0) {
        // A new (or empty) file: lay out the store in one transaction, so a crash here leaves an empty
        // file that the next start lays out again.
        const std::string create =
            fmt::format("BEGIN; {} PRAGMA application_id = {}; PRAGMA user_version = {}; COMMIT;",
                        kCreateSchema, kApplicationId, kSchemaVersion);
        int execRc = SQLITE_OK;
        if (!Exec(self->db_, create.c_str(), problem, &execRc)) {
            damaged = existed && MeansDamaged(execRc);
            return nullptr;
        }
    } else if (*appId != kApplicationId || *version != kSchemaVersion) {
        problem = fmt::format("not a store of this game (application id {:#x}, schema version {})", *appId,
                              *version);
        damaged = existed;
        return nullptr;
    }

    {
        // Write-ahead log with synchronous=NORMAL: every commit is in the log before the set returns, so
        // a crash or kill of the process loses nothing. Only a power cut may lose the last few commits,
        // and never corrupts the file. Where the log cannot be used, a rollback journal with
        // synchronous=FULL gives the same promise at a higher cost.
        std::string mode;
        {
            Statement wal(self->db_, "PRAGMA journal_mode = WAL");
            if (wal.rc == SQLITE_OK && sqlite3_step(wal.stmt) == SQLITE_ROW)
                if (auto t = sqlite3_column_text(wal.stmt, 0)) mode = reinterpret_cast<const char*>(t);
        }
        std::string ignored;
        Exec(self->db_, mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", ignored);
    }

    if (!self->Prepare()) {
        problem = fmt::format("wrong layout: {}", sqlite3_errmsg(self->db_));
        damaged = existed;
        return nullptr;
    }
    if (!self->LoadAll()) {
        rc = sqlite3_errcode(self->db_);
        return fail(rc, ErrorText(self->db_, rc));
    }
    if (sqlite3_db_readonly(self->db_, "main") == 1)
        Log::Errorf("PreferenceStore: '{}' is read-only; changes made this run will not be saved",
                    file.string());
    return self;
}

std::unique_ptr<PrefsDatabase> PrefsDatabase::OpenFile(const fs::path& file) {
    std::string problem;
    bool damaged = false;
    if (auto db = TryOpen(file, problem, damaged)) return db;
    if (!damaged) {
        Log::Errorf("PreferenceStore: cannot open '{}': {}", file.string(), problem);
        return nullptr;
    }
    fs::path movedTo;
    std::string moveProblem;
    if (!MoveAside(file, movedTo, moveProblem)) {
        Log::Errorf("PreferenceStore: '{}' is damaged ({}) and could not be moved aside: {}", file.string(),
                    problem, moveProblem);
        return nullptr;
    }
    Log::Errorf("PreferenceStore: '{}' is damaged ({}); moved it to '{}' and started a fresh store",
                file.string(), problem, movedTo.string());
    if (auto db = TryOpen(file, problem, damaged)) return db;
    Log::Errorf("PreferenceStore: cannot create a fresh store at '{}': {}", file.string(), problem);
    return nullptr;
}

std::unique_ptr<PrefsDatabase> PrefsDatabase::OpenInMemory() {
    // The mirror alone is the store: no database behind it, so nothing can fail.
    return std::unique_ptr<PrefsDatabase>(new PrefsDatabase());
}

PrefsDatabase::~PrefsDatabase() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    // Closing the last connection folds the log back into the file and removes it.
    if (db_) sqlite3_close_v2(db_);
}

bool PrefsDatabase::Prepare() {
    const int flags = SQLITE_PREPARE_PERSISTENT;
    return sqlite3_prepare_v3(db_,
                              "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                              -1, flags, &upsert_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, flags, &delete_, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v3(db_, "DELETE FROM prefs", -1, flags, &deleteAll_, nullptr) == SQLITE_OK;
}

bool PrefsDatabase::LoadAll() {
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
        values_.insert_or_assign(e.key, std::move(e));
    }
    return rc == SQLITE_DONE;
}

namespace {
// A string_view of an empty string may carry a null pointer, which SQLite would store as NULL.
const char* TextPtr(std::string_view s) {
    return s.data() ? s.data() : "";
}

}  // namespace

void PrefsDatabase::Run(sqlite3_stmt* stmt, const char* what, std::string_view key) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc == SQLITE_DONE) {
        writeFailing_ = false;
        return;
    }
    // A full disk fails every write; say it once per spell of failures instead of every frame.
    if (!writeFailing_)
        Log::Errorf("PreferenceStore: could not {} '{}' in '{}': {}; the value holds for this run only", what,
                    key, file_.string(), ErrorText(db_, rc));
    writeFailing_ = true;
}

void PrefsDatabase::Write(const PrefEntry& e) {
    if (!db_) return;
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
    Run(upsert_, "save", e.key);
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

void PrefsDatabase::SetInt(std::string_view key, int32_t value) {
    PrefEntry e{std::string(key), PrefType::Int, value, 0, {}};
    Write(e);
    values_.insert_or_assign(e.key, std::move(e));
}

void PrefsDatabase::SetFloat(std::string_view key, float value) {
    PrefEntry e{std::string(key), PrefType::Float, 0, value, {}};
    Write(e);
    values_.insert_or_assign(e.key, std::move(e));
}

void PrefsDatabase::SetString(std::string_view key, std::string_view value) {
    PrefEntry e{std::string(key), PrefType::String, 0, 0, std::string(value)};
    Write(e);
    values_.insert_or_assign(e.key, std::move(e));
}

bool PrefsDatabase::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<PrefType> PrefsDatabase::TypeOf(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second.type;
}

void PrefsDatabase::DeleteKey(std::string_view key) {
    if (db_) {
        sqlite3_bind_text(delete_, 1, TextPtr(key), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        Run(delete_, "delete", key);
    }
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void PrefsDatabase::DeleteAll() {
    if (db_) Run(deleteAll_, "delete", "every key");
    values_.clear();
}

std::vector<PrefEntry> PrefsDatabase::ListAll() const {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, entry] : values_) out.push_back(entry);
    return out;
}

void PrefsDatabase::Checkpoint() {
    if (db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// PreferenceStore

namespace {
std::unique_ptr<PrefsDatabase>& Current() {
    static std::unique_ptr<PrefsDatabase> db;
    return db;
}

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Falls back to memory after a failure was logged, so the game always has a store to talk to.
bool UseOrFallBack(std::unique_ptr<PrefsDatabase> db) {
    const bool ok = db != nullptr;
    Current() = ok ? std::move(db) : PrefsDatabase::OpenInMemory();
    return ok;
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
        Current() = PrefsDatabase::OpenInMemory();
        return false;
    }
    return Open(dir);
}

bool PreferenceStore::Open(const fs::path& dir) {
    Current().reset();  // close first: reopening the same file must not see two connections
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        Log::Errorf(
            "PreferenceStore: cannot create data folder '{}': {}; progress will not be saved this run",
            dir.string(), ec ? ec.message() : std::string("not a folder"));
        Current() = PrefsDatabase::OpenInMemory();
        return false;
    }
    return UseOrFallBack(PrefsDatabase::OpenFile(dir / kFileName));
}

void PreferenceStore::OpenInMemory() {
    Current().reset();
    Current() = PrefsDatabase::OpenInMemory();
}

void PreferenceStore::Close() {
    Current().reset();
}

bool PreferenceStore::IsOpen() {
    return Current() != nullptr;
}

fs::path PreferenceStore::DataDir() {
    const auto& db = Current();
    return db && !db->InMemory() ? db->File().parent_path() : fs::path();
}

PrefsDatabase& PreferenceStore::Db() {
    auto& db = Current();
    if (!db) db = PrefsDatabase::OpenInMemory();
    return *db;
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

}  // namespace lf
