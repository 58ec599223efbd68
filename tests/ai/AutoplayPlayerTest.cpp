// The autoplay player's moves on small real levels: it attacks the cheapest target, sends help to a
// building that is about to fall, and swipes away a link that feeds an own building needing nothing.
#include <gtest/gtest.h>

#include <string>

#include "ai/AutoplayPlayer.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "progression/GameManager.h"

namespace lf {
namespace {

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        GameManager::ResetShared();
        Random::InitState(5);
    }
    void TearDown() override { Engine::Reset(); }

    // Buildings on a circle (each reaches every other), given as (team, start score) in id order 1, 2, ...
    void Load(const std::vector<std::pair<int, int>>& buildings) {
        static const char* kPos[] = {R"({"x": 0, "y": 0, "z": 6})", R"({"x": 5.7, "y": 0, "z": 1.9})",
                                     R"({"x": 3.5, "y": 0, "z": -4.9})", R"({"x": -3.5, "y": 0, "z": -4.9})",
                                     R"({"x": -5.7, "y": 0, "z": 1.9})"};
        std::string list, pos;
        for (size_t i = 0; i < buildings.size(); ++i) {
            if (i) list += ",", pos += ",";
            list += R"({"team": )" + std::to_string(buildings[i].first) + R"(, "type": 0, "id": )" +
                    std::to_string(i + 1) + R"(, "startScore": )" + std::to_string(buildings[i].second) +
                    R"(, "maxScore": 65})";
            pos += kPos[i];
        }
        LevelRequest request;
        request.sceneName = "JSONLevels";
        request.levelData = R"({"buildings": [)" + list + R"(], "buildings_pos": [)" + pos + "]}";
        request.levelName = "autoplay_test";
        scene = BuildLevelScene(request);
        scene.levelManager->requireGameManager = false;
        for (int i = 0; i < 3; ++i) Engine::Get().Tick(1.0 / 60);
        player = GameObject::Create("Autoplay")->AddComponent<AutoplayPlayer>();
        player->waitForPlayStart = true;  // never started by play here: the test calls Decide itself
    }
    Building* B(int id) { return scene.levelManager->GetBuildingByID(id); }

    LevelScene scene;
    AutoplayPlayer* player = nullptr;
};

TEST_F(AutoplayTest, AttacksTheCheapestTarget) {
    // Player 1 (20), neutral 2 (3) and neutral 3 (40), an enemy 4 (30).
    Load({{1, 20}, {0, 3}, {0, 40}, {2, 30}});
    ASSERT_TRUE(player->Decide());
    EXPECT_TRUE(B(1)->IsConnectedTo(B(2)));
    EXPECT_EQ(player->linksMade, 1);
}

TEST_F(AutoplayTest, SendsHelpToABuildingAboutToFall) {
    // Enemy 3 (60) streams into the player's 2 (5); the player's 1 (30) is free to help.
    Load({{1, 30}, {1, 5}, {2, 60}, {0, 50}});
    ASSERT_TRUE(B(3)->AttemptConnectTo(B(2)));
    ASSERT_TRUE(player->Decide());
    EXPECT_TRUE(B(1)->IsConnectedTo(B(2)));
}

TEST_F(AutoplayTest, SwipesAwayAUselessFeedAndAttacksInstead) {
    // The player's 1 (score 9: one link) feeds its own 2, which is under no threat; neutral 3 is cheap.
    Load({{1, 9}, {1, 64}, {0, 2}});
    ASSERT_TRUE(B(1)->AttemptConnectTo(B(2)));
    ASSERT_TRUE(B(2)->AttemptConnectTo(B(3)));  // 2 attacks already: more can only come from 1's slot
    for (int i = 0; i < 4 && !B(1)->IsConnectedTo(B(3)); ++i) player->Decide();
    EXPECT_GE(player->cutsMade, 1);
    EXPECT_FALSE(B(1)->IsConnectedTo(B(2)));
    EXPECT_TRUE(B(1)->IsConnectedTo(B(3)));
}

TEST_F(AutoplayTest, DoesNothingWithoutBuildings) {
    Load({{0, 10}, {2, 20}});
    EXPECT_FALSE(player->Decide());
}

}  // namespace
}  // namespace lf
