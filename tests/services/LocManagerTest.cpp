// Texts by key in the current language: English for languages without a column, the override from
// --lang, the Chinese variants, fonts per language group, formatting, missing keys and the shipped table.
#include "services/LocManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "services/DeviceLanguage.h"

namespace lf {
namespace {

using namespace std::chrono_literals;

// Checks LocManager's lookups against a small table whose cells name their own language, so
// "Continue/French" proves that the French column was read. LocManager and DeviceLanguage both
// keep static state, so the fixture sets table, override and device language before each test and
// clears them afterwards. Tests then change the language through SetDevice or the override and
// look the text up again, with no reload in between. The shipped-table tests work without the
// fixture: they reset the table so that the next lookup loads it from disk, and they clean up by
// hand.
LocalizationData::LocEntry Entry(std::string id, std::string english) {
    LocalizationData::LocEntry e;
    e.ID = std::move(id);
    // Copied, not moved, because the loop below still needs the English text for every other
    // column.
    e.English = english;
    // Every column tagged with its language, so a test sees which column a lookup read.
    for (Language l : kTableLanguages)
        if (l != Language::English) e.Cell(l).append(english).append("/").append(LanguageName(l));
    return e;
}

class LocManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationData data;
        data.locEntries.push_back(Entry("Generic.Continue", "Continue"));
        data.locEntries.push_back(Entry("Hud.Level", "Level {0}"));
        // Only the French cell is emptied; the others stay filled, so a fallback to another column
        // would show up as text.
        LocalizationData::LocEntry blankFrench = Entry("Generic.Full", "Full");
        blankFrench.French.clear();
        data.locEntries.push_back(blankFrench);
        data.locEntries.push_back(Entry("Generic.Claim", "Claim"));
        // Same key as the entry before but a different text, so a test can tell which of the two
        // was found.
        data.locEntries.push_back(Entry("Generic.Claim", "Second claim"));
        // One valid placeholder and one stray brace in the same text: the first must be filled
        // although the second is wrong.
        LocalizationData::LocEntry stray = Entry("Broken.Brace", "Level {0} {");
        data.locEntries.push_back(stray);
        LocManager::SetLocData(std::move(data));
        LocManager::SetLanguageOverride("");
        SetDevice("en_US.UTF-8");
    }
    void TearDown() override {
        // Static state outlives the fixture, so whatever a test set is removed here before the
        // next suite runs.
        DeviceLanguage::SetSource(nullptr);
        LocManager::SetLanguageOverride("");
        LocManager::ResetLocData();
    }
    static void SetDevice(std::string lang) {
        // The source is called after SetDevice has returned, so it keeps its own copy of the name.
        // It answers for LANG alone, which keeps any LC_ALL or LC_MESSAGES of the machine running
        // the tests out of the result.
        DeviceLanguage::SetSource([lang](std::string_view name) -> std::optional<std::string> {
            if (name == "LANG") return lang;
            return std::nullopt;
        });
    }
};

TEST_F(LocManagerTest, DeviceLanguagePicksTheColumnAndOthersReadEnglish) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_GB.UTF-8", "Continue"},
        {"nl_NL.UTF-8", "Continue"},  // no Dutch column: English
        {"C", "Continue"},
        {"fr_FR.UTF-8", "Continue/French"},
        {"ja_JP.UTF-8", "Continue/Japanese"},
        {"pt_BR", "Continue/Portuguese"},
        {"ru_RU", "Continue/Russian"},
        {"zh_CN", "Continue/ChineseSimplified"},
        {"zh_SG", "Continue/ChineseSimplified"},
        {"zh", "Continue/ChineseSimplified"},  // Chinese with no script or region reads simplified
        {"zh_TW", "Continue/ChineseTraditional"},
        {"zh_HK.UTF-8", "Continue/ChineseTraditional"},
    };
    for (const auto& [locale, expected] : cases) {
        // The table stays the same through the loop; a new device language must take effect on the
        // very next Get.
        SetDevice(locale);
        EXPECT_EQ(LocManager::Get("Generic.Continue"), expected) << locale;
    }
    SetDevice("nl_NL");
    // Dutch is reported as Other, not as English. The fallback happens only when a column or a
    // font is chosen.
    EXPECT_EQ(LocManager::CurrentLanguage(), Language::Other);
    EXPECT_EQ(LocManager::UpdateLabelFont(), LocManager::FontFor(Language::English));
}

// English stands in for a language that has no column, not for a blank cell in a column that
// exists. HasLoc asks whether the entry is there, so it stays true when the text is empty.
TEST_F(LocManagerTest, AnEmptyCellIsShownEmptyNotReplacedByEnglish) {
    SetDevice("fr_FR");
    EXPECT_EQ(LocManager::Get("Generic.Full"), "");
    EXPECT_TRUE(LocManager::HasLoc("Generic.Full"));
}

// Entries are searched in table order, so "Second claim" can't be reached by its key.
TEST_F(LocManagerTest, TheFirstOfTwoEntriesWithOneKeyWins) {
    EXPECT_EQ(LocManager::Get("Generic.Claim"), "Claim");
}

TEST_F(LocManagerTest, AMissingKeyGivesEmptyTextAndOneWarningPerKey) {
    // The capture has to exist before the first miss, because that is the only one that logs.
    LogCapture log;
    EXPECT_EQ(LocManager::Get("Shop.Missing"), "");
    EXPECT_EQ(LocManager::Get("Shop.Missing"), "");
    // Format shares the once-per-key rule with Get: three lookups of the same key through two
    // methods still add up to one warning.
    EXPECT_EQ(LocManager::Format("Shop.Missing", 3), "");
    EXPECT_FALSE(LocManager::HasLoc("Shop.Missing"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // The quotes are part of the match, so a longer key containing this one would not pass.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Shop.Missing\""));

    EXPECT_EQ(LocManager::Get("Shop.AlsoMissing"), "");
    EXPECT_EQ(log.Count(LogLevel::Warning), 2) << "another key is reported on its own";
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "\"Generic.Continue\""));
}

TEST_F(LocManagerTest, OverrideBeatsTheDeviceAndUnknownCodesAreRefused) {
    SetDevice("de_DE");
    struct Case {
        const char* code;
        const char* expected;
    };
    // The cases run in order on one shared override, each replacing the last. The final empty code
    // removes "id" and uncovers the de_DE set above. Case is ignored and "_" counts as "-", so
    // "zh_hant" is accepted as "zh-Hant".
    const Case cases[] = {
        {"ja", "Continue/Japanese"},
        {"EN", "Continue"},
        {"zh", "Continue/ChineseSimplified"},
        {"zh-Hans", "Continue/ChineseSimplified"},
        {"zh_hant", "Continue/ChineseTraditional"},
        {"id", "Continue/Indonesian"},
        {"", "Continue/German"},  // empty: back to the device language
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(LocManager::SetLanguageOverride(c.code, &error)) << c.code << ": " << error;
        EXPECT_EQ(LocManager::Get("Generic.Continue"), c.expected) << c.code;
    }

    ASSERT_TRUE(LocManager::SetLanguageOverride("ko"));
    // Override codes are stricter than locale names. A device locale of zh_CN gives simplified
    // Chinese, but the code "zh-CN" is refused, and "nl" is an error here although an nl_NL device
    // quietly reads English.
    for (const char* bad : {"nl", "zh-CN", "english", "k", "ko-KR-x"}) {
        std::string error;
        EXPECT_FALSE(LocManager::SetLanguageOverride(bad, &error)) << bad;
        // Searching with the quotes matters for "k", which would otherwise be found inside other
        // words of the message.
        EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
        EXPECT_NE(error.find("zh-Hant"), std::string::npos) << "the message lists the known codes: " << error;
    }
    EXPECT_EQ(LocManager::LanguageOverride(), Language::Korean) << "a refused code changes nothing";
    EXPECT_EQ(LocManager::Get("Generic.Continue"), "Continue/Korean");

    // --lang is applied before the table is needed and outlives a new table; the table's own override
    // counts only without it.
    LocalizationData forced;
    // Three sources rank here: the code given to SetLanguageOverride, then the table's own
    // override, then the device.
    forced.languageOverride = Language::Italian;
    forced.locEntries.push_back(Entry("Generic.Continue", "Continue"));
    LocManager::SetLocData(std::move(forced));
    EXPECT_EQ(LocManager::Get("Generic.Continue"), "Continue/Korean");
    // Clearing the override uncovers the table's Italian, not the German of the device, which is
    // still set.
    ASSERT_TRUE(LocManager::SetLanguageOverride(""));
    EXPECT_EQ(LocManager::Get("Generic.Continue"), "Continue/Italian");
}

TEST_F(LocManagerTest, EachLanguageGroupGetsItsFont) {
    struct Case {
        Language language;
        const char* pattern;
        const char* tag;
        int face;
    };
    // The family is shared by a group, but the tag belongs to the language: English and Italian
    // both use "Noto Sans" with tags "en" and "it". Other borrows the English tag and plain
    // Chinese the simplified font. The CJK faces are numbered JP 0, KR 1, SC 2, TC 3, so family
    // and face index have to change together.
    const Case cases[] = {
        {Language::English, "Noto Sans", "en", 0},
        {Language::Italian, "Noto Sans", "it", 0},
        {Language::Indonesian, "Noto Sans", "id", 0},
        {Language::Other, "Noto Sans", "en", 0},
        {Language::French, "Liberation Sans", "fr", 0},
        {Language::German, "Liberation Sans", "de", 0},
        {Language::Spanish, "Liberation Sans", "es", 0},
        {Language::Portuguese, "Liberation Sans", "pt", 0},
        {Language::Russian, "Noto Sans:lang=ru", "ru", 0},
        {Language::Japanese, "Noto Sans CJK JP:lang=ja", "ja", 0},
        {Language::Korean, "Noto Sans CJK KR:lang=ko", "ko", 1},
        {Language::ChineseSimplified, "Noto Sans CJK SC:lang=zh-cn", "zh-Hans", 2},
        {Language::Chinese, "Noto Sans CJK SC:lang=zh-cn", "zh-Hans", 2},
        {Language::ChineseTraditional, "Noto Sans CJK TC:lang=zh-tw", "zh-Hant", 3},
    };
    for (const Case& c : cases) {
        FontSpec f = LocManager::FontFor(c.language);
        EXPECT_EQ(f.family, c.pattern) << LanguageName(c.language);
        EXPECT_EQ(f.language, c.tag) << LanguageName(c.language);
        EXPECT_EQ(f.faceIndex, c.face) << LanguageName(c.language);
    }
    // The label font follows the current language, override included.
    SetDevice("zh_TW");
    EXPECT_EQ(LocManager::UpdateLabelFont(), LocManager::FontFor(Language::ChineseTraditional));
    // The device still says zh_TW, so a Russian font shows that the override is asked first for
    // fonts as well as for texts.
    ASSERT_TRUE(LocManager::SetLanguageOverride("ru"));
    EXPECT_EQ(LocManager::UpdateLabelFont(), LocManager::FontFor(Language::Russian));
}

TEST_F(LocManagerTest, FormatAndLabelTextFillPlaceholdersAndKeepStrayBraces) {
    // Arguments of different types (int, C string, double, unsigned) are turned into text first;
    // 2.5 must come out without trailing zeros.
    EXPECT_EQ(LocManager::Format("Hud.Level", 12), "Level 12");
    EXPECT_EQ(LocManager::Format("Hud.Level", "twelve"), "Level twelve");
    EXPECT_EQ(LocManager::Format("Hud.Level", 2.5), "Level 2.5");
    // A placeholder without an argument stays visible as "{0}" instead of vanishing.
    EXPECT_EQ(LocManager::Format("Hud.Level"), "Level {0}");
    EXPECT_EQ(LocManager::Format("Broken.Brace", 3), "Level 3 {");
    SetDevice("ja_JP");
    // The column is chosen before filling: the Japanese cell is "Level {0}/Japanese", which
    // becomes "Level 4/Japanese".
    EXPECT_EQ(LocManager::Format("Hud.Level", 4u), "Level 4/Japanese");

    // A label: prefix "x ", key text "a {0}", replaces {"b"} shows "x a b"; without replaces nothing
    // is formatted.
    LocalizationData data;
    data.locEntries.push_back(Entry("Label.Key", "a {0}"));
    // This replaces the whole fixture table, so from here on "Label.Key" is the only key that
    // exists.
    LocManager::SetLocData(std::move(data));
    SetDevice("en_US");
    const std::string replaces[] = {"b"};
    EXPECT_EQ(LocManager::LabelText("x ", "Label.Key", "", replaces), "x a b");
    EXPECT_EQ(LocManager::LabelText("x ", "Label.Key", " {0}"), "x a {0} {0}");
    // Prefix, text and suffix are joined before formatting. "a {0}" and " ({0})" become "a {0}
    // ({0})", and the single replace fills both places, giving "a b (b)".
    EXPECT_EQ(LocManager::LabelText("", "Label.Key", " ({0})", replaces), "a b (b)");
}

TEST(LocManagerTimespanTest, HoursMinutesSecondsWithTheDaysLeftOut) {
    // Hours wrap at 24, so 100h, which is 4 days and 4 hours, shows "04:00:00". Fractions are cut
    // off, not rounded: 999ms after 23:59:59 still shows that second. A negative span shows zeros
    // rather than a sign in any of its parts.
    const std::pair<std::chrono::nanoseconds, const char*> cases[] = {
        {24h + 2h + 3min + 4s, "02:03:04"},
        {7h + 5min + 9s, "07:05:09"},
        {0s, "00:00:00"},
        {23h + 59min + 59s + 999ms, "23:59:59"},
        {100h, "04:00:00"},
        {-5s, "00:00:00"},  // a count-down that has run out
        {-(2h + 1s), "00:00:00"},
    };
    for (const auto& [span, expected] : cases) EXPECT_EQ(LocManager::ParseTimespan(span), expected);
}

TEST(LocManagerShippedTableTest, LoadsOnFirstUseWithEveryKeyTheGameAsksFor) {
    // Drops any table held so far, so that the first HasLoc below has to load the shipped one.
    LocManager::ResetLocData();
    DeviceLanguage::SetSource([](std::string_view name) -> std::optional<std::string> {
        if (name == "LANG") return "fr_FR.UTF-8";
        return std::nullopt;
    });
    const char* keys[] = {"Generic.Level",
                          "Generic.Continue",
                          "Generic.Claim",
                          "Generic.Reward",
                          "Generic.Complete",
                          "Generic.Full",
                          "Generic.NoMoviesAvailable",
                          "Generic.Start",
                          "Generic.Refill",
                          "DailyChallenge.Title",
                          "Tutorial.Objective",
                          "BattleMode.Search.SearchOpponents",
                          "BattleMode.Search.OpponentFound",
                          "BattleMode.Search.OpponentsFound",
                          "BattleMode.Search.StartingGame",
                          "BattleMode.Search.CheckConnection",
                          "Pause.Title",
                          "Pause.Resume",
                          "Pause.Restart",
                          "Pause.Music",
                          "Pause.Sound",
                          "Pause.Haptics",
                          "Pause.Quit",
                          "Pause.QuitConfirm",
                          "Generic.Yes",
                          "Generic.No",
                          "Generic.Back",
                          "Generic.Close",
                          "Generic.On",
                          "Generic.Off",
                          "Settings.Language",
                          "Settings.WindowMode",
                          "Settings.Windowed",
                          "Settings.Fullscreen",
                          "Hud.Level",
                          "Result.Victory",
                          "Result.Defeat",
                          "Result.Next",
                          "Result.Retry"};
    // Created before the first lookup, because that lookup triggers the load and any error from it
    // must be caught here.
    LogCapture log;
    for (const char* key : keys) EXPECT_TRUE(LocManager::HasLoc(key)) << key;
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(LocManager::Format("Hud.Level", 3), "Niveau 3");
    ASSERT_TRUE(LocManager::SetLanguageOverride("zh-Hant"));
    EXPECT_EQ(LocManager::Format("Hud.Level", 3), "第3關");
    DeviceLanguage::SetSource(nullptr);
    LocManager::SetLanguageOverride("");
    LocManager::ResetLocData();
}

TEST(LocManagerShippedTableTest, AMissingTableIsReportedOnceAndTextsAreEmpty) {
    // An empty LUMENFALL_DATA counts as unset, so the test still runs then.
    if (const char* env = std::getenv("LUMENFALL_DATA"); env && *env) GTEST_SKIP() << "LUMENFALL_DATA is set";
    // The folder exists but nothing is put in it, so it is the table that is missing and not the
    // data directory.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "lf-loc-no-table";
    std::filesystem::create_directories(empty);
    Resources::SetDataDir(empty);
    // Must follow the change of directory: a table kept from an earlier test would answer the
    // lookups and nothing would be loaded.
    LocManager::ResetLocData();
    {
        LogCapture log;
        EXPECT_EQ(LocManager::Get("Generic.Continue"), "");
        // A second, different key, so that the single error can't be explained by the once-per-key
        // rule for missing texts.
        EXPECT_EQ(LocManager::Get("Generic.Start"), "");
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not be loaded"));
        int tableErrors = 0;
        // Counts only errors carrying the "Localization:" prefix, so errors logged by other parts
        // don't disturb the count.
        for (const LogLine& l : log.Lines())
            if (l.level == LogLevel::Error && l.text.find("Localization:") != std::string::npos)
                ++tableErrors;
        EXPECT_EQ(tableErrors, 1) << "the load is not retried on every lookup";
    }
    Resources::SetDataDir({});
    // Forgets the failed load as well; otherwise later tests would keep getting empty texts
    // although the directory is back.
    LocManager::ResetLocData();
}

}  // namespace
}  // namespace lf
