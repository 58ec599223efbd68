// The human-paced player models on a real level against its bot: a newcomer starts later and moves less
// often than a regular player, who moves less often than the expert autoplay player; the same seed
// replays the same moves, another seed other ones; and it never cuts in its first seconds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ai/AutoplayPlayer.h"
#include "ai/HumanPacedPlayer.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "progression/GameManager.h"

namespace lf {
namespace {

// One player building against one bot building, with four neutral buildings between them.
const std::string kEven = std::string(LF_TEST_FIXTURES) + "/ai/even.json";
constexpr double kDt = 1.0 / 60.0;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the player's side did in one run.
struct Trace {
    double firstMove = -1;                           // seconds after play start
    int moves = 0;                                   // links and cuts made
    double minutes = 0;                              // of play, up to the end of the level
    std::vector<std::tuple<int, int, int>> links;    // frame, from, to of the player's links
    std::vector<std::tuple<int, int, int>> unlinks;  // and of the links it lost or cut
};

class HumanPacedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        GameManager::ResetShared();
    }
    void TearDown() override { Engine::Reset(); }

    Trace Play(AutoplayModel model, int seed, double seconds) {
        Engine::Reset();
        GameManager::ResetShared();
        Random::InitState(seed);
        LevelRequest request;
        request.sceneName = "JSONLevels";
        request.levelData = ReadFile(kEven);
        request.levelName = "even.json";
        LevelScene scene = BuildLevelScene(request);
        scene.levelManager->requireGameManager = false;
        Component* player = AddAutoplayPlayer(GameObject::Create("Autoplay"), model, seed);
        Trace t;
        int frame = 0;
        LevelManager* lm = scene.levelManager.Get();
        lm->BuildingLinked.Add([&](Building* from, Building* to) {
            if (from->team == BuildingTeam::BLUE) t.links.emplace_back(frame, from->id, to->id);
        });
        lm->BuildingUnlinked.Add([&](Building* from, Building* to) {
            if (from->team == BuildingTeam::BLUE) t.unlinks.emplace_back(frame, from->id, to->id);
        });
        for (; frame < 3; ++frame) Engine::Get().Tick(kDt);
        lm->OnPlayPressed(false);
        const double start = Time::time();
        while (Time::time() - start < seconds && !lm->GameFinished()) {
            Engine::Get().Tick(kDt);
            ++frame;
        }
        t.minutes = (Time::time() - start) / 60.0;
        if (auto* expert = dynamic_cast<AutoplayPlayer*>(player)) {
            t.firstMove = expert->firstMoveTime;
            t.moves = expert->linksMade + expert->cutsMade;
        } else if (auto* human = dynamic_cast<HumanPacedPlayer*>(player)) {
            t.firstMove = human->firstMoveTime;
            t.moves = human->linksMade + human->cutsMade;
        }
        return t;
    }
};

TEST_F(HumanPacedTest, NewcomersStartLaterAndMoveLessOftenThanRegularsAndTheExpert) {
    struct Pace {
        double firstMove = 0, perMinute = 0;
    };
    auto measure = [&](AutoplayModel model) {
        Pace p;
        const int seeds = 4;
        for (int seed = 1; seed <= seeds; ++seed) {
            const Trace t = Play(model, seed, 60);
            EXPECT_GE(t.firstMove, 0) << AutoplayModelName(model) << " seed " << seed << " never moved";
            p.firstMove += t.firstMove / seeds;
            p.perMinute += t.moves / t.minutes / seeds;
        }
        return p;
    };
    const Pace expert = measure(AutoplayModel::EXPERT);
    const Pace regular = measure(AutoplayModel::REGULAR);
    const Pace newcomer = measure(AutoplayModel::NEWCOMER);
    // The expert moves within its first half second; a regular player looks for a second or two, a
    // newcomer for three to five, and both then need a drag's time.
    EXPECT_LT(expert.firstMove, 0.6);
    EXPECT_GT(regular.firstMove, 1.0);
    EXPECT_GT(newcomer.firstMove, 3.0);
    EXPECT_GT(newcomer.firstMove, regular.firstMove + 1.0);
    EXPECT_GT(expert.perMinute, regular.perMinute);
    EXPECT_GT(regular.perMinute, newcomer.perMinute);
    // A newcomer makes a move every 2-3 s at the most (drags that miss or are refused make it rarer).
    EXPECT_LE(newcomer.perMinute, 30.0);
}

TEST_F(HumanPacedTest, TheSameSeedReplaysTheSameMoves) {
    for (AutoplayModel model : {AutoplayModel::NEWCOMER, AutoplayModel::REGULAR}) {
        SCOPED_TRACE(AutoplayModelName(model));
        const Trace a = Play(model, 3, 40);
        const Trace b = Play(model, 3, 40);
        ASSERT_FALSE(a.links.empty());
        EXPECT_EQ(a.links, b.links);
        EXPECT_EQ(a.unlinks, b.unlinks);
        // Another seed draws other reaction times: the moves come at other frames.
        const Trace c = Play(model, 4, 40);
        EXPECT_NE(a.links, c.links);
    }
}

TEST_F(HumanPacedTest, NeverCutsInTheFirstSeconds) {
    // A link that feeds an own building needing nothing is what the expert cuts at once (see the
    // autoplay tests); the human-paced player leaves it until its no-cut time has passed.
    Engine::Reset();
    GameManager::ResetShared();
    Random::InitState(5);
    LevelRequest request;
    request.sceneName = "JSONLevels";
    request.levelData = R"({"buildings": [
        {"team": 1, "type": 0, "id": 1, "startScore": 9, "maxScore": 65},
        {"team": 1, "type": 0, "id": 2, "startScore": 64, "maxScore": 65},
        {"team": 0, "type": 0, "id": 3, "startScore": 40, "maxScore": 65}],
      "buildings_pos": [{"x": 0, "y": 0, "z": 6}, {"x": 5.7, "y": 0, "z": 1.9}, {"x": 3.5, "y": 0, "z": -4.9}]})";
    request.levelName = "cut_test";
    LevelScene scene = BuildLevelScene(request);
    scene.levelManager->requireGameManager = false;
    auto* human = static_cast<HumanPacedPlayer*>(
        AddAutoplayPlayer(GameObject::Create("Autoplay"), AutoplayModel::REGULAR, 1));
    for (int i = 0; i < 3; ++i) Engine::Get().Tick(kDt);
    LevelManager* lm = scene.levelManager.Get();
    Building* b1 = lm->GetBuildingByID(1);
    Building* b2 = lm->GetBuildingByID(2);
    ASSERT_TRUE(b1->AttemptConnectTo(b2));
    ASSERT_TRUE(b2->AttemptConnectTo(lm->GetBuildingByID(3)));
    lm->OnPlayPressed(false);
    const double start = Time::time();
    double firstCut = -1;
    while (Time::time() - start < human->pace.noCutSeconds + 10 && firstCut < 0) {
        Engine::Get().Tick(kDt);
        if (human->cutsMade > 0) firstCut = Time::time() - start;
    }
    EXPECT_GE(firstCut, human->pace.noCutSeconds) << "the first cut comes after the no-cut time";
}

}  // namespace
}  // namespace lf
