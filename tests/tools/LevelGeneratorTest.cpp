// The level generator: every knob combination gives a level the checker accepts, symmetric maps really
// are symmetric, a seed always gives the same file, and bad knobs are refused.
#include <algorithm>

#include <gtest/gtest.h>

#include "LevelChecks.h"
#include "LevelGenerator.h"
#include "platform/Log.h"

namespace lf {
namespace {

// Fills the knobs by position: Knobs(1, "mirror", "medium", 6, 2, 2, 2) asks for one opponent, 6
// neutrals, 2 walls, 2 mystery, 2 flying and no opening moves. The seed and other knobs not set
// here keep the defaults of LevelGenParams, and tests change them on the returned copy.
LevelGenParams Knobs(int opponents, const char* symmetry, const char* size, int neutrals, int walls = 0,
                     int mystery = 0, int flying = 0, int opening = 0) {
    LevelGenParams p;
    p.opponents = opponents;
    p.symmetry = symmetry;
    p.size = size;
    p.neutrals = neutrals;
    p.walls = walls;
    p.mystery = mystery;
    p.flying = flying;
    p.openingMoves = opening;
    p.types = {0, 1, 2, 3};
    // Capped by the neutrals asked for: 5 neutrals demand 2 special buildings, 1 neutral demands
    // 1, none demands 0.
    p.minSpecial = std::min(2, neutrals);
    return p;
}

class GeneratedLevel : public testing::TestWithParam<LevelGenParams> {};

// Runs once for each of the seven knob sets below with seeds 1 to 12, so 84 levels are checked.
TEST_P(GeneratedLevel, KeepsEveryRuleForManySeeds) {
    for (int seed = 1; seed <= 12; ++seed) {
        LevelGenParams p = GetParam();
        p.seed = seed;
        std::string error;
        auto layout = GenerateLevel(p, &error);
        ASSERT_TRUE(layout) << "seed " << seed << ": " << error;
        const auto issues = CheckLayout(*layout, "generated.json");
        // The streamed message is evaluated on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(issues.empty()) << "seed " << seed << ": " << issues.front().ToString();
        EXPECT_EQ(layout->bots.size(), static_cast<size_t>(p.opponents));
        // A symmetric map keeps its walls in twin pairs, so an odd count is rounded up.
        const size_t walls = layout->obstacles_pos.size();
        if (p.symmetry == "none")
            EXPECT_EQ(walls, static_cast<size_t>(p.walls));
        else
            EXPECT_TRUE(walls == static_cast<size_t>(p.walls) || walls == static_cast<size_t>(p.walls) + 1)
                << walls;
        int mystery = 0, flying = 0, special = 0;
        // The flags add 0 or 1. A building that is both mystery and flying counts in both tallies,
        // and type 0 stays out of special.
        for (const auto& b : layout->buildings)
            mystery += b.isMystery, flying += b.isFlying, special += b.type != 0;
        EXPECT_GE(special, p.minSpecial);
        EXPECT_GE(mystery, p.mystery);
        EXPECT_GE(flying, p.flying);
        // The written file reads back as the same level.
        auto back = LevelLayout::Parse(WriteLevelFile(*layout), "generated.json");
        ASSERT_TRUE(back);
        // Comparing the two texts stands in for a member by member comparison, so it covers what
        // the writer puts into the file.
        EXPECT_EQ(WriteLevelFile(*back), WriteLevelFile(*layout));
    }
}

INSTANTIATE_TEST_SUITE_P(Knobs, GeneratedLevel,
                         testing::Values(Knobs(1, "none", "small", 2), Knobs(1, "point", "medium", 5, 2),
                                         Knobs(1, "mirror", "medium", 6, 2, 2, 2),
                                         Knobs(2, "none", "large", 6, 1, 0, 0, 2),
                                         Knobs(2, "mirror", "large", 7, 2, 2),
                                         Knobs(3, "none", "large", 6, 0, 0, 2, 1),
                                         Knobs(3, "mirror", "large", 6, 2, 2, 2)));

TEST(LevelGenerator, PointSymmetricMapGivesEveryBuildingATwin) {
    // Five neutrals cannot all pair up under a half turn, so one has to lie on the centre as its
    // own twin. The search below accepts that because j may equal i.
    LevelGenParams p = Knobs(1, "point", "medium", 5, 2);
    p.enemyScore = 25;
    for (int seed = 1; seed <= 6; ++seed) {
        p.seed = seed;
        auto l = GenerateLevel(p);
        ASSERT_TRUE(l);
        for (size_t i = 0; i < l->buildings.size(); ++i) {
            // A half turn about x 0, z 1.5: a building at (2, 0, 4) needs its twin at (-2, 0, -1).
            const Vector3 twin(-l->buildings_pos[i].x, 0, 3.0f - l->buildings_pos[i].z);
            const int team = l->buildings[i].team;
            const int twinTeam = team == 1 ? 2 : team == 2 ? 1 : 0;
            bool found = false;
            for (size_t j = 0; j < l->buildings.size(); ++j) {
                const auto& b = l->buildings[j];
                // Positions are floats, hence the tolerance. Start scores have to agree for
                // neutral twins only, so the two owned sides may start with different scores.
                if (glm::length(l->buildings_pos[j] - twin) < 1e-3f && b.team == twinTeam &&
                    b.type == l->buildings[i].type &&
                    (team != 0 || b.startScore == l->buildings[i].startScore))
                    found = true;
            }
            EXPECT_TRUE(found) << "seed " << seed << ": building id " << l->buildings[i].id << " has no twin";
        }
        EXPECT_TRUE(l->isVariationPossible);  // a symmetric map stays fair when owners are shuffled
    }
}

TEST(LevelGenerator, ScriptedOpeningsStartFromTheBotsOwnBuilding) {
    LevelGenParams p = Knobs(2, "none", "large", 6, 0, 0, 0, 2);
    p.seed = 4;
    auto l = GenerateLevel(p);
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->isVariationPossible);  // a scripted plan is written for the map as it stands
    for (const auto& bot : l->bots) {
        int connects = 0;
        for (const auto& a : bot.botActions) {
            if (a.ActionType() != LevelBotActionType::CONNECT) continue;
            ++connects;
            // Relies on ids that start at 1 and follow the list order: id 3 is found at index 2.
            const auto& from = l->buildings[a.fromBuildingID - 1];
            const auto& to = l->buildings[a.toBuildingID - 1];
            EXPECT_EQ(from.team, bot.team);
            EXPECT_EQ(to.team, 0);
        }
        // Matches the 2 opening moves asked for in the knobs; actions of other kinds were skipped
        // above.
        EXPECT_EQ(connects, 2);
    }
}

TEST(LevelGenerator, SameKnobsSameFile) {
    LevelGenParams p = Knobs(2, "mirror", "large", 7, 2, 2);
    p.seed = 9;
    // Both sides are generated afresh, so state left by the first call that alters the second
    // would show up as a difference.
    EXPECT_EQ(WriteLevelFile(*GenerateLevel(p)), WriteLevelFile(*GenerateLevel(p)));
    LevelGenParams q = p;
    q.seed = 10;
    EXPECT_NE(WriteLevelFile(*GenerateLevel(p)), WriteLevelFile(*GenerateLevel(q)));
}

TEST(LevelGenerator, RefusesKnobsOutOfRange) {
    // The member what is both the failure label and the text the error has to contain. As set is a
    // plain function pointer, the lambdas cannot capture anything.
    struct Case {
        const char* what;
        void (*set)(LevelGenParams&);
    };
    // Some faults lie in a combination: 3 mystery and 2 flying each fit 4 neutrals but make 5
    // together. In types, the single bad entry 4 is enough to refuse the list.
    const Case cases[] = {
        {"opponents", [](LevelGenParams& p) { p.opponents = 4; }},
        {"types",
         [](LevelGenParams& p) {
             p.types = {0, 4};
         }},
        {"mystery", [](LevelGenParams& p) { p.mystery = 3, p.flying = 2, p.neutrals = 4; }},
        {"symmetry", [](LevelGenParams& p) { p.symmetry = "spiral"; }},
        {"size", [](LevelGenParams& p) { p.size = "huge"; }},
        {"enemyBuildings", [](LevelGenParams& p) { p.symmetry = "point", p.enemyBuildings = 2; }},
        // Too many buildings for a small map: no placement keeps the spacing.
        {"no placement", [](LevelGenParams& p) { p.neutrals = 20, p.size = "small"; }},
    };
    for (const Case& c : cases) {
        // Each case starts from the default knobs, so the refusal comes from the change made by
        // set.
        LevelGenParams p;
        c.set(p);
        std::string error;
        EXPECT_FALSE(GenerateLevel(p, &error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.what << ": " << error;
    }
}

TEST(LevelGenPlan, EntriesOverrideTheDefaults) {
    auto plan = Json::Parse(R"({"defaults": {"size": "large", "opponents": 2},
        "levels": [{"file": "a.json", "seed": 3}, {"file": "b.json", "opponents": 1}]})");
    ASSERT_TRUE(plan);
    std::string error;
    // The first entry takes both defaults, while the second replaces opponents with 1 and keeps
    // the large size.
    auto entries = ReadLevelGenPlan(*plan, "plan.json", &error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].file, "a.json");
    EXPECT_EQ((*entries)[0].params.seed, 3);
    EXPECT_EQ((*entries)[0].params.opponents, 2);
    EXPECT_EQ((*entries)[1].params.size, "large");
    EXPECT_EQ((*entries)[1].params.opponents, 1);

    auto noFile = Json::Parse(R"({"levels": [{"seed": 3}]})");
    // One entry without a file fails the whole plan, and the error has to carry the name passed as
    // the second argument.
    EXPECT_FALSE(ReadLevelGenPlan(*noFile, "plan.json", &error));
    EXPECT_NE(error.find("plan.json"), std::string::npos);
}

}  // namespace
}  // namespace lf
