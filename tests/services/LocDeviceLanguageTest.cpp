// The device language: locale names to table languages, and which locale variable decides.
#include "services/DeviceLanguage.h"

#include <gtest/gtest.h>

#include <map>

namespace lf {
namespace {

// Pins how a locale name becomes a table language, and which environment variable supplies that
// name. The tests pass a lookup function instead of setting real variables. Here it is a map
// captured by value, where an absent key gives nullopt and a key with an empty value gives an
// empty string, a difference the variable-order cases depend on. The first two tests only compare
// results, while the last one installs a source in DeviceLanguage's shared state and has to take
// it out again.
DeviceLanguage::EnvironmentSource FakeEnvironment(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LocDeviceLanguageTest, LocaleNamesGiveTheirTableLanguage) {
    // Letter case, "-" in place of "_", and the ".codeset" and "@modifier" endings must not change
    // the result: "ZH_tw" reads like "zh_TW". An empty name means English, but "_", which has no
    // language part, is Other.
    const std::pair<const char*, Language> cases[] = {
        {"", Language::English},
        {"C", Language::English},
        {"POSIX", Language::English},
        {"C.UTF-8", Language::English},
        {"en_US.UTF-8", Language::English},
        {"fr_CA@euro", Language::French},
        {"ja_JP.UTF-8", Language::Japanese},
        {"ko_KR.eucKR", Language::Korean},
        {"id_ID", Language::Indonesian},
        {"in_ID", Language::Indonesian},
        {"de-DE", Language::German},
        {"es_MX", Language::Spanish},
        {"it_IT", Language::Italian},
        {"pt_BR", Language::Portuguese},
        {"pt_PT.UTF-8", Language::Portuguese},
        {"ru_RU.KOI8-R", Language::Russian},
        // Chinese: the script wins when given, else the region; neither is plain Chinese.
        {"zh_CN.UTF-8", Language::ChineseSimplified},
        {"zh_SG", Language::ChineseSimplified},
        {"zh_Hans", Language::ChineseSimplified},
        {"zh-Hans-HK", Language::ChineseSimplified},
        {"zh_TW.Big5", Language::ChineseTraditional},
        {"zh_HK.UTF-8", Language::ChineseTraditional},
        {"zh_MO", Language::ChineseTraditional},
        {"zh_Hant", Language::ChineseTraditional},
        {"ZH_tw", Language::ChineseTraditional},
        {"zh", Language::Chinese},
        {"zh.UTF-8", Language::Chinese},
        // Languages without a column, and names that are not locales.
        {"nl_NL.UTF-8", Language::Other},
        {"sr_RS@latin", Language::Other},
        {"english", Language::Other},
        {"_", Language::Other},
    };
    // The name is quoted in the failure text so that the empty one can still be seen.
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(DeviceLanguage::FromLocale(locale), expected) << '"' << locale << '"';
}

TEST(LocDeviceLanguageTest, FirstSetAndNonEmptyVariableDecides) {
    struct Case {
        std::map<std::string, std::string> vars;
        Language expected;
    };
    // The order is LC_ALL, LC_MESSAGES, LANG, and an empty value is passed over like a missing
    // one. With LC_ALL="", LC_MESSAGES="ko_KR" and LANG="ja_JP" the second variable decides,
    // giving Korean.
    const Case cases[] = {
        {{}, Language::English},
        {{{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}}, Language::German},
        {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}}, Language::French},
        {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "ja_JP"}}, Language::Korean},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU"}}, Language::Russian},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, Language::English},
        // "C" is a real choice, not an unset variable: it hides the LANG below it.
        {{{"LC_ALL", "C"}, {"LANG", "fr_FR"}}, Language::English},
        // Variables that do not name the messages' language are not read.
        {{{"LC_CTYPE", "fr_FR"}, {"LANGUAGE", "de"}}, Language::English},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [k, v] : c.vars) shown.append(k).append("=").append(v).append(" ");
        EXPECT_EQ(DeviceLanguage::FromEnvironment(FakeEnvironment(c.vars)), c.expected) << shown;
    }
}

TEST(LocDeviceLanguageTest, CurrentIsReadOnceUntilTheSourceChanges) {
    int reads = 0;
    // The source holds a reference to the local counter, so it must be replaced before this test
    // returns.
    DeviceLanguage::SetSource([&reads](std::string_view name) -> std::optional<std::string> {
        ++reads;
        if (name == "LANG") return "it_IT.UTF-8";
        return std::nullopt;
    });
    EXPECT_EQ(DeviceLanguage::Current(), Language::Italian);
    // One lookup may ask for several variables, so the test compares with the count after the
    // first call rather than with 1.
    const int afterFirst = reads;
    EXPECT_EQ(DeviceLanguage::Current(), Language::Italian);
    EXPECT_EQ(reads, afterFirst) << "the environment is read once, not on every lookup";

    // Setting a source must also drop the remembered language, or Current would go on answering
    // Italian.
    DeviceLanguage::SetSource(FakeEnvironment({{"LANG", "es_ES"}}));
    EXPECT_EQ(DeviceLanguage::Current(), Language::Spanish);
    // The source is shared by the whole process; left in place, it would make later tests read
    // es_ES.
    DeviceLanguage::SetSource(nullptr);
}

}  // namespace
}  // namespace lf
