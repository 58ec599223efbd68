// lumenfall-prefs: inspect and edit the player's saved state (the PreferenceStore file) from a shell.
//
//   lumenfall-prefs [--data-dir DIR] list | index | get KEY | set KEY TYPE VALUE | delete KEY | clear
//                                  | export [FILE] | import FILE
//
// Every command checks its whole input before it touches the store, so a refused command changes nothing.
// Exit codes: 0 done, 1 refused (bad input, unknown key), 2 bad command line, 3 the store cannot be opened.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "services/PrefsKeys.h"

namespace fs = std::filesystem;
using namespace lf;

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kNoStore = 3;

const char* kUsageText =
    "usage: lumenfall-prefs [--data-dir DIR] [--force] COMMAND\n"
    "commands:\n"
    "  list                    every stored key with its type and value\n"
    "  index                   every key the game uses, with type, default and owner\n"
    "  get KEY                 the stored value of KEY\n"
    "  set KEY TYPE VALUE      store VALUE (TYPE: int, float or string) under KEY\n"
    "  delete KEY              remove KEY\n"
    "  clear                   remove every key\n"
    "  export [FILE]           write the whole store as JSON (standard output without FILE)\n"
    "  import FILE             replace the whole store with an exported file ('-' reads standard input)\n"
    "options:\n"
    "  --data-dir DIR          folder of prefs.sqlite (default: the game's data folder)\n"
    "  --force                 allow set to store a key of the game's index with another type\n";

int Refuse(const std::string& message) {
    std::cerr << "lumenfall-prefs: " << message << "\n";
    return kRefused;
}

int Usage(const std::string& message) {
    std::cerr << "lumenfall-prefs: " << message << "\n" << kUsageText;
    return kUsage;
}

std::optional<PrefType> ParseType(std::string_view s) {
    if (s == "int") return PrefType::Int;
    if (s == "float") return PrefType::Float;
    if (s == "string") return PrefType::String;
    return std::nullopt;
}

std::optional<int32_t> ParseInt32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (errno == ERANGE || end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

std::string WithArticle(PrefType t) {
    return std::string(t == PrefType::Int ? "an " : "a ") + PrefTypeName(t);
}

Json EntryValueJson(const PrefEntry& e) {
    switch (e.type) {
        case PrefType::Int:
            return Json(e.intValue);
        case PrefType::Float:
            return Json(e.floatValue);
        case PrefType::String:
            return Json(e.stringValue);
    }
    return Json();
}

// The export document: {"format": "lumenfall-prefs", "version": 1, "keys": {KEY: {"type", "value"}, …}}.
Json ExportDocument(const std::vector<PrefEntry>& entries) {
    Json keys = Json::Object();
    for (const auto& e : entries) {
        Json item = Json::Object();
        item.Set("type", PrefTypeName(e.type));
        item.Set("value", EntryValueJson(e));
        keys.Set(e.key, std::move(item));
    }
    Json doc = Json::Object();
    doc.Set("format", "lumenfall-prefs");
    doc.Set("version", 1);
    doc.Set("keys", std::move(keys));
    return doc;
}

// Reads an export document completely; any problem is reported and nothing is returned.
std::optional<std::vector<PrefEntry>> ParseExport(const Json& doc, std::string& problem) {
    if (!doc.IsObject()) return problem = "the document is not a JSON object", std::nullopt;
    if (doc["format"].AsString() != "lumenfall-prefs")
        return problem = "the document is not a lumenfall-prefs export (\"format\" missing or different)",
               std::nullopt;
    if (!doc["version"].IsInt() || doc["version"].AsInt() != 1)
        return problem = "unsupported export version (expected 1)", std::nullopt;
    const Json* keys = doc.Find("keys");
    if (!keys || !keys->IsObject()) return problem = "\"keys\" must be an object", std::nullopt;
    std::vector<PrefEntry> entries;
    for (const auto& member : keys->Members()) {
        const std::string where = "key \"" + member.key + "\"";
        if (member.key.empty()) return problem = "an empty key name", std::nullopt;
        for (const auto& seen : entries)
            if (seen.key == member.key) return problem = where + " appears twice", std::nullopt;
        const Json& item = member.value;
        if (!item.IsObject()) return problem = where + ": expected {\"type\", \"value\"}", std::nullopt;
        std::optional<PrefType> type = ParseType(item["type"].AsString());
        if (!type) return problem = where + ": \"type\" must be int, float or string", std::nullopt;
        const Json* value = item.Find("value");
        if (!value) return problem = where + ": \"value\" is missing", std::nullopt;
        PrefEntry e;
        e.key = member.key;
        e.type = *type;
        switch (*type) {
            case PrefType::Int:
                if (!value->IsInt() || value->AsInt() < std::numeric_limits<int32_t>::min() ||
                    value->AsInt() > std::numeric_limits<int32_t>::max())
                    return problem = where + ": value is not a 32-bit integer", std::nullopt;
                e.intValue = static_cast<int32_t>(value->AsInt());
                break;
            case PrefType::Float: {
                if (!value->IsNumber()) return problem = where + ": value is not a number", std::nullopt;
                const double d = value->AsFloat();
                if (!std::isfinite(d) ||
                    std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
                    return problem = where + ": value is out of range for a float", std::nullopt;
                e.floatValue = static_cast<float>(d);
                break;
            }
            case PrefType::String:
                if (!value->IsString()) return problem = where + ": value is not a string", std::nullopt;
                e.stringValue = value->AsString();
                break;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

void Store(PrefsDatabase& db, const PrefEntry& e) {
    switch (e.type) {
        case PrefType::Int:
            db.SetInt(e.key, e.intValue);
            break;
        case PrefType::Float:
            db.SetFloat(e.key, e.floatValue);
            break;
        case PrefType::String:
            db.SetString(e.key, e.stringValue);
            break;
    }
}

struct Args {
    fs::path dataDir;
    bool force = false;
    std::vector<std::string> rest;
};

class StoreAccess {
public:
    explicit StoreAccess(fs::path dir) : dir_(std::move(dir)) {}
    fs::path File() const { return dir_ / PreferenceStore::kFileName; }
    bool Exists() const { return fs::exists(File()); }
    // Opens (creating it when asked). Null after a message when it cannot be opened.
    PrefsDatabase* Open(bool create) {
        if (db_) return db_.get();
        if (!create && !Exists()) return nullptr;
        std::error_code ec;
        if (create) fs::create_directories(dir_, ec);
        db_ = PrefsDatabase::OpenFile(File());
        if (!db_) std::cerr << "lumenfall-prefs: cannot open the store " << File().string() << "\n";
        return db_.get();
    }
    void Close() {
        if (db_) db_->Checkpoint();
        db_.reset();
    }

private:
    fs::path dir_;
    std::unique_ptr<PrefsDatabase> db_;
};

int CmdList(StoreAccess& store) {
    if (!store.Exists()) return kOk;  // a fresh installation: nothing saved yet
    PrefsDatabase* db = store.Open(false);
    if (!db) return kNoStore;
    for (const auto& e : db->ListAll())
        std::cout << e.key << "\t" << PrefTypeName(e.type) << "\t" << e.ValueText() << "\n";
    return kOk;
}

int CmdIndex() {
    for (const auto& k : AllPrefKeys()) {
        std::cout << k.DisplayName() << "\t" << PrefTypeName(k.type) << "\t"
                  << (k.defaultText.empty() ? "-" : k.defaultText) << "\t" << k.owner << "\t" << k.note
                  << "\n";
    }
    return kOk;
}

int CmdGet(StoreAccess& store, const std::string& key) {
    PrefsDatabase* db = store.Exists() ? store.Open(false) : nullptr;
    if (store.Exists() && !db) return kNoStore;
    if (!db || !db->HasKey(key)) return Refuse("no key \"" + key + "\" in the store");
    for (const auto& e : db->ListAll())
        if (e.key == key) std::cout << e.ValueText() << "\n";
    return kOk;
}

int CmdSet(StoreAccess& store, const Args& args, const std::string& key, const std::string& typeText,
           const std::string& valueText) {
    if (key.empty()) return Refuse("the key must not be empty");
    std::optional<PrefType> type = ParseType(typeText);
    if (!type) return Refuse("unknown type \"" + typeText + "\" (int, float or string)");
    PrefEntry e;
    e.key = key;
    e.type = *type;
    if (*type == PrefType::Int) {
        auto v = ParseInt32(valueText);
        if (!v) return Refuse("\"" + valueText + "\" is not a 32-bit integer");
        e.intValue = *v;
    } else if (*type == PrefType::Float) {
        auto v = ParseFloat(valueText);
        if (!v) return Refuse("\"" + valueText + "\" is not a finite float");
        e.floatValue = *v;
    } else {
        e.stringValue = valueText;
    }
    if (auto info = DescribePrefKey(key); info && info->type != *type && !args.force)
        return Refuse("\"" + key + "\" is " + WithArticle(info->type) + " key of the game (" + info->owner +
                      "); use --force to store " + WithArticle(*type));
    PrefsDatabase* db = store.Open(true);
    if (!db) return kNoStore;
    Store(*db, e);
    return kOk;
}

int CmdDelete(StoreAccess& store, const std::string& key) {
    PrefsDatabase* db = store.Exists() ? store.Open(false) : nullptr;
    if (store.Exists() && !db) return kNoStore;
    if (!db || !db->HasKey(key)) return Refuse("no key \"" + key + "\" in the store");
    db->DeleteKey(key);
    return kOk;
}

int CmdClear(StoreAccess& store) {
    if (!store.Exists()) return kOk;
    PrefsDatabase* db = store.Open(false);
    if (!db) return kNoStore;
    db->DeleteAll();
    return kOk;
}

int CmdExport(StoreAccess& store, const std::optional<std::string>& file) {
    std::vector<PrefEntry> entries;
    if (store.Exists()) {
        PrefsDatabase* db = store.Open(false);
        if (!db) return kNoStore;
        entries = db->ListAll();
    }
    const std::string text = ExportDocument(entries).Dump(2) + "\n";
    if (!file || *file == "-") {
        std::cout << text;
        return kOk;
    }
    // Written next to the target and renamed over it, so a failed export never leaves half a file.
    const fs::path target(*file);
    const fs::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ec;
            fs::remove(temp, ec);
            return Refuse("cannot write " + target.string());
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Refuse("cannot write " + target.string());
    }
    return kOk;
}

int CmdImport(StoreAccess& store, const std::string& file) {
    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return Refuse("cannot read " + file);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    JsonError err;
    auto doc = Json::Parse(text, file == "-" ? "<stdin>" : file, &err);
    if (!doc)
        return Refuse("the import file is not valid JSON: " + err.ToString() + "; the store was not changed");
    std::string problem;
    auto entries = ParseExport(*doc, problem);
    if (!entries) return Refuse(file + ": " + problem + "; the store was not changed");
    PrefsDatabase* db = store.Open(true);
    if (!db) return kNoStore;
    db->DeleteAll();
    for (const auto& e : *entries) Store(*db, e);
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Store messages (a damaged file moved aside) go to standard error; informational lines are noise here.
    Log::SetStderrLevel(LogLevel::Warning);
    Args args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data-dir") {
            if (i + 1 >= argc) return Usage("--data-dir needs a folder");
            args.dataDir = argv[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            args.dataDir = a.substr(11);
        } else if (a == "--force") {
            args.force = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsageText;
            return kOk;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return Usage("unknown option " + a);
        } else {
            args.rest.push_back(a);
        }
    }
    if (args.rest.empty()) return Usage("no command given");
    if (args.dataDir.empty()) args.dataDir = PreferenceStore::DefaultDataDir();
    StoreAccess store(args.dataDir);

    const std::string& cmd = args.rest[0];
    const size_t n = args.rest.size() - 1;
    auto want = [&](size_t count, const char* form) -> bool {
        if (n == count) return true;
        Usage(std::string("usage: lumenfall-prefs ") + form);
        return false;
    };
    int rc = kUsage;
    if (cmd == "list") {
        if (want(0, "list")) rc = CmdList(store);
    } else if (cmd == "index") {
        if (want(0, "index")) rc = CmdIndex();
    } else if (cmd == "get") {
        if (want(1, "get KEY")) rc = CmdGet(store, args.rest[1]);
    } else if (cmd == "set") {
        if (want(3, "set KEY TYPE VALUE")) rc = CmdSet(store, args, args.rest[1], args.rest[2], args.rest[3]);
    } else if (cmd == "delete") {
        if (want(1, "delete KEY")) rc = CmdDelete(store, args.rest[1]);
    } else if (cmd == "clear") {
        if (want(0, "clear")) rc = CmdClear(store);
    } else if (cmd == "export") {
        if (n <= 1)
            rc = CmdExport(store, n == 1 ? std::optional<std::string>(args.rest[1]) : std::nullopt);
        else
            Usage("usage: lumenfall-prefs export [FILE]");
    } else if (cmd == "import") {
        if (want(1, "import FILE")) rc = CmdImport(store, args.rest[1]);
    } else {
        return Usage("unknown command \"" + cmd + "\"");
    }
    store.Close();
    return rc;
}
