// The localization checker: one broken fixture per fault must fail and name the key and the language,
// the sound fixture must pass, the font check sees what a player would see as missing glyphs, and the
// source scanner finds exactly the keys that are literal arguments of the lookups.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FontCheck.h"
#include "KeyScanner.h"
#include "LocCheckApp.h"

namespace lf {
namespace {

// Ends in a slash so that file and folder names can be appended directly.
const std::string kFixtures = std::string(LF_TEST_FIXTURES) + "/loc/";

// The exit code of one checker run together with everything it wrote.
struct CheckRun {
    int code;
    std::string output;
};

// Runs the checker inside the test process and collects its report in a string stream, so the exit
// code and the text can be checked together.
CheckRun Check(std::vector<std::string> args) {
    std::ostringstream out;
    const int code = loccheck::RunLocCheck(args, out);
    return {code, out.str()};
}

TEST(LocCheckTest, EachBrokenFixtureFailsNamingKeyAndLanguage) {
    // The args member holds extra command line arguments. Its default lets most entries leave it
    // out, and an empty list makes the loop below switch the screen check off.
    struct Case {
        const char* table;
        int code;
        std::vector<std::string> expected;  // lines (or parts of them) the report must hold
        std::vector<std::string> args = {};
    };
    // good.json appears twice. Without screens its unused key is a warning, which leaves the exit
    // code at 0; with the screens folder, a screen asks for a key the table lacks and the code
    // becomes 1.
    const Case cases[] = {
        {"good.json",
         0,
         {"warning: ", "key \"Generic.Unused\": not used by the code or the screens", " 0 errors"}},
        {"no_id.json", 1, {"error: ", "no_id.json: entry 3 has no ID"}},
        {"duplicate_key.json", 1, {"key \"Generic.Yes\": entry 4 repeats the key of entry 2"}},
        {"empty_cell.json", 1, {"key \"Generic.Yes\" [Korean]: empty text"}},
        {"missing_column.json", 1, {"key \"Generic.Yes\" [Russian]: no text (the column is missing)"}},
        {"placeholder_mismatch.json",
         1,
         {"key \"Hud.Level\" [German]: placeholders {1} differ from the English text's {0}"}},
        {"stray_brace.json", 1, {"key \"Hud.Level\" [Spanish]: stray '{' at byte 7"}},
        {"invalid_utf8.json", 1, {"key \"Generic.Yes\" [Japanese]: invalid UTF-8 at byte 4 of the text"}},
        {"missing_used_key.json",
         1,
         {"key \"Generic.Yes\": used at ", "PauseScreen.h:16 but not in the table"}},
        {"good.json",
         1,
         {"key \"Pause.Title\": used at ", "pause.json but not in the table"},
         {"--screens", kFixtures + "screens"}},
        {"unknown_column.json", 0, {"warning: ", "key \"Generic.Yes\": \"Frnech\" is not a language column"}},
        {"bad_override.json", 1, {"languageOverride \"xx\" is not one of en, fr"}},
        {"not_json.json", 1, {"not_json.json: not valid JSON: line 3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--table", kFixtures + c.table, "--src", kFixtures + "src"};
        if (c.args.empty()) args.push_back("--no-screens");
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CheckRun run = Check(args);
        EXPECT_EQ(run.code, c.code) << c.table << "\n" << run.output;
        // The parts are searched for one by one, so the text between them, such as the folder in
        // front of PauseScreen.h, does not matter.
        for (const std::string& part : c.expected)
            EXPECT_NE(run.output.find(part), std::string::npos) << c.table << ": no \"" << part << "\" in\n"
                                                                << run.output;
        if (c.code == 1) {
            // A fault is reported once, not once per rule that could see it.
            size_t errors = 0;
            // Counts the "error: " marks. The closing summary writes "errors" without that colon
            // and is not counted; moving on by one character makes the search leave the mark it
            // just found.
            for (size_t p = run.output.find("error: "); p != std::string::npos;
                 p = run.output.find("error: ", p + 1))
                ++errors;
            EXPECT_EQ(errors, 1u) << c.table << "\n" << run.output;
        }
    }
}

TEST(LocCheckTest, FontCheckFindsMissingFontsWrongFacesAndMissingGlyphs) {
    // The expected results depend on looking up installed fonts, which a build without fontconfig
    // cannot do.
    if (!loccheck::FontCheckAvailable()) GTEST_SKIP() << "this build has no fontconfig";
    // Each case makes one change to a table that is otherwise sound, and the first case shows that
    // the unchanged table gives no report.
    struct Case {
        const char* name;
        std::function<void(LocalizationData&)> breakIt;
        const char* expected;  // empty: no error
    };
    const Case cases[] = {
        {"sound", [](LocalizationData&) {}, ""},
        {"a French text with Japanese in it",
         [](LocalizationData& d) { d.locEntries[0].French = "Niveau 日"; },
         "key \"Hud.Level\" [French]: Liberation Sans has no glyph for U+65E5"},
        {"the Korean face of the collection named wrong",
         [](LocalizationData& d) { d.koreanFont.faceIndex = 0; },
         "[Korean]: \"Noto Sans CJK KR:lang=ko\" resolves to face 1"},
        {"a font that is not installed",
         [](LocalizationData& d) { d.russianFont.family = "Lumenfall Missing Sans:lang=ru"; },
         "[Russian]: font \"Lumenfall Missing Sans\" is not installed"},
    };
    for (const Case& c : cases) {
        LocalizationData data;
        LocalizationData::LocEntry e;
        e.ID = "Hud.Level";
        // One text per table language, in the order of kTableLanguages. The loop below runs to the
        // size of that list, so a new language needs a new text here at the matching place, or the
        // index runs past the array.
        const char* texts[] = {"Level {0}", "Niveau {0}",  "レベル {0}", "第{0}关",
                               "第{0}關",   "레벨 {0}",    "Level {0}",  "Level {0}",
                               "Nivel {0}", "Livello {0}", "Nível {0}",  "Уровень {0}"};
        for (size_t i = 0; i < kTableLanguages.size(); ++i) e.Cell(kTableLanguages[i]) = texts[i];
        data.locEntries.push_back(e);
        // Comes after push_back because a case may edit locEntries[0], which does not exist
        // before.
        c.breakIt(data);
        std::string report;
        for (const loccheck::Issue& issue : loccheck::CheckFonts(data, "t.json"))
            report += issue.ToString() + "\n";
        // The empty case needs its own branch: searching for an empty string succeeds in any
        // report, so the sound table would pass even with errors.
        if (*c.expected == 0)
            EXPECT_EQ(report, "") << c.name;
        else
            EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << ":\n" << report;
    }
}

// Code 2 stands for a check that could not be carried out, as opposed to 1 for faults found in the
// table.
TEST(LocCheckTest, UnreadableInputsAndBadArgumentsExitWithTwo) {
    // The first three entries each name one input that does not exist. The last two are wrong as
    // arguments: an option without its value and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"--table", kFixtures + "no_such_table.json", "--no-src", "--no-screens"},
        {"--table", kFixtures + "good.json", "--src", kFixtures + "no_such_folder", "--no-screens"},
        {"--table", kFixtures + "good.json", "--no-src", "--screens", kFixtures + "no_such_folder"},
        {"--table"},
        {"--frobnicate"},
    };
    for (const auto& args : cases) {
        const CheckRun run = Check(args);
        EXPECT_EQ(run.code, 2) << args.back() << "\n" << run.output;
    }
}

TEST(LocCheckTest, ScannerFindsLiteralKeysOfTheLookupsOnly) {
    const std::string source = R"src(
// LocManager::Get("In.LineComment")
/* LocManager::Get("In.BlockComment") */
auto a = LocManager::Get("Uses.Get");
auto b = lf::LocManager::Format( "Uses.Format", 3);
auto c = LocManager::FormatArgs("Uses.FormatArgs", args);
auto d = Loc("Uses.Helper");
label.locKey = "Uses.LocKey";
data.locId = u8"Uses.LocId";
auto e = LocManager::Get(key);                        // dynamic: cannot be checked
auto f = LocManager::HasLoc("Not.A.Use");
auto g = Other::Get("Not.LocManager");
auto h = R"x(LocManager::Get("In.RawString"))x";
auto i = "LocManager::Get(\"In.String\")";
char j = '"'; auto k = LocManager::Get("After.CharQuote");
int l = 1'000; auto m = Loc("After.DigitSeparator");
)src";
    std::vector<std::string> keys;
    std::vector<int> lines;
    for (const loccheck::KeyUse& u : loccheck::ScanSourceText(source, "x.cpp")) {
        keys.push_back(u.key);
        lines.push_back(u.line);
    }
    // The last two keys follow a quote inside a character literal and a digit separator. A scanner
    // that took either mark for the start of a literal would swallow the lookup behind it.
    EXPECT_EQ(keys, (std::vector<std::string>{"Uses.Get", "Uses.Format", "Uses.FormatArgs", "Uses.Helper",
                                              "Uses.LocKey", "Uses.LocId", "After.CharQuote",
                                              "After.DigitSeparator"}));
    EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8, 9, 15, 16}));
}

}  // namespace
}  // namespace lf
