// Reads the inputs loccheck is pointed at, runs every rule and prints the findings.
#include "LocCheckApp.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "FontCheck.h"
#include "KeyScanner.h"
#include "LocChecks.h"
#include "platform/Json.h"
#include "platform/Resources.h"
#include "services/LocManager.h"

namespace lf::loccheck {
namespace {

namespace fs = std::filesystem;

// Turns a command line into one report and an exit code. RunLocCheck first settles which table,
// source folders and screens folder to use, and refuses unusable ones before any rule runs. The
// table check then yields findings and a key list, the scanners add key uses from sources and
// screens to one shared vector, and the two lists are compared. Everything found collects in a
// single issue vector, printed at the end, where the error count decides the exit code. Input that
// cannot be read ends the run early with 2.
const char* kUsage =
    "usage: loccheck [--table FILE] [--src DIR]... [--no-src] [--screens DIR] [--no-screens] [--fonts]\n"
    "Checks a localization table: every entry has a key of its own and a text in all twelve languages,\n"
    "valid UTF-8, no stray brace and the English text's placeholders; every key the code (LocManager::Get,\n"
    "LocManager::Format, Loc(\"...\"), locKey = \"...\") or the screen files (\"locKey\"/\"locId\") use is "
    "in\n"
    "the table; keys nothing uses are warned about. --fonts also checks that each language's font is\n"
    "installed, is the expected face and has every character of that language's texts.\n"
    "Defaults: the shipped table, the game's src/ and data/ui/screens (when it exists).\n"
    "Exit code: 0 no errors, 1 errors found, 2 bad arguments or unreadable input.\n";

// Binary mode keeps the bytes as they are on disk, so byte offsets in later findings match the
// file. An empty file gives an empty string; nullopt means the file did not open or reading it
// failed.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) return std::nullopt;
    return std::move(ss).str();
}

}  // namespace

int RunLocCheck(std::span<const std::string> args, std::ostream& out) {
    fs::path table = Resources::DataDir() / std::string(LocManager::kTablePath);
    std::vector<fs::path> srcDirs;
    bool srcGiven = false, noSrc = false, noScreens = false, fonts = false;
    std::optional<fs::path> screens;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the word after the current option and moves i onto it, so the loop does not read
        // it as an option itself. The word is not inspected: "--table --fonts" takes "--fonts" as
        // the file name. On null the message is already printed and the caller just returns 2.
        const auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                out << "loccheck: " << a << " needs " << what << "\n" << kUsage;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--table") {
            const std::string* v = value("a file");
            if (!v) return 2;
            table = *v;
        } else if (a == "--src") {
            const std::string* v = value("a folder");
            if (!v) return 2;
            srcDirs.emplace_back(*v);
            srcGiven = true;
        } else if (a == "--no-src") {
            noSrc = true;
        } else if (a == "--screens") {
            const std::string* v = value("a folder");
            if (!v) return 2;
            screens = fs::path(*v);
        } else if (a == "--no-screens") {
            noScreens = true;
        } else if (a == "--fonts") {
            fonts = true;
        } else {
            out << "loccheck: unknown argument \"" << a << "\"\n" << kUsage;
            return 2;
        }
    }
    if (!srcGiven) srcDirs.emplace_back(LF_LOCCHECK_SOURCE_DIR);
    // Applied after the default and after the whole command line is read, so --no-src wins over
    // --src in either order. --no-screens works the same way below.
    if (noSrc) srcDirs.clear();
    // The screens folder is optional by default (not every build has screen files); named, it must exist.
    bool screensRequired = screens.has_value();
    if (!screens) screens = Resources::DataDir() / "ui" / "screens";
    if (noScreens) screens.reset();

    const std::string tableName = table.string();
    std::optional<std::string> text = ReadFile(table);
    if (!text) {
        out << "loccheck: cannot read the table " << tableName << "\n";
        return 2;
    }
    // With an error_code, is_directory answers false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    for (const fs::path& dir : srcDirs) {
        if (!fs::is_directory(dir, ec)) {
            out << "loccheck: no source folder " << dir.string() << "\n";
            return 2;
        }
    }
    if (screens && screensRequired && !fs::is_directory(*screens, ec)) {
        out << "loccheck: no screens folder " << screens->string() << "\n";
        return 2;
    }

    TableCheck check = CheckTable(*text, tableName);
    // Only the issues are moved out; check.keys and check.readable are still needed below.
    std::vector<Issue> issues = std::move(check.issues);

    std::vector<KeyUse> uses;
    for (const fs::path& dir : srcDirs) {
        for (const fs::path& file : SourceFiles(dir)) {
            std::optional<std::string> source = ReadFile(file);
            if (!source) {
                out << "loccheck: cannot read " << file.string() << "\n";
                return 2;
            }
            std::vector<KeyUse> found = ScanSourceText(*source, file.string());
            uses.insert(uses.end(), found.begin(), found.end());
        }
    }
    // Tested again because a missing default folder got past the check above; it is skipped
    // silently here.
    if (screens && fs::is_directory(*screens, ec)) {
        for (const fs::path& file : JsonFiles(*screens)) {
            std::optional<std::string> doc = ReadFile(file);
            std::string error;
            if (!doc) {
                out << "loccheck: cannot read " << file.string() << "\n";
                return 2;
            }
            // A broken screen file is a finding, so the run goes on and ends with 1, unlike an
            // unreadable file, which stops it with 2.
            if (!ScanScreenJson(*doc, file.string(), uses, &error))
                issues.push_back(
                    {Severity::Error, file.string(), "", "", fmt::format("not valid JSON: {}", error)});
        }
    }
    // Without a readable table the key list is empty, and every use would be reported as missing.
    if (check.readable) {
        std::vector<Issue> useIssues = CheckUses(check.keys, uses, tableName);
        issues.insert(issues.end(), useIssues.begin(), useIssues.end());
    }

    if (fonts && check.readable) {
        // Parsed a second time because CheckTable hands back the keys and issues but not the
        // document.
        std::optional<Json> doc = Json::Parse(*text, tableName);
        std::optional<LocalizationData> data =
            doc ? LocalizationData::FromJson(*doc, tableName) : std::nullopt;
        if (data) {
            std::vector<Issue> fontIssues = CheckFonts(*data, tableName);
            issues.insert(issues.end(), fontIssues.begin(), fontIssues.end());
        }
    }

    int errors = 0, warnings = 0;
    for (const Issue& issue : issues) {
        out << issue.ToString() << "\n";
        (issue.severity == Severity::Error ? errors : warnings)++;
    }
    out << "loccheck: " << tableName << ": " << check.keys.size() << " keys, " << uses.size() << " key uses, "
        << errors << " errors, " << warnings << " warnings" << (fonts ? ", fonts checked" : "") << "\n";
    return errors > 0 ? 1 : 0;
}

}  // namespace lf::loccheck
