// The persistent key-value store of the player's progress and settings: 32-bit integers, single-precision
// floats and strings by key, kept in one SQLite file (prefs.sqlite) in the player's data folder.
//
// Every set is its own committed transaction, so a crash or a killed process loses nothing that was set
// before it. A damaged or unreadable file is reported, moved aside (never deleted) and replaced by a fresh
// store, so the game starts with defaults instead of failing. Main thread only, like the rest of the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// and a value written is seen by every later read in the run even if the disk refused it (that failure
// is logged). Writes go straight to the database through cached prepared statements. Because reads come
// from the mirror, changes another process makes to the file while it is open are not seen: the file
// belongs to one running game at a time.
class PrefsDatabase {
public:
    // Opens or creates the store file `file`. A file that is not a database, is corrupt or has another
    // layout is moved aside to "<file>.damaged-<timestamp>" and a fresh store takes its place. Gives null
    // (after logging why) only when no store can be made at that path at all.
    static std::unique_ptr<PrefsDatabase> OpenFile(const std::filesystem::path& file);
    // A store that lives only as long as this object (tests, runs without a data folder): the in-memory
    // mirror with no database behind it.
    static std::unique_ptr<PrefsDatabase> OpenInMemory();

    ~PrefsDatabase();
    PrefsDatabase(const PrefsDatabase&) = delete;
    PrefsDatabase& operator=(const PrefsDatabase&) = delete;

    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    std::optional<PrefType> TypeOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    std::vector<PrefEntry> ListAll() const;  // every value, by key

    // Moves everything committed so far from the write-ahead log into the main file. Not needed for
    // safety (each set is already durable); used on close and by tools that copy the file.
    void Checkpoint();

    const std::filesystem::path& File() const { return file_; }  // empty for an in-memory store
    bool InMemory() const { return file_.empty(); }

private:
    PrefsDatabase() = default;
    bool Prepare();
    bool LoadAll();
    void Write(const PrefEntry& entry);
    void Run(sqlite3_stmt* stmt, const char* what, std::string_view key);
    static std::unique_ptr<PrefsDatabase> TryOpen(const std::filesystem::path& file, std::string& problem,
                                                  bool& damaged);

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::map<std::string, PrefEntry, std::less<>> values_;
    bool writeFailing_ = false;  // the last write failed (logged once until one succeeds)
};

// The engine's documented store singleton: a static facade over the one open PrefsDatabase.
// Where the file lives, first match wins:
//   1. Open(dir): the directory given on the command line of the apps (an explicit choice wins),
//   2. $LUMENFALL_DATA_DIR,
//   3. $XDG_DATA_HOME/lumenfall/,
//   4. ~/.local/share/lumenfall/.
// The folder is created when missing. If it cannot be used the error is logged and the run goes on with
// an in-memory store (nothing is saved). Using the store before any Open gives an in-memory store.
class PreferenceStore {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens prefs.sqlite in the default folder (2..4 above). False when it fell back to memory.
    static bool OpenDefault();
    // Opens prefs.sqlite in `dir`. False when it fell back to memory.
    static bool Open(const std::filesystem::path& dir);
    static void OpenInMemory();
    static void Close();
    static bool IsOpen();
    // The folder of the open store file; empty when the store is in memory or closed.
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

private:
    static PrefsDatabase& Db();
};

}  // namespace lf
