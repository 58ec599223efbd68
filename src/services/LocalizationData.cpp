// Reading the localization table and looking texts and fonts up in it.
#include "services/LocalizationData.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "services/DeviceLanguage.h"

namespace lf {

// Builds the localization table from JSON and answers text and font lookups by key and language.
// Load hands its document to FromJson, which makes a whole new table, while ParseFromJSONString
// replaces just the entries of an existing one. Lookups run from Get through Find to EntriesMap,
// whose index holds positions in locEntries, so a change to that vector must be followed by
// Reindex. The index is built inside const methods, so a first lookup writes to the object and
// must not run beside another one on a second thread.
template <>
struct JsonTraits<FontSpec> {
    static bool Read(const Json& j, FontSpec& out, JsonReadContext& ctx) {
        if (!j.IsObject()) {
            ctx.WarnType("an object", j);
            return false;
        }
        // The language member is neither read here nor written below: FontFor overwrites it in
        // every copy it returns, so a value from the file would have no effect.
        JsonRead(j, "family", out.family, &ctx);
        JsonRead(j, "faceIndex", out.faceIndex, &ctx);
        return true;
    }
    static Json Write(const FontSpec& f) {
        Json j = Json::Object();
        j.Set("family", f.family);
        j.Set("faceIndex", f.faceIndex);
        return j;
    }
};

namespace {

using Entry = LocalizationData::LocEntry;

// Returns a pointer to member rather than a text, so that the const Get and the writable Cell
// share one mapping. TextLanguage is applied first because Chinese has no case here; unless it is
// turned into ChineseSimplified beforehand, it would land on the English column.
std::string Entry::*Column(Language language) {
    switch (TextLanguage(language)) {
        case Language::French:
            return &Entry::French;
        case Language::Japanese:
            return &Entry::Japanese;
        case Language::ChineseSimplified:
            return &Entry::ChineseSimplified;
        case Language::ChineseTraditional:
            return &Entry::ChineseTraditional;
        case Language::Korean:
            return &Entry::Korean;
        case Language::Indonesian:
            return &Entry::Indonesian;
        case Language::German:
            return &Entry::German;
        case Language::Spanish:
            return &Entry::Spanish;
        case Language::Italian:
            return &Entry::Italian;
        case Language::Portuguese:
            return &Entry::Portuguese;
        case Language::Russian:
            return &Entry::Russian;
        // This also holds for writing: Cell with a language that has no column gives the English
        // text, and an assignment through it replaces that text.
        default:
            return &Entry::English;
    }
}

// Spreadsheet columns of ParseFromJSONString; column 2 is a translator's note and is not read.
constexpr int kKeyColumn = 0;
// A further language needs a pair here, a member in LocEntry and a case in Column. With the pair
// alone, its cell would be written over the English text, since column 1 is copied first.
constexpr std::pair<int, Language> kRowColumns[] = {
    {1, Language::English},
    {3, Language::French},
    {4, Language::Japanese},
    {5, Language::ChineseSimplified},
    {6, Language::ChineseTraditional},
    {7, Language::Korean},
    {8, Language::Indonesian},
    {9, Language::German},
    {10, Language::Spanish},
    {11, Language::Italian},
    {12, Language::Portuguese},
    {13, Language::Russian},
};

// Which font each language takes; everything not listed takes the default font.
const FontSpec& FontSlot(const LocalizationData& d, Language language) {
    // Switches on the language as given, not on TextLanguage, which is why Chinese is listed
    // beside ChineseSimplified. Italian and Indonesian have text columns of their own but share
    // the default font with English.
    switch (language) {
        case Language::French:
        case Language::German:
        case Language::Spanish:
        case Language::Portuguese:
            return d.liberationSans;
        case Language::Chinese:
        case Language::ChineseSimplified:
            return d.chineseSFont;
        case Language::ChineseTraditional:
            return d.chineseTFont;
        case Language::Russian:
            return d.russianFont;
        case Language::Japanese:
            return d.japaneseFont;
        case Language::Korean:
            return d.koreanFont;
        default:
            return d.defaultFont;
    }
}

}  // namespace

// The reference points into this entry, so it lasts only as long as the entry stays in place and
// its text is unchanged.
const std::string& LocalizationData::LocEntry::Get(Language language) const {
    return this->*Column(language);
}

std::string& LocalizationData::LocEntry::Cell(Language language) {
    return this->*Column(language);
}

void LocalizationData::LocEntry::Clear() {
    // ID is left alone, so the key index stays valid and no Reindex is needed afterwards.
    for (Language l : kTableLanguages) Cell(l).clear();
}

// The middle value of each font is its language, left empty for FontFor. The four CJK fonts differ
// in face index as well as family: 0 Japanese, 1 Korean, 2 simplified and 3 traditional Chinese,
// so the two values have to be changed together.
LocalizationData::LocalizationData()
    : defaultFont{"Noto Sans", "", 0},
      chineseSFont{"Noto Sans CJK SC:lang=zh-cn", "", 2},
      chineseTFont{"Noto Sans CJK TC:lang=zh-tw", "", 3},
      russianFont{"Noto Sans:lang=ru", "", 0},
      japaneseFont{"Noto Sans CJK JP:lang=ja", "", 0},
      koreanFont{"Noto Sans CJK KR:lang=ko", "", 1},
      liberationSans{"Liberation Sans", "", 0} {}

// Maps keys to positions rather than to pointers, so the index stays correct when the whole table
// is copied or moved, as happens when FromJson returns it.
const LocalizationData::KeyMap& LocalizationData::EntriesMap() const {
    if (!indexed_) {
        // Reindex only lowers the flag, so keys of the previous entries are still here and would
        // otherwise point at wrong or vanished positions.
        entriesMap_.clear();
        entriesMap_.reserve(locEntries.size());
        // emplace keeps the first entry of a repeated key.
        for (size_t i = 0; i < locEntries.size(); ++i) entriesMap_.emplace(locEntries[i].ID, i);
        indexed_ = true;
    }
    return entriesMap_;
}

// The rebuild itself waits for the next lookup, so several changes in a row cost one pass. With
// the reported keys forgotten, a key still missing from the new entries is warned about again.
void LocalizationData::Reindex() {
    indexed_ = false;
    reportedMissing_.clear();
}

// The pointer refers to an element of locEntries and is lost when that vector is replaced or
// grows.
const LocalizationData::LocEntry* LocalizationData::Find(std::string_view id) const {
    const KeyMap& map = EntriesMap();
    // KeyHash and equal_to<> are both transparent, so the search takes the string_view without
    // building a std::string for each lookup.
    auto it = map.find(id);
    return it == map.end() ? nullptr : &locEntries[it->second];
}

std::string LocalizationData::Get(std::string_view id, Language language) const {
    if (const LocEntry* e = Find(id)) return e->Get(language);
    // The set is mutable so that this const method can remember what it reported; without it, a
    // text fetched on every frame would flood the log.
    if (reportedMissing_.find(id) == reportedMissing_.end()) {
        reportedMissing_.emplace(id);
        Log::Warningf("Localization: no key \"{}\" in the table; its text is empty", id);
    }
    return {};
}

Language LocalizationData::CurrentLanguage() const {
    return languageOverride ? *languageOverride : DeviceLanguage::Current();
}

// Returns a copy because one font serves several languages: French and German both take
// liberationSans, yet each result carries its own language code. The font is chosen from the
// language as given, the code from its TextLanguage form.
FontSpec LocalizationData::FontFor(Language language) const {
    FontSpec f = FontSlot(*this, language);
    f.language = std::string(LanguageCode(TextLanguage(language)));
    return f;
}

std::optional<LocalizationData> LocalizationData::FromJson(const Json& doc, std::string_view fileName) {
    if (!doc.IsObject()) {
        Log::Errorf("Localization: {} is not a JSON object", fileName);
        return std::nullopt;
    }
    // Checked before anything is read, so a document without entries is refused instead of giving
    // a table in which every key is missing.
    if (!doc["locEntries"].IsArray()) {
        Log::Errorf("Localization: {} has no \"locEntries\" array", fileName);
        return std::nullopt;
    }
    LocalizationData data;
    JsonReadContext ctx(fileName);
    std::string overrideCode;
    JsonRead(doc, "languageOverride", overrideCode, &ctx);
    if (!overrideCode.empty()) {
        // An unknown code leaves the optional empty, so after the warning the table follows the
        // device language and loading goes on.
        data.languageOverride = LanguageFromCode(overrideCode);
        if (!data.languageOverride)
            Log::Warningf("Localization: {}: unknown languageOverride \"{}\" ignored (known: {})", fileName,
                          overrideCode, LanguageCodeList());
    }
    JsonRead(doc, "defaultFont", data.defaultFont, &ctx);
    JsonRead(doc, "chineseSFont", data.chineseSFont, &ctx);
    JsonRead(doc, "chineseTFont", data.chineseTFont, &ctx);
    JsonRead(doc, "russianFont", data.russianFont, &ctx);
    JsonRead(doc, "japaneseFont", data.japaneseFont, &ctx);
    JsonRead(doc, "koreanFont", data.koreanFont, &ctx);
    JsonRead(doc, "liberationSans", data.liberationSans, &ctx);
    // No Reindex is needed: data is new and no lookup has indexed it yet.
    JsonRead(doc, "locEntries", data.locEntries, &ctx);
    return data;
}

// The path doubles as the document's name in the messages of FromJson. When no document could be
// loaded, nothing is logged here.
std::optional<LocalizationData> LocalizationData::Load(std::string_view relPath) {
    std::optional<Json> doc = Resources::LoadJson(relPath);
    if (!doc) return std::nullopt;
    return FromJson(*doc, relPath);
}

bool LocalizationData::ParseFromJSONString(std::string_view jsonString, std::string_view fileName) {
    JsonError err;
    std::optional<Json> doc = Json::Parse(jsonString, fileName, &err);
    if (!doc) {
        Log::Errorf("Localization: {}", err.ToString());
        return false;
    }
    // A reference into doc, which therefore has to live until the last row is read.
    const Json& rows = (*doc)["result"];
    if (!rows.IsArray()) {
        Log::Errorf("Localization: {} has no \"result\" array of rows", fileName);
        return false;
    }
    // Rows are gathered in a local vector, so the failures above leave the present table and its
    // index untouched.
    std::vector<LocEntry> entries;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Json& row = rows[r];
        // One bad row costs only itself, not the import. The row number in the warning counts from
        // 0.
        if (!row.IsArray()) {
            Log::Warningf("Localization: {}: row {} is not an array; skipped", fileName, r);
            continue;
        }
        LocEntry e;
        e.ID = row[kKeyColumn].AsString();
        if (e.ID.empty()) continue;
        // A row ["play", "Play", "button", "Jouer"] sets English to Play and French to Jouer;
        // column 2 is passed over and the other ten texts stay empty.
        for (const auto& [column, language] : kRowColumns) e.Cell(language) = row[column].AsString();
        entries.push_back(std::move(e));
    }
    // The old index holds positions in the replaced vector, so Reindex has to follow before any
    // lookup. The fonts and languageOverride keep their values.
    locEntries = std::move(entries);
    Reindex();
    return true;
}

}  // namespace lf
