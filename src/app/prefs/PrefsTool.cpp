// The save tool's commands: argument parsing, the store access they share, and each command.
#include "app/prefs/PrefsTool.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/prefs/PrefsExport.h"
#include "app/prefs/PrefsValidation.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "services/PrefsKeys.h"

namespace fs = std::filesystem;

namespace lf {
namespace {

// The process exit codes: 1 for a request turned down because of its content or a file, 2 for a
// wrong command line, 3 when the store can't be read or written.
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
    "  --force                 allow set and import to store a key of the game's index with another type\n";

// A static inside a function is made on first use, so the hook can be set at any point of
// start-up. It is shared by the whole process.
std::function<void(size_t, size_t)>& ImportHook() {
    static std::function<void(size_t, size_t)> hook;
    return hook;
}

std::optional<PrefType> ParseType(std::string_view s) {
    if (s == "int") return PrefType::Int;
    if (s == "float") return PrefType::Float;
    if (s == "string") return PrefType::String;
    return std::nullopt;
}

// from_chars takes a minus sign but no plus, so a leading plus is removed first: "+7" gives 7. The
// whole text must be used up, so "12x" and "1.5" fail, and 2147483648 fails as out of range.
std::optional<int32_t> ParseInt32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(const std::string& s) {
    // strtod would skip leading blanks without a word, so they're refused here, along with empty
    // text.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // errno was cleared above because strtod sets it on a range error but doesn't reset it. The
    // end test catches trailing text such as "1.5kg", and the last one refuses "inf" and "nan",
    // which strtod accepts.
    if (errno == ERANGE || end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
    // 1e39 is a good double but too large for a float, and the cast below would be undefined for
    // it.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

struct Args {
    // Empty until an option sets it; RunPrefsTool then fills in the default folder.
    fs::path dataDir;
    bool force = false;
    std::vector<std::string> rest;
};

std::string TroubleText(const StoreTrouble& t) {
    return fmt::format("{}: {}", StoreTrouble::KindName(t.kind), t.detail);
}

// The store file of the command, opened on first use. Trouble is reported here, in the tool's words.
class StoreAccess {
public:
    // Touches no file. The stream is kept by reference and must outlive this object.
    StoreAccess(fs::path dir, std::ostream& err) : dir_(std::move(dir)), err_(err) {}
    fs::path File() const { return dir_ / PreferenceStore::kFileName; }
    bool Exists() const {
        std::error_code ec;
        return fs::exists(File(), ec) || ec;  // a file we may not even look at still exists
    }
    // Opens (creating it when asked). Null after a message when the store cannot be read.
    PrefsDatabase* Open(bool create) {
        // Later calls get the same database, whatever `create` says.
        if (db_) return db_.get();
        // Null without a message here, unlike the unreadable case below. Commands that pass false
        // therefore ask Exists() first, so that a null from Open can be taken as a failure already
        // reported.
        if (!create && !Exists()) return nullptr;
        db_ = PrefsDatabase::OpenFile(File(), false);
        if (db_->Trouble().unread) {
            err_ << "lumenfall-prefs: cannot read the store " << File().string() << " ("
                 << TroubleText(db_->Trouble()) << "); it was not changed\n";
            db_.reset();
        }
        return db_.get();
    }
    // After a write: 0 when it is on disk; otherwise the change is dropped (so the file stays as it
    // was) and the message says why.
    int Written(bool ok, const char* what) {
        if (ok) return kOk;
        err_ << "lumenfall-prefs: could not " << what << " in " << File().string() << " ("
             << TroubleText(db_->Trouble()) << "); the store was not changed\n";
        // Dropping the pending change keeps it from reaching the file later, when Close runs its
        // checkpoint, after the user was told that nothing changed. Call Written only after a
        // successful Open, since it uses the database directly.
        db_->ForgetPending();
        return kNoStore;
    }
    void Close() {
        // The checkpoint has to come before the database is let go. Does nothing when no command
        // opened the store.
        if (db_) db_->Checkpoint();
        db_.reset();
    }

private:
    fs::path dir_;
    std::ostream& err_;
    std::unique_ptr<PrefsDatabase> db_;
};

// Runs one command and returns its exit code. The arguments and both streams are held by
// reference, so they must outlive the tool; results go to `out_` and messages to `err_`.
class Tool {
public:
    Tool(const Args& args, std::ostream& out, std::ostream& err)
        : args_(args), out_(out), err_(err), store_(args.dataDir, err) {}

    int Run();

private:
    int Refuse(const std::string& message) {
        err_ << "lumenfall-prefs: " << message << "\n";
        return kRefused;
    }
    int Usage(const std::string& message) {
        err_ << "lumenfall-prefs: " << message << "\n" << kUsageText;
        return kUsage;
    }
    int List();
    int Index();
    int Get(const std::string& key);
    int Set(const std::string& key, const std::string& typeText, const std::string& valueText);
    int Delete(const std::string& key);
    int Clear();
    int Export(const std::optional<std::string>& file);
    int Import(const std::string& file);

    const Args& args_;
    std::ostream& out_;
    std::ostream& err_;
    StoreAccess store_;
};

int Tool::List() {
    if (!store_.Exists()) return kOk;  // a fresh installation: nothing saved yet
    PrefsDatabase* db = store_.Open(false);
    if (!db) return kNoStore;
    for (const auto& e : db->ListAll())
        out_ << e.key << "\t" << PrefTypeName(e.type) << "\t" << e.ValueText() << "\n";
    return kOk;
}

// Lists the keys known to the program and doesn't touch the store, so it works without one. An
// empty default is shown as "-" to keep the column visible.
int Tool::Index() {
    for (const auto& k : AllPrefKeys()) {
        out_ << k.DisplayName() << "\t" << PrefTypeName(k.type) << "\t"
             << (k.defaultText.empty() ? "-" : k.defaultText) << "\t" << k.owner << "\t" << k.note << "\n";
    }
    return kOk;
}

int Tool::Get(const std::string& key) {
    // A missing store and a missing key end in the same refusal with code 1, while a store that
    // exists but can't be opened gives 3.
    PrefsDatabase* db = store_.Exists() ? store_.Open(false) : nullptr;
    if (store_.Exists() && !db) return kNoStore;
    if (!db || !db->HasKey(key)) return Refuse("no key \"" + Printable(key) + "\" in the store");
    // HasKey only tells that the key is there; the value is found by going through the full list.
    for (const auto& e : db->ListAll())
        if (e.key == key) out_ << e.ValueText() << "\n";
    return kOk;
}

// Builds and checks the entry completely before opening the store, so a refused value does not
// create a store file.
int Tool::Set(const std::string& key, const std::string& typeText, const std::string& valueText) {
    if (key.empty()) return Refuse("the key must not be empty");
    std::optional<PrefType> type = ParseType(typeText);
    if (!type) return Refuse("unknown type \"" + Printable(typeText) + "\" (int, float or string)");
    PrefEntry e;
    e.key = key;
    e.type = *type;
    if (*type == PrefType::Int) {
        auto v = ParseInt32(valueText);
        if (!v) return Refuse("\"" + Printable(valueText) + "\" is not a 32-bit integer");
        e.intValue = *v;
    } else if (*type == PrefType::Float) {
        auto v = ParseFloat(valueText);
        if (!v) return Refuse("\"" + Printable(valueText) + "\" is not a finite float");
        e.floatValue = *v;
    } else {
        e.stringValue = valueText;
    }
    if (auto problem = EntryProblem(e, args_.force)) {
        // The type clash is the one check --force lifts: say so.
        const auto info = DescribePrefKey(key);
        // A key outside the game's index has no expected type, so `info` is empty and the hint
        // about --force is left out.
        const bool typeClash = info && info->type != e.type;
        return Refuse(*problem + (typeClash ? "; use --force to store it anyway" : ""));
    }
    PrefsDatabase* db = store_.Open(true);
    if (!db) return kNoStore;
    return store_.Written(db->Set(e), "save the value");
}

int Tool::Delete(const std::string& key) {
    PrefsDatabase* db = store_.Exists() ? store_.Open(false) : nullptr;
    if (store_.Exists() && !db) return kNoStore;
    if (!db || !db->HasKey(key)) return Refuse("no key \"" + Printable(key) + "\" in the store");
    return store_.Written(db->DeleteKey(key), "delete the key");
}

int Tool::Clear() {
    // Nothing to remove, so this succeeds without creating a store.
    if (!store_.Exists()) return kOk;
    PrefsDatabase* db = store_.Open(false);
    if (!db) return kNoStore;
    return store_.Written(db->DeleteAll(), "clear the store");
}

int Tool::Export(const std::optional<std::string>& file) {
    // Stays empty when there is no store, which exports a valid document with no keys.
    std::vector<PrefEntry> entries;
    if (store_.Exists()) {
        PrefsDatabase* db = store_.Open(false);
        if (!db) return kNoStore;
        entries = db->ListAll();
    }
    std::string problem;
    const std::optional<std::string> text = WritePrefsExport(entries, problem);
    if (!text) return Refuse(problem + "; nothing was written");
    if (!file || *file == "-") {
        out_ << *text;
        return kOk;
    }
    // Written next to the target and renamed over it, so a failed export never leaves half a file.
    const fs::path target(*file);
    const fs::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << *text;
        // The text may still sit in the stream's buffer, so a full disk can show up only at the
        // flush. A file that failed to open is caught here too, as the stream keeps its failed
        // state.
        if (!out.flush()) {
            std::error_code ec;
            fs::remove(temp, ec);
            return Refuse("cannot write " + target.string());
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        // Overwrites `ec`, which is fine because the message doesn't use it.
        fs::remove(temp, ec);
        return Refuse("cannot write " + target.string());
    }
    return kOk;
}

int Tool::Import(const std::string& file) {
    std::string text;
    if (file == "-") {
        // Standard input is read to its end before anything is parsed.
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return Refuse("cannot read " + file);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Everything is checked before the store is opened: a bad file never reaches it.
    std::string problem;
    // The same --force that lets `set` store another type is passed on for each entry of the file.
    auto entries = ParsePrefsExport(text, file == "-" ? "<stdin>" : file, args_.force, problem);
    if (!entries)
        return Refuse((file == "-" ? "<stdin>" : file) + ": " + problem + "; the store was not changed");
    PrefsDatabase* db = store_.Open(true);
    if (!db) return kNoStore;
    // One transaction: a kill or a full disk half-way leaves the old store whole.
    const size_t total = entries->size();
    std::function<void(size_t)> progress;
    // Stays empty when no hook is set. The lambda looks the hook up again at each call, so it must
    // remain set until the import has finished.
    if (ImportHook()) progress = [total](size_t written) { ImportHook()(written, total); };
    if (!db->ReplaceAll(*entries, &problem, progress)) {
        err_ << "lumenfall-prefs: could not import into " << store_.File().string() << " (" << problem
             << "); the store was not changed\n";
        return kNoStore;
    }
    return kOk;
}

// Picks the command by name and checks its argument count before running it.
int Tool::Run() {
    const auto& rest = args_.rest;
    if (rest.empty()) return Usage("no command given");
    const std::string& cmd = rest[0];
    // The number of arguments after the command word: "set volume int 3" gives 3.
    const size_t n = rest.size() - 1;
    auto want = [&](size_t count, const char* form) -> bool {
        if (n == count) return true;
        Usage(std::string("usage: lumenfall-prefs ") + form);
        return false;
    };
    // Stays in force when the argument count is wrong, as `want` prints the usage but runs no
    // command.
    int rc = kUsage;
    if (cmd == "list") {
        if (want(0, "list")) rc = List();
    } else if (cmd == "index") {
        if (want(0, "index")) rc = Index();
    } else if (cmd == "get") {
        if (want(1, "get KEY")) rc = Get(rest[1]);
    } else if (cmd == "set") {
        if (want(3, "set KEY TYPE VALUE")) rc = Set(rest[1], rest[2], rest[3]);
    } else if (cmd == "delete") {
        if (want(1, "delete KEY")) rc = Delete(rest[1]);
    } else if (cmd == "clear") {
        if (want(0, "clear")) rc = Clear();
    } else if (cmd == "export") {
        if (n <= 1)
            rc = Export(n == 1 ? std::optional<std::string>(rest[1]) : std::nullopt);
        else
            Usage("usage: lumenfall-prefs export [FILE]");
    } else if (cmd == "import") {
        if (want(1, "import FILE")) rc = Import(rest[1]);
    } else {
        return Usage("unknown command \"" + Printable(cmd) + "\"");
    }
    // Reached after each known command, whether it worked or not, so the store is closed in one
    // place.
    store_.Close();
    return rc;
}

}  // namespace

// Replaces the earlier hook; an empty function turns progress reports off.
void SetPrefsImportProgressHook(std::function<void(size_t written, size_t total)> hook) {
    ImportHook() = std::move(hook);
}

int RunPrefsTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // Store messages (a damaged file moved aside) go to standard error; informational lines are noise here.
    Log::SetStderrLevel(LogLevel::Warning);
    Args args;
    // Options may stand before or after the command, since everything else is collected in order.
    // The last --data-dir wins.
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--data-dir") {
            if (i + 1 >= argv.size()) {
                err << "lumenfall-prefs: --data-dir needs a folder\n" << kUsageText;
                return kUsage;
            }
            // The increment steps over the folder name, so it isn't read as a command.
            args.dataDir = argv[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            // 11 is the length of "--data-dir=". An empty folder after it falls back to the
            // default below.
            args.dataDir = a.substr(11);
        } else if (a == "--force") {
            args.force = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsageText;
            return kOk;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            err << "lumenfall-prefs: unknown option " << Printable(a) << "\n" << kUsageText;
            return kUsage;
        } else {
            args.rest.push_back(a);
        }
    }
    if (args.dataDir.empty()) args.dataDir = PreferenceStore::DefaultDataDir();
    Tool tool(args, out, err);
    return tool.Run();
}

}  // namespace lf
