// Reading and writing the export document; the checks of each entry are PrefsValidation's.
#include "app/prefs/PrefsExport.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "app/prefs/PrefsValidation.h"
#include "platform/Json.h"

namespace lf {
namespace {

// The match is exact, so "Int" or "integer" is no type. These words are part of the file format
// and must agree with what PrefTypeName writes.
std::optional<PrefType> ParseType(std::string_view s) {
    if (s == "int") return PrefType::Int;
    if (s == "float") return PrefType::Float;
    if (s == "string") return PrefType::String;
    return std::nullopt;
}

// Reads the one value field that the entry's type selects; the other two carry nothing of meaning.
Json EntryValueJson(const PrefEntry& e) {
    switch (e.type) {
        case PrefType::Int:
            return Json(e.intValue);
        case PrefType::Float:
            return Json(e.floatValue);
        case PrefType::String:
            return Json(e.stringValue);
    }
    // Reached only by a value outside the enumerators handled above.
    return Json();
}

}  // namespace

// Works from the outside in: syntax, format name, version, the "keys" object, then its members one
// by one. The first problem ends the parse, and entries gathered so far are dropped with it, so a
// caller can't receive part of a document.
std::optional<std::vector<PrefEntry>> ParsePrefsExport(std::string_view text, std::string_view fileName,
                                                       bool allowOtherType, std::string& problem) {
    JsonError err;
    auto doc = Json::Parse(text, fileName, &err);
    // The comma form used throughout stores the message first and then returns nullopt as the
    // value of the whole expression.
    if (!doc) return problem = "the import file is not valid JSON: " + err.ToString(), std::nullopt;
    if (!doc->IsObject()) return problem = "the document is not a JSON object", std::nullopt;
    if ((*doc)["format"].AsString() != "lumenfall-prefs")
        return problem = "the document is not a lumenfall-prefs export (\"format\" missing or different)",
               std::nullopt;
    // The type is tested before the number, so a version given as text is refused too.
    if (!(*doc)["version"].IsInt() || (*doc)["version"].AsInt() != 1)
        return problem = "unsupported export version (expected 1)", std::nullopt;
    const Json* keys = doc->Find("keys");
    if (!keys || !keys->IsObject()) return problem = "\"keys\" must be an object", std::nullopt;

    std::vector<PrefEntry> entries;
    entries.reserve(keys->Members().size());
    // Holds views and not copies, so the key texts inside `doc` must stay alive and unchanged
    // during the loop.
    std::unordered_set<std::string_view> seen;
    seen.reserve(keys->Members().size());
    for (const auto& member : keys->Members()) {
        // Comes before `where` is built, as this message is returned without that prefix.
        if (auto bad = KeyNameProblem(member.key)) return problem = *bad, std::nullopt;
        const std::string where = "key \"" + Printable(member.key) + "\"";
        // insert reports false in `second` for a key already met. Without this check a repeated
        // key would give two entries, and which value won would be left to the store.
        if (!seen.insert(member.key).second) return problem = where + " appears twice", std::nullopt;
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
                // The range is checked on the wider number before the cast: 2147483647 passes,
                // while 2147483648 is refused and not wrapped to a negative value.
                if (!value->IsInt() || value->AsInt() < std::numeric_limits<int32_t>::min() ||
                    value->AsInt() > std::numeric_limits<int32_t>::max())
                    return problem = where + ": value is not a 32-bit integer", std::nullopt;
                e.intValue = static_cast<int32_t>(value->AsInt());
                break;
            case PrefType::Float: {
                if (!value->IsNumber()) return problem = where + ": value is not a number", std::nullopt;
                const double d = value->AsFloat();
                // A number such as 1e39 is finite as a double but beyond the largest float, about
                // 3.4e38, and converting it would be undefined. Numbers within range are rounded
                // to a float, so extra digits are lost without a message.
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
        // Runs last because it needs the finished entry, with its key, type and value together.
        // `allowOtherType` is passed on to it.
        if (auto bad = EntryProblem(e, allowOtherType)) return problem = *bad, std::nullopt;
        entries.push_back(std::move(e));
    }
    return entries;
}

// Looks through all entries even after a bad one, so a single refusal can name several keys at
// once. On success `problem` is left as it was.
std::optional<std::string> WritePrefsExport(const std::vector<PrefEntry>& entries, std::string& problem) {
    constexpr size_t kListed = 10;
    std::vector<std::string> bad;
    size_t badCount = 0;
    auto refuse = [&](const PrefEntry& e, const char* why) {
        // Counts each refused entry but keeps the text of the first ten only, so a badly damaged
        // store gives a readable message.
        if (++badCount <= kListed) bad.push_back("key \"" + Printable(e.key) + "\": " + why);
    };
    Json::Object_t members;
    members.reserve(entries.size());
    for (const auto& e : entries) {
        // The key is tested first and the tests are chained, so an entry with a bad key and a bad
        // value counts once.
        if (!IsValidUtf8(e.key)) {
            refuse(e, "the key name is not valid UTF-8");
        } else if (e.type == PrefType::String && !IsValidUtf8(e.stringValue)) {
            refuse(e, "the value is not valid UTF-8 text");
        } else if (e.type == PrefType::Float && !std::isfinite(e.floatValue)) {
            refuse(e, "the value is not a finite number");
        }
        if (badCount > 0) continue;  // nothing will be written: only the problems are collected
        Json item = Json::Object();
        item.Set("type", PrefTypeName(e.type));
        item.Set("value", EntryValueJson(e));
        // The store's keys are unique, so the members go in as they are (Set would search each time).
        members.push_back({e.key, std::move(item)});
    }
    if (badCount > 0) {
        problem = "cannot export: ";
        for (size_t i = 0; i < bad.size(); ++i) problem += (i ? "; " : "") + bad[i];
        // With 13 bad entries, ten are listed and this adds "and 3 more".
        if (badCount > bad.size()) problem += fmt::format("; and {} more", badCount - bad.size());
        problem += " (JSON cannot hold them: delete or set those keys first)";
        return std::nullopt;
    }
    Json doc = Json::Object();
    // Name and version must stay equal to what ParsePrefsExport demands, or the tool would refuse
    // its own exports.
    doc.Set("format", "lumenfall-prefs");
    doc.Set("version", 1);
    doc.Set("keys", Json::FromMembers(std::move(members)));
    return doc.Dump(2) + "\n";
}

}  // namespace lf
