// The start-floor upgrade in a level the game flow starts: the bought floors are added to the player's
// buildings one by one a second after the start, and to no one else's.
#include <gtest/gtest.h>

#include <map>

#include "progression/FlowTestFixture.h"

namespace lf {
namespace {

class StartFloorsFlowTest : public testing::FlowTest {
protected:
    // The scores of every building 2 s after the start of a level played at this upgrade level.
    std::map<int, int> ScoresAfterStart(int upgradeLevel, bool enabled) {
        Engine::Reset();
        PreferenceStore::OpenInMemory();
        RegisterLevelScenes();
        Tune(std::string(R"({"IncrementalConfig": {"enabled": )") + (enabled ? "true" : "false") + "}}");
        PrefsKeys::CurrentLevel.Set(3);
        PrefsKeys::IncrementalStartFloorsLevel.Set(upgradeLevel);
        GameManager* gm = Create();
        Tick();
        gm->OnStartButtonPressed();
        LevelManager* lm = WaitForPlay();
        EXPECT_TRUE(lm);
        if (!lm) return {};
        EXPECT_EQ(lm->context.startFloors, enabled ? upgradeLevel : 0);
        Tick(120);
        std::map<int, int> scores;
        for (Building* b : Buildings(lm)) scores[b->id] = b->Score();
        return scores;
    }
};

TEST_F(StartFloorsFlowTest, ThePlayersBuildingsGrowTheBoughtFloors) {
    const std::map<int, int> none = ScoresAfterStart(0, true);
    ASSERT_EQ(none.size(), 6u);
    for (int level : {1, 5}) {
        SCOPED_TRACE("upgrade level " + std::to_string(level));
        const std::map<int, int> upgraded = ScoresAfterStart(level, true);
        ASSERT_EQ(upgraded.size(), none.size());
        for (const auto& [id, score] : upgraded) {
            const bool player = id == 1 || id == 5 || id == 6;
            EXPECT_EQ(score - none.at(id), player ? level : 0) << "building " << id;
        }
    }
    EXPECT_EQ(ScoresAfterStart(5, false), none) << "switched off, the saved level gives nothing";
}

}  // namespace
}  // namespace lf
