// Codes and names of the table languages.
#include "services/Language.h"

#include <cctype>
#include <string>

namespace lf {
namespace {

// Holds one table of names and codes per language and answers the lookups from it. Info finds a
// row by enum value for the name, code and native name, while LanguageFromCode goes the other way
// and compares codes through SameCode. TextLanguage stands apart and maps the two languages
// without a column to one that has one.
struct LanguageInfo {
    Language language;
    std::string_view name;
    std::string_view code;
    std::string_view nativeName;
};

// Other has to stay the last row, because Info falls back to it. The order of the rest sets the
// order of LanguageCodeList.
constexpr LanguageInfo kInfo[] = {
    {Language::English, "English", "en", "English"},
    {Language::French, "French", "fr", "Français"},
    {Language::Japanese, "Japanese", "ja", "日本語"},
    {Language::ChineseSimplified, "ChineseSimplified", "zh-Hans", "简体中文"},
    {Language::ChineseTraditional, "ChineseTraditional", "zh-Hant", "繁體中文"},
    {Language::Korean, "Korean", "ko", "한국어"},
    {Language::Indonesian, "Indonesian", "id", "Bahasa Indonesia"},
    {Language::German, "German", "de", "Deutsch"},
    {Language::Spanish, "Spanish", "es", "Español"},
    {Language::Italian, "Italian", "it", "Italiano"},
    {Language::Portuguese, "Portuguese", "pt", "Português"},
    {Language::Russian, "Russian", "ru", "Русский"},
    {Language::Chinese, "Chinese", "zh", "中文"},
    {Language::Other, "Other", "", ""},
};

const LanguageInfo& Info(Language language) {
    for (const LanguageInfo& info : kInfo)
        if (info.language == language) return info;
    return kInfo[std::size(kInfo) - 1];
}

// Only a may hold "_" for "-"; b is the table's own spelling. "ZH_hant" equals "zh-Hant", since
// both sides become "zh-hant".
bool SameCode(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        char y = static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (x != y) return false;
    }
    return true;
}

}  // namespace

Language TextLanguage(Language language) {
    switch (language) {
        case Language::Chinese:
            return Language::ChineseSimplified;
        case Language::Other:
            return Language::English;
        default:
            return language;
    }
}

std::string_view LanguageName(Language language) {
    return Info(language).name;
}

std::string_view LanguageCode(Language language) {
    return Info(language).code;
}

std::optional<Language> LanguageFromCode(std::string_view code) {
    if (code.empty()) return std::nullopt;
    for (const LanguageInfo& info : kInfo)
        if (!info.code.empty() && SameCode(code, info.code)) return info.language;
    return std::nullopt;
}

std::string_view LanguageCodeList() {
    // Built on the first call and kept for the rest of the run, so the returned view does not
    // dangle.
    static const std::string list = [] {
        std::string s;
        for (const LanguageInfo& info : kInfo) {
            if (info.code.empty()) continue;
            if (!s.empty()) s += ", ";
            s += info.code;
        }
        return s;
    }();
    return list;
}

std::string_view LanguageNativeName(Language language) {
    return Info(language).nativeName;
}

}  // namespace lf
