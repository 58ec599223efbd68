// The languages the localization table holds, their codes for --lang and the settings, and their own
// names for a language picker.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lf {

// The twelve table languages in column order, then the two device languages that have no column of their
// own: Chinese with no script or region (read as simplified) and every other language (read as English).
enum class Language {
    English,
    French,
    Japanese,
    ChineseSimplified,
    ChineseTraditional,
    Korean,
    Indonesian,
    German,
    Spanish,
    Italian,
    Portuguese,
    Russian,
    Chinese,
    Other,
};

inline constexpr std::array<Language, 12> kTableLanguages = {Language::English,
                                                             Language::French,
                                                             Language::Japanese,
                                                             Language::ChineseSimplified,
                                                             Language::ChineseTraditional,
                                                             Language::Korean,
                                                             Language::Indonesian,
                                                             Language::German,
                                                             Language::Spanish,
                                                             Language::Italian,
                                                             Language::Portuguese,
                                                             Language::Russian};

// The table column a language reads: itself, simplified for plain Chinese, English for any other.
Language TextLanguage(Language language);

// The column name in the table file ("English", "ChineseSimplified", …); "Chinese" and "Other" for the two
// languages without a column.
std::string_view LanguageName(Language language);

// The code --lang and the settings use: "en", "fr", "ja", "zh-Hans", "zh-Hant", "ko", "id", "de", "es",
// "it", "pt", "ru"; "zh" for plain Chinese; empty for Other.
std::string_view LanguageCode(Language language);

// The language of a code as LanguageCode writes it. Letter case does not matter and "_" may stand for "-"
// ("zh_hant"); nothing for an empty or unknown code.
std::optional<Language> LanguageFromCode(std::string_view code);

// The codes LanguageFromCode accepts, for an error message: "en, fr, ja, …".
std::string_view LanguageCodeList();

// The language's name in that language ("Français", "日本語"), for a picker; empty for Other.
std::string_view LanguageNativeName(Language language);

}  // namespace lf
