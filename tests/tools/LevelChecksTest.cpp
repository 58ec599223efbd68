// The level checker's rules: each broken rule is reported under its name, a sound level under none, and
// the catalogue walk names the file and the rule.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "LevelChecks.h"
#include "platform/Log.h"

namespace lf {
namespace {

// The maximum is fixed at 65, so a case can break the score rule by raising the start score above
// it.
SerializableEditorBuilding B(int team, int id, int score = 20) {
    SerializableEditorBuilding b;
    b.team = team;
    b.id = id;
    b.startScore = score;
    b.maxScore = 65;
    return b;
}

// Player, neutral and one opponent with its bot, well apart: breaks no rule.
LevelLayout SoundLevel() {
    // Positions are matched to buildings by index, so the two lists must keep the same length and
    // order.
    LevelLayout l;
    l.buildings = {B(1, 1), B(0, 2, 5), B(2, 3)};
    l.buildings_pos = {{0, 0, -4}, {-3, 0, 1.5}, {0, 0, 7}};
    LevelBotData bot;
    bot.team = 2;
    bot.minDecisionMakingTime = 3;
    bot.maxDecisionMakingTime = 4;
    // The second action refers to buildings 3 and 2. A case that renumbers either of them clears
    // the actions, so that it does not leave a reference to an id that is gone.
    bot.botActions = {{2, 1.0f, 0, 0}, {0, 0, 3, 2}};
    l.bots = {bot};
    return l;
}

// Keeps the order of the issues and any repeats, so a rule broken twice appears twice.
std::vector<std::string> Rules(const std::vector<LevelIssue>& issues) {
    std::vector<std::string> r;
    for (const auto& i : issues) r.push_back(i.rule);
    return r;
}

TEST(LevelChecks, SoundLevelBreaksNoRule) {
    EXPECT_TRUE(CheckLayout(SoundLevel(), "sound.json").empty());
}

// One way to spoil the sound level and the rule that must notice it. The rule also serves as the
// test's name, so two cases cannot share one.
struct RuleCase {
    const char* rule;
    std::function<void(LevelLayout&)> breakIt;
};

class BrokenRule : public testing::TestWithParam<RuleCase> {};

TEST_P(BrokenRule, IsReportedWithFileAndRule) {
    // Each case spoils a fresh copy, so no change carries over to the next.
    LevelLayout l = SoundLevel();
    GetParam().breakIt(l);
    const auto issues = CheckLayout(l, "broken.json");
    // Fatal, because the failure message below reads the first issue.
    ASSERT_FALSE(issues.empty());
    const auto rules = Rules(issues);
    // It is enough that the expected rule is among those reported, since one change to a layout
    // may break others as well.
    EXPECT_NE(std::find(rules.begin(), rules.end(), GetParam().rule), rules.end())
        << issues.front().ToString();
    for (const auto& i : issues) EXPECT_EQ(i.file, "broken.json");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenRule,
    testing::Values(RuleCase{"ids-unique",
                             [](LevelLayout& l) {
                                 // The opponent's building takes the neutral one's id, so id 3 no
                                 // longer exists and the bot's actions have to go.
                                 l.buildings[2].id = 2;
                                 l.bots[0].botActions.clear();
                             }},
                    RuleCase{"id-reserved",
                             [](LevelLayout& l) {
                                 // Building 2 is the one renumbered here, and the bot's second
                                 // action named it.
                                 l.buildings[1].id = 999;
                                 l.bots[0].botActions.clear();
                             }},
                    // Footprint 1.6: centres 3.1 apart leave less than a building between them.
                    RuleCase{"spacing",
                             [](LevelLayout& l) {
                                 // The player stands at z -4, so the centres are 3.1 apart. Taking
                                 // off one footprint of 1.6 leaves a gap of 1.5, just under the
                                 // 1.6 a building needs.
                                 l.buildings_pos[1] = {0, 0, -0.9f};
                             }},
                    RuleCase{"player-building", [](LevelLayout& l) { l.buildings[0].team = 0; }},
                    RuleCase{"scores", [](LevelLayout& l) { l.buildings[1].startScore = 80; }},
                    RuleCase{"inside-ring",
                             [](LevelLayout& l) {
                                 // Only x changes, from -3 to -8, which keeps the building well
                                 // clear of the two others.
                                 l.buildings_pos[1] = {-8, 0, 1.5f};
                             }},
                    RuleCase{"bot-ids", [](LevelLayout& l) { l.bots[0].botActions[1].toBuildingID = 42; }},
                    RuleCase{
                        "bot-team",
                        [](LevelLayout& l) { l.bots[0].team = 3; }},  // GREEN owns nothing, RED has no bot
                    RuleCase{"bot-times", [](LevelLayout& l) { l.bots[0].maxDecisionMakingTime = 1; }},
                    RuleCase{"wall-overlap",
                             [](LevelLayout& l) {
                                 // A long wall turned 90 degrees: its length runs along z, over the neutral
                                 // building.
                                 l.obstacles_pos = {{-3, 0.75f, 3.5f}};
                                 // Turned, the length of 3 covers z 2.0 to 5.0. The neutral
                                 // building at z 1.5 reaches 0.8 further, to 2.3, so the two
                                 // overlap by 0.3.
                                 l.obstacles_rot = {{0, 90, 0}};
                                 l.obstacles_scale = {{3, 1.5f, 0.4f}};
                             }},
                    RuleCase{"golden-ring",
                             [](LevelLayout& l) {
                                 // Buildings down both sides and on both ends leave the golden tower no spot.
                                 l.buildings_pos = {{0, 0, -7}, {0, 0, 1.5f}, {0, 0, 10.5f}};
                                 // Starts well above the ids 1 to 3 already in use, so the twelve
                                 // buildings added below keep ids unique.
                                 int id = 10;
                                 // Steps of 3.5 leave 1.9 between neighbours on a side, more than
                                 // the 1.6 the spacing rule asks for.
                                 for (float z : {-8.0f, -4.5f, -1.0f, 2.5f, 6.0f, 9.5f})
                                     for (float x : {-6.5f, 6.5f}) {
                                         l.buildings.push_back(B(0, id++, 5));
                                         // Added together with its building, which keeps the two
                                         // lists in step.
                                         l.buildings_pos.push_back({x, 0, z});
                                     }
                             }}),
    [](const testing::TestParamInfo<RuleCase>& info) {
        // GoogleTest does not accept a hyphen in a parameter name, so ids-unique runs as
        // ids_unique.
        std::string n = info.param.rule;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST(LevelChecks, WallBesideABuildingIsFine) {
    LevelLayout l = SoundLevel();
    // The same wall unturned: its length runs along x, clear of every footprint.
    l.obstacles_pos = {{-3, 0.75f, 3.5f}};
    // Now the thickness of 0.4 runs along z, covering 3.3 to 3.7. The neutral building ends at
    // 2.3, which leaves 1.0 free.
    l.obstacles_rot = {{0, 0, 0}};
    l.obstacles_scale = {{3, 1.5f, 0.4f}};
    EXPECT_TRUE(CheckLayout(l, "wall.json").empty());
}

TEST(LevelChecks, UnreadableTextIsAParseIssueNamingTheFile) {
    LogCapture capture;
    // The text breaks off inside the array. A single issue is expected, so no layout rule may run
    // on a level that could not be read.
    const auto issues = CheckLevelText("{ \"buildings\": [ ", "half.json");
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].rule, "parse");
    EXPECT_NE(issues[0].detail.find("half.json"), std::string::npos);
}

TEST(LevelChecks, LoaderRefusalIsAParseIssue) {
    LogCapture capture;
    // This text is valid JSON, but the loader refuses building type 7. The refusal is reported
    // under the same rule as unreadable text, so a caller needs to handle just one case.
    const auto issues = CheckLevelText(
        R"({"buildings": [{"team": 1, "type": 7, "id": 1}], "buildings_pos": [{"x": 0, "y": 0, "z": 0}]})",
        "type7.json");
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].rule, "parse");
}

// The fixture root comes from a macro that the build has to define.
const std::filesystem::path kData = std::filesystem::path(LF_TEST_FIXTURES) / "levelcheck" / "data";

std::string Text(const std::string& level) {
    std::ifstream f(kData / "levels" / level);
    // A default-constructed iterator marks the end of the stream. A file that cannot be opened
    // gives an empty string, so a missing fixture shows up as a failed check in the test that uses
    // it.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(LevelChecksInEngine, WalledInBuildingIsUnreachable) {
    LogCapture capture;
    const auto issues = CheckLevelInEngine(Text("walled_in.json"), "walled_in.json");
    // Being walled in is the fixture's only problem, so any further issue would point to a change
    // in the fixture or the rules.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].rule, "reachable");
    EXPECT_NE(issues[0].detail.find("id 2"), std::string::npos);
}

TEST(LevelChecksInEngine, SoundFixtureLoadsAndIsReachable) {
    LogCapture capture;
    EXPECT_TRUE(CheckLevelInEngine(Text("good.json"), "good.json").empty());
}

TEST(LevelChecksInEngine, AutoplayWinsTheEasyFixtureAndDoingNothingSurvives) {
    LogCapture capture;
    const LevelPlayStats s = PlayLevel(Text("good.json"), "good.json", EGameMode::CAMPAIGN, 1, 2, 120);
    EXPECT_TRUE(s.problem.empty()) << s.problem;
    EXPECT_EQ(s.runs, 2);
    // All runs have to be won; one loss in two already fails the test.
    EXPECT_EQ(s.wins, 2);
    EXPECT_GT(s.medianTime, 0);
    EXPECT_GE(s.medianCaptures, 2);  // the neutral and the opponent's building at least
    EXPECT_TRUE(SurvivesIdle(Text("good.json"), "good.json", 10, 1));
}

TEST(Catalogues, BrokenEntriesAreReportedByFileAndRule) {
    LogCapture capture;
    std::vector<LevelIssue> issues;
    // Returns the usable entries and adds the problems to the list passed in, so a broken entry
    // does not hide the sound ones.
    const auto entries = ReadCatalogues(kData, issues);
    // good.json twice (campaign and battle), close_buildings.json and walled_in.json; the missing file is
    // an issue, not an entry.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].level, "good.json");
    EXPECT_EQ(entries[0].levelNumber, 1);  // after one onboarding level
    EXPECT_EQ(entries[1].levelNumber, 2);
    EXPECT_EQ(entries.back().mode, EGameMode::BATTLE);
    // File and rule must match exactly, while the detail only has to contain the text, so its
    // wording may change.
    auto has = [&](const std::string& file, const std::string& rule, const std::string& text) {
        return std::any_of(issues.begin(), issues.end(), [&](const LevelIssue& i) {
            return i.file == file && i.rule == rule && i.detail.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("broken.json", "missing-level", "no_such_level.json"));
    EXPECT_TRUE(has("cohorts.json", "cohort", "missing_catalogue.json"));
    // The total rules out extra issues. Reading the catalogues does not judge the layouts
    // themselves: close_buildings.json and walled_in.json are listed as entries without a
    // complaint here.
    EXPECT_EQ(issues.size(), 2u);
}

}  // namespace
}  // namespace lf
