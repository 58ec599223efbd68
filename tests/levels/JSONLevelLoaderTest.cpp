// The level loader on whole scenes: buildings as the file gives them, refused files, the replay shuffle,
// obstacles that block reach, the golden tower's placement and the bots made one frame later.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "ai/Bot.h"
#include "battle/BattlePrefabs.h"
#include "battle/Layers.h"
#include "levels/LevelTestScene.h"
#include "platform/Colliders.h"
#include "platform/Log.h"

namespace lf {
namespace {

using test::LevelFixture;
using test::LevelSceneTest;

// Runs the loader on a level text and compares what it built with what the text says. Small maps
// are put together by Level and Positions, the others are inline JSON or fixtures read by name.
// After Load a test can read the loader's own lists at once; the level's building list, links and
// the golden tower are checked after StartPlay, and Step gives frames to work that is done later,
// such as making bots. Tests that load more than once call Engine::Reset in between, so objects of
// one scene are not counted in the next.
class LoaderTest : public LevelSceneTest {};

// Writes the points as a JSON array of x, y, z objects; an empty vector gives "[]". The doubled
// braces in the format string are how fmt prints a single one.
std::string Positions(const std::vector<Vector3>& ps) {
    std::string s = "[";
    for (size_t i = 0; i < ps.size(); ++i) {
        if (i) s += ',';
        s += fmt::format(R"({{"x":{},"y":{},"z":{}}})", ps[i].x, ps[i].y, ps[i].z);
    }
    return s + "]";
}

// A document with REGULAR buildings of the given teams at the given positions, ids 1, 2, ….
std::string Level(const std::vector<std::pair<int, Vector3>>& buildings, const std::string& extra = "") {
    // Buildings and positions are two separate lists in the file, matched by index, so the loop
    // fills both in step. `extra` is pasted in unchanged after the positions and must therefore
    // begin with a comma, as in `,"obstacles_pos":[...]`.
    std::string b = "[";
    std::vector<Vector3> pos;
    for (size_t i = 0; i < buildings.size(); ++i) {
        if (i) b += ',';
        b += fmt::format(R"({{"team":{},"type":0,"id":{},"startScore":20,"maxScore":65}})", buildings[i].first,
                         i + 1);
        pos.push_back(buildings[i].second);
    }
    b += "]";
    return fmt::format(R"({{"buildings":{},"buildings_pos":{}{}}})", b, Positions(pos), extra);
}

TEST_F(LoaderTest, BuildsTheBuildingsOfTheFile) {
    // CreatedBuildings is filled by Load alone, which is why the first checks can run before
    // StartPlay.
    Load(LevelFixture("duel.json"));
    ASSERT_TRUE(loader()->Loaded());
    ASSERT_EQ(loader()->CreatedBuildings().size(), 3u);
    Building* b1 = ById(1);
    // A missing building stops the test here, before the pointer is used below.
    ASSERT_TRUE(b1);
    EXPECT_EQ(b1->team, BuildingTeam::BLUE);
    EXPECT_EQ(b1->startingScore, 40);
    EXPECT_EQ(b1->position(), Vector3(-4, 0, 0));
    StartPlay();
    // Registered with the level in file order.
    ASSERT_EQ(level()->buildings().size(), 3u);
    EXPECT_EQ(level()->buildings()[2]->id, 3);
    EXPECT_EQ(level()->buildings()[2]->team, BuildingTeam::RED);
    EXPECT_EQ(level()->buildings()[1]->Score(), 2);
}

TEST_F(LoaderTest, KindsComeFromTheirTemplatesAndGoldenInAFileIsBuiltNeutral) {
    // Has to exist before Load, because the error about the golden entry is logged while the file
    // is being built.
    LogCapture log;
    Load(
        R"({"buildings": [{"team": 1, "type": 1}, {"team": 2, "type": 2}, {"team": 0, "type": 3}, {"team": 0, "type": 4}],
             "buildings_pos": [{"x":-6,"y":0,"z":0},{"x":-2,"y":0,"z":0},{"x":2,"y":0,"z":0},{"x":6,"y":0,"z":0}]})");
    const auto& made = loader()->CreatedBuildings();
    // Four entries give four buildings: the golden entry is replaced by a REGULAR building, not
    // dropped, so later indexes still match the file.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0]->buildingType, BuildingType::DEFENSE);
    EXPECT_EQ(made[1]->buildingType, BuildingType::ATTACK);
    EXPECT_EQ(made[2]->buildingType, BuildingType::ATTACK_AND_DEFENSE);
    EXPECT_EQ(made[3]->buildingType, BuildingType::REGULAR);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Creating Golden Tower from the map file is not supported yet"));
}

TEST_F(LoaderTest, EquippedBuildingSkinsTakeTheEntrysKind) {
    // The "skin" here is the golden template: recognisable, and the entry's kind must replace its own.
    const Prefab skin = BattlePrefabs::BuildingTemplate(BuildingType::GOLDEN);
    const std::string doc =
        R"({"buildings": [{"team": 1, "type": 2}, {"team": 0, "type": 1}, {"team": 2, "type": 0}],
        "buildings_pos": [{"x":-4,"y":0,"z":0},{"x":0,"y":0,"z":0},{"x":4,"y":0,"z":0}]})";
    struct Case {
        bool enabled, neutral;
        // In the order of the entries in `doc`: the player's, the neutral one, the red one.
        std::vector<bool> skinned;  // per building
    };
    // The two flags work independently. IsEnabled skins the player's building only,
    // SkinOnNeutralBuildings the neutral one only, even with IsEnabled off, and the red building
    // keeps its template in each case.
    for (const Case& c : {Case{false, false, {false, false, false}}, Case{true, false, {true, false, false}},
                          Case{false, true, {false, true, false}}}) {
        Engine::Reset();
        BuildingSkinsConfig cfg;
        cfg.IsEnabled = c.enabled;
        cfg.SkinOnNeutralBuildings = c.neutral;
        RemoteConfigLoader::Set(cfg);
        // The hook hands out a pointer to `skin` for whatever kind is asked, so `skin` has to
        // outlive the load; it is declared outside the loop for that.
        Load(doc, [&skin](JSONLevelLoader& l) { l.request.buildingSkin = [&skin](BuildingType) { return &skin; }; });
        const auto& made = loader()->CreatedBuildings();
        ASSERT_EQ(made.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(made[i]->gameObject().name() == skin.name, c.skinned[i]) << c.enabled << c.neutral << i;
        // Entry 0 is skinned in the second case and entry 1 in the third. Both must still report
        // the kind from the file, although the prefab they were made from is a golden one.
        EXPECT_EQ(made[0]->buildingType, BuildingType::ATTACK);
        EXPECT_EQ(made[1]->buildingType, BuildingType::DEFENSE);
    }
}

TEST_F(LoaderTest, ARefusedFileBuildsNothingAndSaysWhy) {
    LogCapture log;
    // The third argument is the name under which the text is reported; the checks below look for
    // it in the error and in the log.
    Load(LevelFixture("broken/short_positions.json"), {}, "short_positions.json");
    EXPECT_FALSE(loader()->Loaded());
    EXPECT_NE(loader()->LoadError().find("short_positions.json"), std::string::npos);
    EXPECT_NE(loader()->LoadError().find("buildings_pos"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "short_positions.json"));
    // Play is started even after the refusal, to show that nothing gets built later either.
    StartPlay();
    EXPECT_TRUE(GameObject::FindObjectsOfType<Building>().empty());
}

TEST_F(LoaderTest, DailyChallengeLevelsComeFromTheDailyProvider) {
    // The level text is left empty, so the three buildings can only have come from the provider.
    Load("", [](JSONLevelLoader& l) {
        l.request.context.mode = EGameMode::DAILY_CHALLENGE;
        // The provider returns the text together with its name, so that errors can name the daily
        // level.
        l.request.dailyChallengeLevel = [] {
            return LevelRequest::LevelText{LevelFixture("duel.json"), "daily_007.json"};
        };
    });
    ASSERT_TRUE(loader()->Loaded()) << loader()->LoadError();
    EXPECT_EQ(loader()->CreatedBuildings().size(), 3u);
}

TEST_F(LoaderTest, FileWithoutBotsOrObstaclesHasNone) {
    Load(Level({{1, {-3, 0, 0}}, {2, {3, 0, 0}}}));
    StartPlay();
    // Bots appear one frame after the buildings. Two frames leave room for a late one to show up.
    Step(2);
    EXPECT_TRUE(loader()->CreatedObstacles().empty());
    EXPECT_TRUE(GameObject::FindObjectsOfType<Bot>().empty());
}

// ---- replay shuffle ----------------------------------------------------------------------------------

using Owners = std::vector<std::tuple<int, int, int, int, bool, bool>>;  // per position: team, start, max,
                                                                         // id, mystery, flying

Owners OwnersOf(const std::vector<Ref<Building>>& bs) {
    // The position is left out of the tuple: the index stands for it. Tuples compare member by
    // member, which gives the tests both equality and an order to sort by.
    Owners o;
    for (const auto& b : bs)
        o.emplace_back(static_cast<int>(b->team), b->startingScore, b->maxScore, b->id, b->isMysteryBuilding,
                       b->isFlyingBuilding);
    return o;
}

class ShuffleTest : public LevelSceneTest {
protected:
    // Loads the same fixture in a fresh scene and returns who owns each position. The shuffle is
    // on when `progress` is greater than `catalogueCount`: 10 of 10 leaves the file's order, 11 of
    // 10 shuffles.
    Owners LoadVariation(int seed, int progress, int catalogueCount) {
        Engine::Reset();
        // Seeded just before Load, since the shuffle draws its random numbers there. Seeding later
        // would make two runs with one seed differ.
        Random::InitState(seed);
        Load(LevelFixture("variation.json"), [&](JSONLevelLoader& l) {
            l.request.context.levelProgress = progress;
            l.request.catalogueLevelCount = catalogueCount;
        });
        return OwnersOf(loader()->CreatedBuildings());
    }
};

TEST_F(ShuffleTest, ReplayPastTheCatalogueSwapsOwnersInPairsAndRepeatsForASeed) {
    const Owners original = LoadVariation(5, 10, 10);  // progress not beyond the catalogue: as in the file
    // Pins down that the building at index 1 has id 11 in the file; the last check in the loop
    // relies on it.
    EXPECT_EQ(std::get<3>(original[1]), 11);
    for (int seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
        // Two loads with the same seed, to show that a replay is shuffled the same way each time.
        const Owners a = LoadVariation(seed, 11, 10);
        const Owners b = LoadVariation(seed, 11, 10);
        EXPECT_EQ(a, b) << "seed " << seed;
        // The neutral building (index 2) never moves; the owned data is only rearranged.
        EXPECT_EQ(a[2], original[2]);
        // Sorted copies are compared so that order does not count: equal lists mean no owner was
        // lost, doubled or altered by the swaps.
        Owners sortedA = a, sortedO = original;
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedO.begin(), sortedO.end());
        EXPECT_EQ(sortedA, sortedO);
        // Five owned buildings: two pairs swapped, so exactly four positions changed, the player's first
        // building's among them.
        int changed = 0;
        // The comparison binds tighter than +=, so each position that differs adds one. With five
        // owned buildings and two pairs, one owned building stays where it was.
        for (size_t i = 0; i < a.size(); ++i) changed += a[i] != original[i];
        EXPECT_EQ(changed, 4) << "seed " << seed;
        EXPECT_NE(std::get<3>(a[1]), 11) << "seed " << seed;
    }
}

TEST_F(ShuffleTest, NoShuffleWhenTheFileForbidsItOrForOneOwnedBuilding) {
    // Not allowed by the file.
    Load(LevelFixture("duel.json"), [](JSONLevelLoader& l) {
        // Level 99 is far past a catalogue of 1, so the progress condition is met and only the
        // file's own setting holds the shuffle back.
        l.request.context.levelProgress = 99;
        l.request.catalogueLevelCount = 1;
    });
    EXPECT_EQ(ById(1)->team, BuildingTeam::BLUE);
    EXPECT_EQ(ById(3)->team, BuildingTeam::RED);

    // One owned building among neutrals: nothing to swap with.
    Engine::Reset();
    Load(
        R"({"isVariationPossible": true, "buildings": [{"team": 1, "id": 1, "startScore": 30}, {"team": 0, "id": 2}],
             "buildings_pos": [{"x":-3,"y":0,"z":0},{"x":3,"y":0,"z":0}]})",
        [](JSONLevelLoader& l) {
            l.request.context.levelProgress = 99;
            l.request.catalogueLevelCount = 1;
        });
    EXPECT_EQ(ById(1)->team, BuildingTeam::BLUE);
    EXPECT_EQ(ById(1)->startingScore, 30);
}

// ---- obstacles ----------------------------------------------------------------------------------------

TEST_F(LoaderTest, ObstaclesAreScaledWallsThatBlockGroundLinksOnly) {
    Load(LevelFixture("wall.json"));
    StartPlay();
    // One frame is run before the wall and the links are examined.
    Step(1);
    ASSERT_EQ(loader()->CreatedObstacles().size(), 1u);
    GameObject* wall = loader()->CreatedObstacles()[0].Get();
    EXPECT_EQ(wall->layer(), kLayerWall);
    auto* box = wall->GetComponent<BoxCollider>();
    ASSERT_TRUE(box);
    // A unit box centred on its position, scaled by the file.
    EXPECT_NEAR(box->bounds().size().z, 4.0f, 1e-4f);
    EXPECT_NEAR(box->bounds().center.y, 0.5f, 1e-4f);

    // Buildings 1 and 2 have the wall between them, 3 is on the open side, and 4 is the flying
    // one.
    Building* blue = ById(1);
    Building* red = ById(2);
    Building* flyingBlue = ById(4);
    EXPECT_FALSE(blue->CanReachBuilding(red));
    // Asking whether a link is possible and trying to make it must agree: both refuse.
    EXPECT_FALSE(blue->AttemptConnectTo(red));
    EXPECT_TRUE(flyingBlue->CanReachBuilding(red));  // flying buildings link over walls
    EXPECT_TRUE(blue->CanReachBuilding(ById(3)));    // nothing in between

    // The same map without its wall: the ground link is possible.
    Engine::Reset();
    // The two buildings are ten units apart here as well, so the refusal above comes from the wall
    // and not from the distance.
    Load(R"({"buildings": [{"team": 1, "id": 1}, {"team": 2, "id": 2}],
             "buildings_pos": [{"x":-5,"y":0,"z":0},{"x":5,"y":0,"z":0}]})");
    StartPlay();
    EXPECT_TRUE(ById(1)->CanReachBuilding(ById(2)));
}

// ---- golden tower -------------------------------------------------------------------------------------

class GoldenTowerTest : public LevelSceneTest {
protected:
    // Called before Load in each test, so that the config is in place when the level is made. With
    // no argument no level is excluded.
    void Enable(std::vector<int> excluded = {}) {
        GoldenTowerConfig cfg;
        cfg.IsEnabled = true;
        cfg.ExcludedLevels = std::move(excluded);
        RemoteConfigLoader::Set(cfg);
    }
    // Searches the scene instead of asking the loader, so a tower the loader did not record would
    // be found too. Returns null when there is none.
    Building* Tower() const {
        for (Building* b : GameObject::FindObjectsOfType<Building>())
            if (b->buildingType == BuildingType::GOLDEN) return b;
        return nullptr;
    }
};

struct TowerCase {
    const char* name;
    std::string level;
    bool expected;
    Vector3 spot;
};

TEST_F(GoldenTowerTest, TakesTheFirstFreeCandidateThatReachesABuilding) {
    // Candidates are tried in a fixed order, starting at (-5, -9). In the third case the wall is 3
    // wide and covers x from -6.5 to -3.5 near z = -7.5. The line from (-5, -9) to the building at
    // (0, 0) passes there at about x = -4.3 and is blocked; from (-2.5, -9) the lines start to the
    // right of the wall and move further away.
    const std::vector<TowerCase> cases = {
        {"first candidate", Level({{1, {0, 0, 0}}, {2, {0, 0, 3}}}), true, {-5, 0, -9}},
        // (-5, -9) and (-2.5, -9) lie within 5 of the building at (-5, -8); (0, -9) is 5.1 away.
        {"near ones skipped", Level({{1, {-5, 0, -8}}, {2, {5, 0, 5}}}), true, {0, 0, -9}},
        // A wall in front of (-5, -9) hides every building from it; (-2.5, -9) sees past the wall.
        {"blocked one skipped",
         Level({{1, {0, 0, 0}}, {2, {1, 0, 3}}},
               R"(,"obstacles_pos":[{"x":-5,"y":0.5,"z":-7.5}],"obstacles_rot":[{"x":0,"y":0,"z":0}],)"
               R"("obstacles_scale":[{"x":3,"y":1,"z":0.5}])"),
         true,
         {-2.5f, 0, -9}},
    };
    for (const TowerCase& c : cases) {
        Engine::Reset();
        Enable();
        Load(c.level);
        StartPlay();
        Step(1);
        Building* tower = Tower();
        // Stops the test on a missing tower, since the checks below read through the pointer.
        ASSERT_EQ(tower != nullptr, c.expected) << c.name;
        EXPECT_EQ(tower, loader()->GoldenTower()) << c.name;
        EXPECT_EQ(tower->position(), c.spot) << c.name;
        EXPECT_EQ(tower->id, 999) << c.name;
        EXPECT_EQ(tower->team, BuildingTeam::BLUE) << c.name;  // it takes the player's side when it starts
        EXPECT_EQ(tower->Score(), 50) << c.name;
        // The tower is registered with the level like a building from the file and can be looked
        // up by its id.
        EXPECT_EQ(level()->GetBuildingByID(999), tower) << c.name;
    }
}

TEST_F(GoldenTowerTest, NoTowerWhenEveryCandidateIsNearABuildingOrTheLevelIsExcluded) {
    // A building on every candidate spot.
    std::vector<std::pair<int, Vector3>> crowd;
    // The crowd is still empty for the first spot, so that building goes to team 1 and the others
    // to team 2.
    for (const Vector3& spot : JSONLevelLoader::GoldenTowerCandidates())
        crowd.push_back({crowd.empty() ? 1 : 2, spot});
    // Ties the test to the size of the candidate list. Each of the 30 spots has a building at
    // distance zero, well within the limit of 5.
    ASSERT_EQ(crowd.size(), 30u);
    Enable();
    Load(Level(crowd));
    StartPlay();
    Step(1);
    EXPECT_EQ(Tower(), nullptr);
    EXPECT_EQ(loader()->GoldenTower(), nullptr);

    // The level is on the excluded list.
    Engine::Reset();
    Enable({7});
    // The excluded list is compared with levelProgress, here 7. The map is the one that does get a
    // tower in the first placement case, so the exclusion alone prevents it.
    Load(Level({{1, {0, 0, 0}}, {2, {0, 0, 3}}}), [](JSONLevelLoader& l) { l.request.context.levelProgress = 7; });
    StartPlay();
    EXPECT_EQ(Tower(), nullptr);

    // Switched off (the shipped default).
    Engine::Reset();
    // Drops the enabled config set above. The map is again one that would get a tower if the
    // feature were on.
    RemoteConfigLoader::Reset();
    Load(Level({{1, {0, 0, 0}}, {2, {0, 0, 3}}}));
    StartPlay();
    EXPECT_EQ(Tower(), nullptr);
}

// ---- bots ------------------------------------------------------------------------------------------------

TEST_F(LoaderTest, BotsAreMadeOneFrameAfterTheBuildings) {
    Load(LevelFixture("bots.json"));
    EXPECT_TRUE(GameObject::FindObjectsOfType<Bot>().empty());
    // One frame is enough, and play need not have been started.
    Step(1);
    auto bots = GameObject::FindObjectsOfType<Bot>();
    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0]->team, BuildingTeam::RED);
    EXPECT_EQ(bots[0]->gameObject().name(), "RED_BOT");
    EXPECT_EQ(bots[1]->gameObject().name(), "GREEN_BOT");
    // The scripted steps found their buildings by id, the buildings having registered by then.
    ASSERT_EQ(bots[0]->actions.size(), 2u);
    // The file gives ids 2 and 3; the bot holds references to the buildings themselves.
    EXPECT_EQ(bots[0]->actions[1].fromBuilding.Get(), ById(2));
    EXPECT_EQ(bots[0]->actions[1].toBuilding.Get(), ById(3));

    Engine::Reset();
    Load(LevelFixture("bots.json"), [](JSONLevelLoader& l) { l.request.createBots = false; });
    // One frame more than bots need, so their absence is due to createBots and not to looking too
    // early.
    Step(2);
    EXPECT_TRUE(GameObject::FindObjectsOfType<Bot>().empty());
}

}  // namespace
}  // namespace lf
