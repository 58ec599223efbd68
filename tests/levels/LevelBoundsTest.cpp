// The bounds a level file is held to: scores in the documented range, lists that are lists, and the
// problems that are only warned about (shared ids, bot steps naming no building); what makes a level
// playable for the game flow.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "levels/LevelLayout.h"
#include "platform/Log.h"

namespace lf {
namespace {

// A two-building document whose first building's members are `first` (a JSON fragment).
std::string TwoBuildings(const std::string& first, const std::string& extra = "") {
    // `first` comes straight after the id and a comma, so it must hold at least one member and no
    // leading comma. `extra` follows the positions and has to bring its own comma. The second
    // building is valid throughout, so a refusal points at `first` or `extra`.
    return fmt::format(R"({{"buildings": [{{"team": 1, "id": 1, {}}}, {{"team": 2, "id": 2, "startScore": 5,
                           "maxScore": 65}}],
                         "buildings_pos": [{{"x": 0, "y": 0, "z": 0}}, {{"x": 0, "y": 0, "z": 6}}]{}}})",
                       first, extra);
}

// One row of the table: a document that must not load and the words its error must contain.
struct Refused {
    const char* name;
    std::string doc;
    const char* problem;  // part of the message, which also names the file
};

// Takes its rows from the table below, so each row runs and is reported as a test of its own.
class RefusedLevel : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedLevel, NamesTheFileAndTheEntry) {
    const Refused& c = GetParam();
    LogCapture log;
    std::string error;
    EXPECT_FALSE(LevelLayout::Parse(c.doc, "bounds.json", &error));
    // rfind with start position 0 can only match at the very beginning, so this checks that the
    // message starts with the file name.
    EXPECT_EQ(error.rfind("bounds.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
}

// The score rows sit just outside the range, at 1000 and -1, and also far beyond it. The others
// give a wrong JSON kind for a list or for one of its entries, and the error must give the path
// with its index, as in bots[0].botActions[1]. A list that is present but null is refused too. The
// function at the end turns each row's name into the test name, which googletest requires to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLevel,
    ::testing::Values(
        Refused{"start_above_range", TwoBuildings(R"("startScore": 1000, "maxScore": 65)"),
                "buildings[0] (id 1): startScore is 1000: a score must be 0 to 999"},
        Refused{"start_ten_million", TwoBuildings(R"("startScore": 10000000, "maxScore": 65)"),
                "buildings[0] (id 1): startScore is 10000000"},
        Refused{"max_near_int_max", TwoBuildings(R"("startScore": 5, "maxScore": 2147483647)"),
                "buildings[0] (id 1): maxScore is 2147483647"},
        Refused{"negative_start", TwoBuildings(R"("startScore": -1, "maxScore": 65)"),
                "buildings[0] (id 1): startScore is -1"},
        Refused{"type_five", TwoBuildings(R"("type": 5)"), "buildings[0].type is 5"},
        Refused{"buildings_object", R"({"buildings": {}, "buildings_pos": []})",
                "buildings must be a list (a JSON array), not an object"},
        Refused{"buildings_null", R"({"buildings": null})",
                "buildings must be a list (a JSON array), not null"},
        Refused{"building_entry_number", R"({"buildings": [{"team": 1}, 5], "buildings_pos": [{}, {}]})",
                "buildings[1] must be an object, not an integer"},
        Refused{"bots_number", TwoBuildings(R"("startScore": 5)", R"(, "bots": 3)"), "bots must be a list"},
        Refused{"positions_string", R"({"buildings": [], "buildings_pos": "here"})",
                "buildings_pos must be a list (a JSON array), not a string"},
        Refused{"obstacle_scale_entry",
                R"({"obstacles_pos": [{}], "obstacles_rot": [{}], "obstacles_scale": [[1, 1, 1]]})",
                "obstacles_scale[0] must be an object, not an array"},
        Refused{"bot_steps_object",
                TwoBuildings(R"("startScore": 5)", R"(, "bots": [{"team": 2, "botActions": {}}])"),
                "bots[0].botActions must be a list (a JSON array), not an object"},
        Refused{"bot_step_string",
                TwoBuildings(R"("startScore": 5)", R"(, "bots": [{"team": 2, "botActions": [{}, "wait"]}])"),
                "bots[0].botActions[1] must be an object, not a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelBounds, TheEndsOfTheRangeAreAccepted) {
    // Both ends belong to the range, and a start score equal to the maximum is allowed.
    for (const char* members :
         {R"("startScore": 0, "maxScore": 999)", R"("startScore": 999, "maxScore": 999)"}) {
        std::string error;
        EXPECT_TRUE(LevelLayout::Parse(TwoBuildings(members), "ends.json", &error)) << error;
    }
}

struct Warned {
    std::string doc;
    std::vector<std::string> warnings;  // parts, one per expected line, in order
};

TEST(LevelBounds, PlayableOddsAreWarnedAboutWithTheEntry) {
    // One position for each of the three buildings, as the counts must match. An empty object is
    // accepted as a position.
    const char* kPos = R"("buildings_pos": [{}, {}, {}])";
    // A shared id is reported at the later entry and names the earlier one. In the bot case the
    // step with actionType 2 has ids of 0 and draws no warning, and the step from 2 to 3 finds
    // both buildings. Step 2 aims at 30 and step 3 starts from 20, which no building has, so two
    // lines are expected in that order.
    const std::vector<Warned> cases = {
        {fmt::format(R"({{"buildings": [{{"team": 1, "id": 4}}, {{"team": 2, "id": 7}}, {{"id": 4}}], {}}})",
                     kPos),
         {"buildings[2]: id 4 is already taken by buildings[0]"}},
        {fmt::format(
             R"({{"buildings": [{{"team": 1, "id": 999}}, {{"team": 2, "id": 7}}, {{"id": 8}}], {}}})", kPos),
         {"buildings[0] has id 999, the golden tower's"}},
        {fmt::format(R"({{"buildings": [{{"team": 1, "id": 1}}, {{"team": 2, "id": 2}}, {{"id": 3}}], {},
                        "bots": [{{"team": 2, "botActions": [
                            {{"actionType": 2, "fromBuildingID": 0, "toBuildingID": 0}},
                            {{"actionType": 0, "fromBuildingID": 2, "toBuildingID": 3}},
                            {{"actionType": 1, "fromBuildingID": 2, "toBuildingID": 30}},
                            {{"actionType": 0, "fromBuildingID": 20, "toBuildingID": 1}}]}}]}})",
                     kPos),
         {"bots[0].botActions[2].toBuildingID is 30: no building has that id",
          "bots[0].botActions[3].fromBuildingID is 20: no building has that id"}},
    };
    for (const Warned& c : cases) {
        SCOPED_TRACE(c.doc);
        // Made anew for each case, so a line logged for an earlier document cannot satisfy a later
        // check.
        LogCapture log;
        std::string error;
        auto layout = LevelLayout::Parse(c.doc, "odd.json", &error);
        // These documents still load: a warning does not refuse the level.
        ASSERT_TRUE(layout) << error;
        const std::vector<std::string> got = layout->Warnings();
        // An exact count also catches surplus warnings, and it keeps the index into the expected
        // list within bounds.
        ASSERT_EQ(got.size(), c.warnings.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NE(got[i].find(c.warnings[i]), std::string::npos) << got[i];
            // The stored warning has no file name; the logged line is the same text with the name
            // in front.
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "odd.json: " + got[i]));
        }
        // A caller that only checks the document (the loader reads it again) logs nothing.
        LogCapture quiet;
        // The error pointer may be null when the caller does not want the message. The last
        // argument turns the logging off.
        EXPECT_TRUE(LevelLayout::Parse(c.doc, "odd.json", nullptr, false));
        EXPECT_TRUE(quiet.Lines().empty());
    }
}

TEST(LevelBounds, APlayableLevelHasThePlayerAndSomethingToCapture) {
    struct Case {
        const char* teams;  // the buildings' teams
        const char* problem;
    };
    // A neutral building is enough to capture, so [1, 0] is playable, while [1, 1] has nothing
    // left to take. In [2, 3, 0] there are targets but no team 1, which stands for the player. An
    // empty problem means the level is playable.
    for (const Case& c : std::vector<Case>{{"[1, 0]", ""},
                                           {"[2, 1]", ""},
                                           {"[]", "no building belongs to the player"},
                                           {"[2, 3, 0]", "no building belongs to the player"},
                                           {"[1, 1]", "nothing can be captured"}}) {
        SCOPED_TRACE(c.teams);
        auto teams = Json::Parse(c.teams);
        ASSERT_TRUE(teams);
        std::string buildings, positions;
        for (const Json& t : teams->Items()) {
            // The id is the length of the text written so far, which grows with each building and
            // so does not repeat: [2, 3, 0] gets ids 0, 20 and 43. That keeps the documents free
            // of shared ids.
            buildings += fmt::format("{}{{\"team\": {}, \"id\": {}}}", buildings.empty() ? "" : ", ",
                                     t.AsInt(), buildings.size());
            // Adds one empty position per building to keep the two lists equally long. The
            // std::string is needed because two character pointers cannot be added.
            positions += std::string(positions.empty() ? "" : ", ") + "{}";
        }
        auto layout = LevelLayout::Parse(
            fmt::format(R"({{"buildings": [{}], "buildings_pos": [{}]}})", buildings, positions), "p.json");
        // Even the level without buildings parses. Being readable and being playable are separate
        // questions, and only PlayableProblem answers the second.
        ASSERT_TRUE(layout);
        const std::string problem = layout->PlayableProblem();
        // Searching for an empty text succeeds in any string, so a case that expects no problem
        // needs this separate check.
        if (*c.problem == '\0')
            EXPECT_TRUE(problem.empty()) << problem;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace lf
