// The persistent key-value store of the player's progress and settings: 32-bit integers, single-precision
// floats and strings by key, kept in one SQLite file (prefs.sqlite) in the player's data folder.
//
// Every set is its own committed transaction, so a crash or a killed process loses nothing that was set
// before it. Damage and trouble are told apart:
//   - damage (not a database, another program's database, a failed integrity check): the file is moved
//     aside (never deleted) and a fresh store takes its place, so the game starts with defaults;
//   - trouble (a full disk, a read-only folder or file, a lock, a refused permission): the file stays
//     where it is, whatever can be read of it is read, and the run goes on in memory. The trouble is
//     logged once and offered to the screens (PreferenceStore::Trouble, OnTroubleChanged); what is set
//     meanwhile waits in a journal and is written, in order and in one transaction, on the next write or
//     the next Retry that finds the disk usable again.
// Main thread only, like the rest of the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Event.h"
#include "platform/StoreTrouble.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lf {

enum class PrefType { Int = 0, Float = 1, String = 2 };

const char* PrefTypeName(PrefType type);  // "int", "float", "string"

// One stored value, as ListAll reports it (for the debug screen and tools).
struct PrefEntry {
    std::string key;
    PrefType type = PrefType::Int;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;

    std::string ValueText() const;  // the value as text, whatever its type
    friend bool operator==(const PrefEntry&, const PrefEntry&) = default;
};

// One open store. Values are mirrored in memory (loaded once when opened), so reads never touch the disk
// and a value written is seen by every later read in the run even if the disk refused it. Writes go to
// the database through cached prepared statements; a write the disk refuses stays in the journal of
// pending changes until a later write or Retry gets it on disk. Because reads come from the mirror,
// changes another process makes to the file while it is open are not seen: the file belongs to one
// running game at a time.
class PrefsDatabase {
public:
    // Opens or creates the store file `file`; never null. A damaged file is moved aside to
    // "<file>.damaged-<timestamp>" and a fresh store takes its place. Any other problem leaves the file
    // as it is and gives a store in trouble (see Trouble()) that holds what it could read.
    // `logTrouble` false leaves the reporting of trouble to the caller (the save tool says it its way).
    static std::unique_ptr<PrefsDatabase> OpenFile(const std::filesystem::path& file, bool logTrouble = true);
    // A store that lives only as long as this object (tests, runs without a data folder): the in-memory
    // mirror with no database behind it. `trouble` says why there is no file (none for a deliberate one).
    static std::unique_ptr<PrefsDatabase> OpenInMemory(StoreTrouble trouble = {});

    ~PrefsDatabase();  // writes what is still pending if it can, and logs what could not be saved
    PrefsDatabase(const PrefsDatabase&) = delete;
    PrefsDatabase& operator=(const PrefsDatabase&) = delete;

    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // Each gives true when the change (and everything pending before it) is on disk now; false when it
    // is held in memory because the store is in trouble.
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool Set(const PrefEntry& entry);

    bool HasKey(std::string_view key) const;
    std::optional<PrefType> TypeOf(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    std::vector<PrefEntry> ListAll() const;  // every value, by key

    // Replaces every stored value with `entries` in one transaction: all of them or, on any failure (a
    // full disk, a kill), none, with the old store left whole. Anything pending is written first. False
    // with `problem` filled when nothing was changed. `progress` (tests, tools) is called after each row
    // is written inside the transaction, with the number written so far.
    bool ReplaceAll(const std::vector<PrefEntry>& entries, std::string* problem = nullptr,
                    const std::function<void(size_t written)>& progress = {});

    // Tries now to get every pending change on disk (reopening the file when it was opened read-only or
    // could not be opened). True when nothing is pending afterwards.
    bool Retry();
    size_t PendingChanges() const { return pending_.size() + (wipePending_ ? 1 : 0); }
    // Drops the changes not yet on disk (a tool whose command failed must leave the file as it was).
    void ForgetPending();
    const StoreTrouble& Trouble() const { return trouble_; }
    // Raised when the trouble begins, changes or ends (then with kind None).
    Event<const StoreTrouble&> OnTroubleChanged;

    // Moves everything committed so far from the write-ahead log into the main file. Not needed for
    // safety (each set is already durable); used on close and by tools that copy the file.
    void Checkpoint();

    const std::filesystem::path& File() const { return file_; }  // empty for an in-memory store
    bool InMemory() const { return file_.empty(); }
    // Transactions committed by every store file of this process (tests count them).
    static uint64_t CommitsInProcess();

private:
    // How the open connection reaches the file: normal; with an exclusive lock, which keeps the
    // shared-memory index in the process (a full disk has no room for it); read-only; read-only
    // without looking at locks or the log (a read-only folder with no shared-memory file).
    enum class Access { None, Normal, Exclusive, ReadOnly, Immutable };
    struct Attempt;

    PrefsDatabase() = default;
    void OpenAtStart();
    Attempt Connect(Access mode, bool load, bool check);
    void Disconnect();
    bool Prepare();
    bool LoadAll(std::map<std::string, PrefEntry, std::less<>>& into);
    bool HandleDamage(const std::string& problem);
    bool Reconnect();
    bool Flush();
    bool Sync();
    void MarkChanged(std::string_view key);
    bool Step(sqlite3_stmt* stmt, int& rc);
    bool Bind(const PrefEntry& e);
    void Fail(int rc, std::string_view what);
    void SetTrouble(StoreTrouble trouble);
    bool CanWrite() const { return access_ == Access::Normal; }

    sqlite3* db_ = nullptr;
    Access access_ = Access::None;
    std::filesystem::path file_;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    std::map<std::string, PrefEntry, std::less<>> values_;
    // The journal: every key changed since the last successful write, with the order of its latest
    // change (the value is the mirror's; a key missing from the mirror was deleted), and whether a
    // delete-everything comes first.
    std::map<std::string, uint64_t, std::less<>> pending_;
    bool wipePending_ = false;
    uint64_t changeSeq_ = 0;
    StoreTrouble trouble_;
    bool logTrouble_ = true;
};

// The engine's documented store singleton: a static facade over the one open PrefsDatabase.
// Where the file lives, first match wins:
//   1. Open(dir): the directory given on the command line of the apps (an explicit choice wins),
//   2. $LUMENFALL_DATA_DIR,
//   3. $XDG_DATA_HOME/lumenfall/,
//   4. ~/.local/share/lumenfall/.
// The folder is created when missing. If the store cannot be used the run goes on in memory; the store
// says why through Trouble() and keeps trying to save (see the top of this file).
//
// Showing the trouble to the player (a screen, once):
//   PreferenceStore::OnTroubleChanged().Add([](const StoreTrouble& t) {
//       if (t) ShowNotice(t.TextKey(), t.PlayerText()); else HideNotice();
//   });
//   if (PreferenceStore::Trouble()) ShowNotice(...);     // trouble found before the screen existed
// and, once per frame from the app: PreferenceStore::RetryIfDue() (cheap when there is no trouble).
class PreferenceStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite";
    static constexpr double kRetrySeconds = 5.0;  // RetryIfDue's pace while in trouble

    // Opens prefs.sqlite in the default folder (2..4 above). False when it is not saving (in trouble or
    // in memory).
    static bool OpenDefault();
    // Opens prefs.sqlite in `dir`. False when it is not saving (in trouble or in memory).
    static bool Open(const std::filesystem::path& dir);
    static void OpenInMemory();
    static void Close();
    static bool IsOpen();
    // The folder of the store file (also while it is in trouble); empty when the store is in memory.
    static std::filesystem::path DataDir();
    // The folder OpenDefault would use now (environment looked up at each call).
    static std::filesystem::path DefaultDataDir();

    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static std::vector<PrefEntry> ListAll();
    // Every set is already committed; kept for callers that want to say "saved here".
    static void Save();

    // Why the store cannot save now (kind None when it can): the store file's own trouble, else the
    // trouble of the storage that keeps the file (SetStorageTrouble).
    static const StoreTrouble& Trouble();
    // Trouble found below the store file by the platform that keeps it: a browser page's file system
    // lives in memory and is copied to the browser's storage after each write, and that copy can be
    // refused (storage full, storage denied). Told to the screens like the store's own trouble, and
    // kept across store reopenings; kind None clears it.
    static void SetStorageTrouble(StoreTrouble trouble);
    // Raised when the trouble begins, changes or ends, including when another store is opened.
    static Event<const StoreTrouble&>& OnTroubleChanged();
    // Changes set but not yet on disk.
    static size_t PendingChanges();
    // Tries to write what is pending now. True when everything is on disk.
    static bool Retry();
    // For the frame loop: while in trouble, Retry at most every kRetrySeconds of real time.
    static void RetryIfDue();

private:
    static PrefsDatabase& Db();
};

}  // namespace lf
