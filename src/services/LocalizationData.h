// The localization table: one entry per key with a text per language, the font of each language group,
// and an optional language that replaces the device's. Lookups go through an index built on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services/FontSpec.h"
#include "services/Language.h"

namespace lf {

class Json;

class LocalizationData {
public:
    struct LocEntry {
        std::string ID;
        std::string English;
        std::string French;
        std::string Japanese;
        std::string ChineseSimplified;
        std::string ChineseTraditional;
        std::string Korean;
        std::string Indonesian;
        std::string German;
        std::string Spanish;
        std::string Italian;
        std::string Portuguese;
        std::string Russian;

        // The text this entry holds for a language: plain Chinese reads the simplified column and a
        // language without a column reads English.
        const std::string& Get(Language language) const;
        std::string& Cell(Language language);
        // Empties every text (the key stays).
        void Clear();

        template <class V>
        void Visit(V& v) {
            v("ID", ID);
            v("English", English);
            v("French", French);
            v("Japanese", Japanese);
            v("ChineseSimplified", ChineseSimplified);
            v("ChineseTraditional", ChineseTraditional);
            v("Korean", Korean);
            v("Indonesian", Indonesian);
            v("German", German);
            v("Spanish", Spanish);
            v("Italian", Italian);
            v("Portuguese", Portuguese);
            v("Russian", Russian);
        }
    };

    LocalizationData();

    // When set, texts and fonts follow this language instead of the device's (a table made for one
    // language). LocManager's own override (--lang, the settings) comes before it.
    std::optional<Language> languageOverride;

    // One font per language group; their language is left empty here and filled per language by
    // FontFor. The defaults are the Debian fonts the game installs (fonts-noto-core, fonts-noto-cjk,
    // fonts-liberation2); a table file may name others.
    FontSpec defaultFont;
    FontSpec chineseSFont;
    FontSpec chineseTFont;
    FontSpec russianFont;
    FontSpec japaneseFont;
    FontSpec koreanFont;
    FontSpec liberationSans;

    // Authored entries in file order. After changing them directly, call Reindex.
    std::vector<LocEntry> locEntries;

    // The text of key id in the current language, even when that text is empty. A key that is not in the
    // table gives the empty text and a warning, once per key.
    std::string Get(std::string_view id) const { return Get(id, CurrentLanguage()); }
    // The same in a given language.
    std::string Get(std::string_view id, Language language) const;
    // The entry of key id (the first one when the key occurs twice), or null.
    const LocEntry* Find(std::string_view id) const;
    bool HasLoc(std::string_view id) const { return Find(id) != nullptr; }

    // The override when set, else the device language.
    Language CurrentLanguage() const;
    // The font of the current language, and of any language.
    FontSpec GetFont() const { return FontFor(CurrentLanguage()); }
    FontSpec FontFor(Language language) const;

    // Reads a document of the shipped form: {"languageOverride": "", "locEntries": [{"ID": …,
    // "English": …, …}], optional font members}. A malformed document logs an error and gives nothing.
    static std::optional<LocalizationData> FromJson(const Json& doc, std::string_view fileName);
    // Loads and reads a table from the data folder.
    static std::optional<LocalizationData> Load(std::string_view relPath);

    // Reads the spreadsheet export form: {"result": [[key, English, (unused), French, Japanese,
    // ChineseSimplified, ChineseTraditional, Korean, Indonesian, German, Spanish, Italian, Portuguese,
    // Russian], …]}. Rows with an empty key are skipped and missing cells are empty. On success every
    // entry is replaced; a document that is not of this form logs an error, changes nothing and gives false.
    bool ParseFromJSONString(std::string_view jsonString, std::string_view fileName = "Localization");

    // Rebuilds the key index from locEntries (also forgets which missing keys were reported).
    void Reindex();

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using KeyMap = std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>>;

    const KeyMap& EntriesMap() const;

    mutable KeyMap entriesMap_;
    mutable bool indexed_ = false;
    mutable std::unordered_set<std::string, KeyHash, std::equal_to<>> reportedMissing_;
};

}  // namespace lf
