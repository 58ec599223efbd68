// The shared localization table and the text helpers around it.
#include "services/LocManager.h"

#include <cstdio>

#include <fmt/format.h>

#include "platform/Log.h"
#include "services/LocFormat.h"

namespace lf {
namespace {

// Keeps one localization table and one optional language override for the process, and builds the
// text helpers on them. Text and font lookups go through locData, which loads the table when it is
// missing, and through CurrentLanguage, which prefers the override. Placeholders are filled in by
// LocFormat after the text has been looked up.
std::optional<LocalizationData>& Table() {
    static std::optional<LocalizationData> table;
    return table;
}

// Kept apart from the table so that --lang can be set before the table is first needed and survives a
// table being replaced.
std::optional<Language>& Override() {
    static std::optional<Language> language;
    return language;
}

}  // namespace

const LocalizationData& LocManager::locData() {
    std::optional<LocalizationData>& table = Table();
    if (!table) {
        table = LocalizationData::Load(kTablePath);
        if (!table) {
            Log::Errorf("Localization: the table {} could not be loaded; texts are empty", kTablePath);
            // The empty table counts as loaded, so later calls neither read the file again nor
            // repeat the error.
            table.emplace();
        }
    }
    return *table;
}

void LocManager::SetLocData(LocalizationData data) {
    data.Reindex();
    Table() = std::move(data);
}

void LocManager::ResetLocData() {
    Table().reset();
}

std::string LocManager::Get(std::string_view id) {
    return locData().Get(id, CurrentLanguage());
}

bool LocManager::HasLoc(std::string_view id) {
    return locData().HasLoc(id);
}

std::string LocManager::FormatArgs(std::string_view id, std::span<const std::string> args) {
    return LocFormat::Apply(Get(id), args);
}

std::string LocManager::LabelText(std::string_view prefix, std::string_view id, std::string_view suffix,
                                  std::span<const std::string> replaces) {
    std::string text;
    // The 32 is only a guess at the text's length; a longer text makes the string grow.
    text.reserve(prefix.size() + suffix.size() + 32);
    text.append(prefix).append(Get(id)).append(suffix);
    // Without replacements the text is not scanned at all, so "{{" stays two braces here, while
    // FormatArgs turns it into one even with no arguments.
    if (replaces.empty()) return text;
    return LocFormat::Apply(text, replaces);
}

FontSpec LocManager::UpdateLabelFont() {
    return locData().FontFor(CurrentLanguage());
}

FontSpec LocManager::FontFor(Language language) {
    return locData().FontFor(language);
}

Language LocManager::CurrentLanguage() {
    // Answers before locData is touched, so asking for an overridden language loads no table.
    if (Override()) return *Override();
    return locData().CurrentLanguage();
}

bool LocManager::SetLanguageOverride(std::string_view code, std::string* error) {
    if (code.empty()) {
        Override().reset();
        return true;
    }
    // The code is resolved before the override is written, so a failed call leaves the earlier
    // choice in place.
    std::optional<Language> language = LanguageFromCode(code);
    if (!language) {
        if (error) *error = fmt::format("unknown language \"{}\"; use one of {}", code, LanguageCodeList());
        return false;
    }
    Override() = language;
    return true;
}

std::optional<Language> LocManager::LanguageOverride() {
    return Override();
}

std::string LocManager::ParseTimespan(std::chrono::nanoseconds t) {
    using namespace std::chrono;
    // Fractions of a second are cut off, so 1.9 s shows as one second.
    const long long total = t.count() < 0 ? 0 : duration_cast<seconds>(t).count();
    char text[16];
    // For 90061 s, 25 hours % 24 gives 1, 1501 minutes % 60 gives 1 and one second is left:
    // "01:01:01". The remainders keep each field to two digits, so the text fits the buffer.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600 % 24, total / 60 % 60, total % 60);
    return text;
}

std::string LocManager::FloatText(double value) {
    return fmt::format("{}", value);
}

}  // namespace lf
