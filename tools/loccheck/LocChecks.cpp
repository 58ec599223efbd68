// Table rules of the localization checker.
#include "LocChecks.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/Utf8.h"
#include "platform/Json.h"
#include "services/Language.h"
#include "services/LocFormat.h"

namespace lf::loccheck {
namespace {

// A key or text as it can be printed: invalid bytes and control characters become escapes.
std::string Printable(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // The search restarts after each bad byte, so the offset is relative to i. For the bytes
        // 61 FF 62, the first pass copies "a" and escapes FF as \xFF, and the second finds the
        // rest valid and copies "b".
        std::optional<size_t> bad = FirstInvalidUtf8(s.substr(i));
        const size_t good = bad ? *bad : s.size() - i;
        for (char c : s.substr(i, good)) {
            if (static_cast<unsigned char>(c) < 0x20)
                out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
            else
                out += c;
        }
        i += good;
        if (i < s.size()) out += fmt::format("\\x{:02X}", static_cast<unsigned char>(s[i++]));
    }
    return out;
}

// The doubled braces are fmt's escape for literal ones, so the set {0, 1} prints as "{0} {1}". The
// set is ordered, which keeps the message the same whatever order the text uses.
std::string PlaceholderList(const std::set<int>& p) {
    if (p.empty()) return "none";
    std::string s;
    for (int i : p) {
        if (!s.empty()) s += ' ';
        s += fmt::format("{{{}}}", i);
    }
    return s;
}

// Fills in the file name and severity for each finding. It holds a reference to the issue vector,
// so that vector has to outlive it.
struct Reporter {
    std::string file;
    std::vector<Issue>& out;
    void Error(std::string key, std::string language, std::string message) {
        out.push_back({Severity::Error, file, std::move(key), std::move(language), std::move(message)});
    }
    void Warn(std::string key, std::string language, std::string message) {
        out.push_back({Severity::Warning, file, std::move(key), std::move(language), std::move(message)});
    }
};

}  // namespace

std::string Issue::ToString() const {
    std::string s = severity == Severity::Error ? "error: " : "warning: ";
    s += file;
    // The key goes through Printable because a finding may be about a key that is itself invalid
    // UTF-8.
    if (!key.empty()) s += fmt::format(": key \"{}\"", Printable(key));
    if (!language.empty()) s += fmt::format(" [{}]", language);
    s += ": ";
    s += message;
    return s;
}

TableCheck CheckTable(std::string_view text, std::string_view fileName) {
    TableCheck result;
    Reporter report{std::string(fileName), result.issues};

    JsonError err;
    std::optional<Json> doc = Json::Parse(text, fileName, &err);
    if (!doc) {
        report.Error(
            "", "", fmt::format("not valid JSON: line {}, column {}: {}", err.line, err.column, err.message));
        return result;
    }
    const Json* entries = doc->IsObject() ? doc->Find("locEntries") : nullptr;
    if (!entries || !entries->IsArray()) {
        report.Error("", "", "the document needs an object with a \"locEntries\" array");
        return result;
    }
    // Set before the entries are looked at: bad entries are findings, but they do not make the
    // table unreadable, and the caller may still compare keys with uses.
    result.readable = true;

    if (const Json* o = doc->Find("languageOverride")) {
        const std::string code = o->AsString();
        if (!o->IsString())
            report.Error("", "", "languageOverride must be a language code or empty");
        else if (!code.empty() && !LanguageFromCode(code))
            report.Error(
                "", "",
                fmt::format("languageOverride \"{}\" is not one of {}", Printable(code), LanguageCodeList()));
        else if (!code.empty())
            report.Warn("", "",
                        fmt::format("languageOverride \"{}\" makes every player read that language", code));
    }

    // The known column names, used below to tell language columns from stray members.
    std::set<std::string_view> columns;
    for (Language l : kTableLanguages) columns.insert(LanguageName(l));

    // Maps each accepted key to the index of its entry, so that a repeat can name the first one.
    std::unordered_map<std::string, size_t> firstEntry;
    for (size_t i = 0; i < entries->size(); ++i) {
        const Json& entry = (*entries)[i];
        const std::string where = fmt::format("entry {}", i + 1);
        if (!entry.IsObject()) {
            report.Error("", "", where + " is not an object");
            continue;
        }
        const Json* id = entry.Find("ID");
        if (!id || !id->IsString() || id->GetString()->empty()) {
            // A string that got here must be empty, which separates the two messages. Such entries
            // add no key to the result.
            report.Error("", "", where + (id && id->IsString() ? " has an empty ID" : " has no ID"));
            continue;
        }
        const std::string& key = *id->GetString();
        // Checked before the key is recorded, so an invalid key neither enters the list nor counts
        // as a first occurrence.
        if (std::optional<size_t> bad = FirstInvalidUtf8(key)) {
            report.Error(key, "", fmt::format("the key is not valid UTF-8 (byte {})", *bad + 1));
            continue;
        }
        // emplace leaves an existing element alone, so seen points at the first entry. If entries
        // 2 and 5 share a key, i is 4 and the message reads "entry 5 repeats the key of entry 2".
        // The repeat's texts are not checked.
        auto [seen, fresh] = firstEntry.emplace(key, i);
        if (!fresh) {
            report.Error(key, "",
                         fmt::format("{} repeats the key of entry {}; only the first is used", where,
                                     seen->second + 1));
            continue;
        }
        // Recorded before the columns are checked, so a key with a faulty text still counts as
        // present when uses are compared.
        result.keys.push_back(key);

        for (const JsonMember& m : entry.Members())
            if (m.key != "ID" && !columns.count(m.key))
                report.Warn(key, "",
                            fmt::format("\"{}\" is not a language column and is ignored", Printable(m.key)));

        // The English text decides which placeholders every other column must have.
        std::set<int> english;
        // Stays false until an English text has passed all the checks below. Without it, a missing
        // or broken English text would leave the set empty and every translation with a
        // placeholder would be reported.
        bool englishUsable = false;
        for (Language l : kTableLanguages) {
            const std::string lang(LanguageName(l));
            const Json* cell = entry.Find(lang);
            if (!cell) {
                report.Error(key, lang, "no text (the column is missing)");
                continue;
            }
            if (!cell->IsString()) {
                report.Error(key, lang,
                             fmt::format("the text is {}, not a string", Json::TypeName(cell->type())));
                continue;
            }
            const std::string& value = *cell->GetString();
            if (value.empty()) {
                report.Error(key, lang, "empty text");
                continue;
            }
            if (std::optional<size_t> bad = FirstInvalidUtf8(value)) {
                report.Error(key, lang, fmt::format("invalid UTF-8 at byte {} of the text", *bad + 1));
                continue;
            }
            const LocFormat::Scan scan = LocFormat::Inspect(value);
            for (size_t pos : scan.strayBraces)
                report.Error(key, lang,
                             fmt::format("stray '{}' at byte {} (a placeholder is {{0}}; a literal "
                                         "brace is written twice)",
                                         value[pos], pos + 1));
            // A stray brace is usually a placeholder typed wrong: one report for it, not a second one
            // for the placeholder it then lacks.
            if (!scan.strayBraces.empty()) continue;
            // As a set, order and repetition drop out: "{1} / {0}" agrees with an English "{0} of
            // {1}", while "{0}" alone does not.
            const std::set<int> placeholders(scan.placeholders.begin(), scan.placeholders.end());
            if (l == Language::English) {
                english = placeholders;
                englishUsable = true;
            } else if (englishUsable && placeholders != english) {
                report.Error(key, lang,
                             fmt::format("placeholders {} differ from the English text's {}",
                                         PlaceholderList(placeholders), PlaceholderList(english)));
            }
        }
    }
    return result;
}

std::vector<Issue> CheckUses(const std::vector<std::string>& tableKeys, const std::vector<KeyUse>& uses,
                             std::string_view tableFile) {
    std::vector<Issue> issues;
    // These views and the pointers in firstUse refer into the caller's vectors, which must stay
    // unchanged while this function runs. The keys are copied into the issues, so the result does
    // not depend on them.
    const std::set<std::string_view> inTable(tableKeys.begin(), tableKeys.end());
    std::map<std::string_view, const KeyUse*> firstUse;
    // emplace keeps the first use of a key and ignores later ones, so the place named follows the
    // order in which the caller collected the uses.
    for (const KeyUse& u : uses) firstUse.emplace(u.key, &u);

    // The map is ordered by key, so missing keys are reported alphabetically by byte, whatever
    // order the files were scanned in.
    for (const auto& [key, use] : firstUse) {
        if (inTable.count(key)) continue;
        const std::string place = use->line > 0 ? fmt::format("{}:{}", use->file, use->line) : use->file;
        issues.push_back({Severity::Error, std::string(tableFile), std::string(key), "",
                          fmt::format("used at {} but not in the table", place)});
    }
    // Goes through the table's own list rather than the set, so the warnings come in table order.
    for (const std::string& key : tableKeys)
        if (!firstUse.count(key))
            issues.push_back(
                {Severity::Warning, std::string(tableFile), key, "", "not used by the code or the screens"});
    return issues;
}

}  // namespace lf::loccheck
