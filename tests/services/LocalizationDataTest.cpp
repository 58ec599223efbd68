// Reading the table: the shipped form with named columns, and the spreadsheet export with its columns
// by position.
#include "services/LocalizationData.h"

#include <gtest/gtest.h>

#include "platform/Json.h"
#include "platform/Log.h"

namespace lf {
namespace {

// Covers the two ways a table is read. ParseFromJSONString takes the spreadsheet export, rows
// under "result" with columns known by position, and refills an existing object; FromJson takes an
// already parsed document with named columns and returns a new table, or nothing. Both refuse a
// document of the wrong overall form but put up with smaller faults inside it, such as a cell that
// is not a string or an unknown override code.
TEST(LocalizationDataTest, SpreadsheetRowsMapColumnsByPosition) {
    LocalizationData data;
    // An entry from before the parse, there to show that reading does not add to what the table
    // already holds.
    data.locEntries.push_back({});
    data.locEntries.back().ID = "Old.Key";
    ASSERT_TRUE(data.ParseFromJSONString(R"({"result": [
        ["Generic.Start", "Start", "note", "Commencer", "スタート", "开始", "開始", "시작", "Mulai",
         "Starten", "Empezar", "Inizia", "Começar", "Начать"],
        ["", "a row with no key", "", "x"],
        ["Short.Row", "Only English"],
        ["Odd.Cells", 5, "", null]
    ]})"));
    EXPECT_FALSE(data.HasLoc("Old.Key")) << "reading replaces every entry";
    // Four rows give three entries, because the row with an empty key is dropped.
    ASSERT_EQ(data.locEntries.size(), 3u);

    const LocalizationData::LocEntry* e = data.Find("Generic.Start");
    ASSERT_NE(e, nullptr);
    // Cell 0 is the key, 1 English, and 2 a note that no language reads. French therefore starts
    // at 3 and Russian ends the row at 13.
    const std::pair<Language, const char*> columns[] = {
        {Language::English, "Start"},           {Language::French, "Commencer"},
        {Language::Japanese, "スタート"},       {Language::ChineseSimplified, "开始"},
        {Language::ChineseTraditional, "開始"}, {Language::Korean, "시작"},
        {Language::Indonesian, "Mulai"},        {Language::German, "Starten"},
        {Language::Spanish, "Empezar"},         {Language::Italian, "Inizia"},
        {Language::Portuguese, "Começar"},      {Language::Russian, "Начать"},
    };
    for (const auto& [language, text] : columns) EXPECT_EQ(e->Get(language), text) << LanguageName(language);

    const LocalizationData::LocEntry* shortRow = data.Find("Short.Row");
    ASSERT_NE(shortRow, nullptr);
    EXPECT_EQ(shortRow->English, "Only English");
    // A row may stop early; the columns it doesn't reach stay empty and the entry is still kept.
    EXPECT_EQ(shortRow->Russian, "");
    EXPECT_EQ(data.Find("Odd.Cells")->English, "") << "a cell that is not a string reads as empty";
}

TEST(LocalizationDataTest, ADocumentOfAnotherFormChangesNothing) {
    LocalizationData data;
    ASSERT_TRUE(data.ParseFromJSONString(R"({"result": [["Kept.Key", "Kept"]]})"));
    // The first two are valid JSON of the wrong form, a different member name and a bare array.
    // The last two do not parse at all.
    for (const char* bad : {R"({"rows": []})", R"([["Kept.Key"]])", R"({"result": [)", ""}) {
        LogCapture log;
        EXPECT_FALSE(data.ParseFromJSONString(bad)) << bad;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << bad;
        // The old entries may be given up only once the new document has proved readable, as the
        // same table has to survive all four failures.
        EXPECT_EQ(data.Get("Kept.Key"), "Kept") << bad;
    }
}

TEST(LocalizationDataTest, ShippedFormReadsEntriesOverrideAndFonts) {
    std::optional<Json> doc = Json::Parse(R"({
        "languageOverride": "ko",
        "koreanFont": {"family": "Other Sans:lang=ko", "faceIndex": 4},
        "locEntries": [{"ID": "Generic.Yes", "English": "Yes", "Korean": "예"}]
    })");
    ASSERT_TRUE(doc);
    std::optional<LocalizationData> data = LocalizationData::FromJson(*doc, "inline.json");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->languageOverride, Language::Korean);
    // Get is given no language here, so the table's own override picks the Korean column.
    EXPECT_EQ(data->Get("Generic.Yes"), "예");
    // The document gives only family and face index; the "ko" tag comes from the language the font
    // is for.
    EXPECT_EQ(data->GetFont(), (FontSpec{"Other Sans:lang=ko", "ko", 4}));
    EXPECT_EQ(data->FontFor(Language::Japanese).family, "Noto Sans CJK JP:lang=ja")
        << "fonts the file does not name keep their defaults";

    LogCapture log;
    std::optional<Json> unknown = Json::Parse(R"({"languageOverride": "xx", "locEntries": []})");
    // An unknown override code costs a warning, not the table: loading succeeds and no override is
    // set.
    std::optional<LocalizationData> fallback = LocalizationData::FromJson(*unknown, "inline.json");
    ASSERT_TRUE(fallback);
    EXPECT_FALSE(fallback->languageOverride);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"xx\""));

    // Without "locEntries" there is no table to return, so the result is empty rather than a table
    // with no entries.
    EXPECT_FALSE(LocalizationData::FromJson(*Json::Parse(R"({"entries": []})"), "inline.json"));
}

}  // namespace
}  // namespace lf
