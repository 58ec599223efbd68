// Level files: reading, the checks that stop a broken file, and the level description.
#include <gtest/gtest.h>

#include <string>

#include "levels/LevelLayout.h"
#include "platform/Log.h"

namespace lf {
namespace {

// Feeds level texts to LevelLayout and checks either the data that comes out or the error that
// explains the refusal. Fixtures go through LoadFile with a path built on this folder, and inline
// documents go through Parse with a name that serves only for messages. Both return an empty
// result on failure and write the reason to the error string, if one is given. Broken files come
// from a table with one test per file, and the remaining tests read good documents member by
// member. The folder ends in a slash, so file names are appended directly.
const std::string kLevels = std::string(LF_TEST_FIXTURES) + "/levels/";

// The file name is used three times: to find the fixture, to look for it in the error, and to name
// the test.
struct BrokenCase {
    const char* file;
    const char* problem;  // a part of the message that names what is wrong
};

class BrokenLevelFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLevelFile, IsRefusedWithFileNameAndProblem) {
    const BrokenCase& c = GetParam();
    const std::string path = kLevels + "broken/" + c.file;
    std::string error;
    // A file that cannot be opened is reported in the same way as one with bad content, which lets
    // the missing file share this table.
    auto layout = LevelLayout::LoadFile(path, &error);
    EXPECT_FALSE(layout.has_value());
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
}

// Entries are named by list and index, counted from 0. For parallel lists the message gives both
// lengths: one position for two buildings reads "has 1 entries for 2 buildings".
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenLevelFile,
    ::testing::Values(BrokenCase{"malformed.json", ":1:"},  // position of the syntax error
                      BrokenCase{"empty.json", ":1:"}, BrokenCase{"not_object.json", "must be a JSON object"},
                      BrokenCase{"bad_type.json", "buildings[0].type is 7"},
                      BrokenCase{"negative_type.json", "buildings[0].type is -1"},
                      BrokenCase{"bad_team.json", "buildings[0].team is 9"},
                      BrokenCase{"bot_team_blue.json", "bots[0].team is 1"},
                      BrokenCase{"bot_team_five.json", "bots[0].team is 5"},
                      BrokenCase{"bad_action.json", "bots[0].botActions[0].actionType is 3"},
                      BrokenCase{"short_positions.json", "buildings_pos has 1 entries for 2 buildings"},
                      BrokenCase{"short_obstacle_rot.json", "obstacles_rot has 0 entries for 1 obstacles"},
                      BrokenCase{"short_obstacle_scale.json",
                                 "obstacles_scale has 0 entries for 1 obstacles"},
                      BrokenCase{"does_not_exist.json", "cannot be opened"}),
    [](const auto& info) {
        // The extension is cut off because a dot is not allowed in a googletest name:
        // bad_type.json becomes bad_type.
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

// The edges of the type range: 0 to 4 are building types (4, the golden tower, is read and then built
// neutral by the loader); one past either end is a broken file.
TEST(LevelLayout, OnlyBuildingTypesZeroToFourAreRead) {
    // Runs through seven values, the five valid ones and one beyond each end.
    for (int type = -1; type <= 5; ++type) {
        // The value goes into the second building while the first stays valid, so the error has to
        // name index 1 and not simply the first entry.
        const std::string text = R"({"buildings": [{"team": 1, "type": 0}, {"team": 2, "type": )" +
                                 std::to_string(type) +
                                 R"(}], "buildings_pos": [{"x":0,"y":0,"z":0}, {"x":4,"y":0,"z":0}]})";
        std::string error;
        auto layout = LevelLayout::Parse(text, "types.json", &error);
        if (type >= 0 && type <= 4) {
            EXPECT_TRUE(layout.has_value()) << "type " << type << ": " << error;
        } else {
            EXPECT_FALSE(layout.has_value()) << "type " << type;
            EXPECT_NE(error.find("types.json"), std::string::npos) << error;
            EXPECT_NE(error.find("buildings[1].type is " + std::to_string(type)), std::string::npos) << error;
        }
    }
}

TEST(LevelLayout, ReadsEveryMember) {
    std::string error;
    auto layout = LevelLayout::LoadFile(kLevels + "bots.json", &error);
    // On failure this prints the parser's own message and stops before the layout is used.
    ASSERT_TRUE(layout) << error;
    ASSERT_EQ(layout->buildings.size(), 4u);
    EXPECT_EQ(layout->buildings[1].team, 2);
    EXPECT_EQ(layout->buildings[2].startScore, 5);
    EXPECT_EQ(layout->buildings_pos[3], Vector3(0, 0, 6));
    ASSERT_EQ(layout->bots.size(), 2u);
    EXPECT_TRUE(layout->bots[0].allowTakeover);
    EXPECT_FLOAT_EQ(layout->bots[0].maxDecisionMakingTime, 2);
    ASSERT_EQ(layout->bots[0].botActions.size(), 2u);
    // The step's action is read through ActionType(), which gives the enum value for what the file
    // holds.
    EXPECT_EQ(layout->bots[0].botActions[0].ActionType(), LevelBotActionType::WAIT);
    EXPECT_EQ(layout->bots[0].botActions[1].toBuildingID, 3);
    EXPECT_TRUE(layout->bots[1].botActions.empty());  // missing member keeps the empty default
    EXPECT_TRUE(layout->obstacles_pos.empty());
    EXPECT_FALSE(layout->isVariationPossible);
}

TEST(LevelLayout, MemberOrderDoesNotMatter) {
    // Both documents hold the same values; the order differs at the top level, within the building
    // and within the position.
    const char* a =
        R"({"buildings": [{"team": 1, "id": 4, "startScore": 9}], "buildings_pos": [{"x": 1, "y": 0, "z": 2}],
                        "isVariationPossible": true})";
    const char* b = R"({"isVariationPossible": true, "buildings_pos": [{"z": 2, "x": 1, "y": 0}],
                        "buildings": [{"startScore": 9, "id": 4, "team": 1}]})";
    auto la = LevelLayout::Parse(a, "a.json");
    auto lb = LevelLayout::Parse(b, "b.json");
    ASSERT_TRUE(la && lb);
    // Writing both records back to text compares the written members in one go, in an order that
    // no longer depends on the input.
    EXPECT_EQ(JsonWriteRecord(*la), JsonWriteRecord(*lb));
}

// A wrong kind for a single number is milder than a number out of range: the level still loads,
// the member keeps its default, here team 0, and the other members of the same entry are read as
// usual.
TEST(LevelLayout, WrongTypedMemberIsWarnedAndKeepsDefault) {
    // Set up before Parse, because the warning is logged during parsing.
    LogCapture log;
    auto layout = LevelLayout::Parse(R"({"buildings": [{"team": "red", "startScore": 7}],
                                         "buildings_pos": [{"x": 0, "y": 0, "z": 0}]})",
                                     "typed.json");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->buildings[0].team, 0);
    EXPECT_EQ(layout->buildings[0].startScore, 7);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "typed.json"));
}

TEST(LevelLayout, DescriptionListsBlueThenOwnersInFileOrder) {
    // Owners RED, NONE, YELLOW, RED, BLUE.
    auto layout =
        LevelLayout::Parse(R"({"buildings": [{"team": 2}, {"team": 0}, {"team": 4}, {"team": 2}, {"team": 1}],
        "buildings_pos": [{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0}]})",
                           "d.json");
    ASSERT_TRUE(layout);
    LevelDescription d = layout->Describe();
    // Red owns two buildings but counts once, and the neutral building does not count, which
    // leaves blue, red and yellow.
    EXPECT_EQ(d.playerCount, 3);
    // Blue leads although its building is last in the file. Red precedes yellow because it first
    // appears at index 0 and yellow at index 2.
    EXPECT_EQ(d.teamInvolved,
              (std::vector<BuildingTeam>{BuildingTeam::BLUE, BuildingTeam::RED, BuildingTeam::YELLOW}));
    // The same list without the player's team, in the same order.
    EXPECT_EQ(GetEnemiesTeam(d), (std::vector<BuildingTeam>{BuildingTeam::RED, BuildingTeam::YELLOW}));
}

}  // namespace
}  // namespace lf
