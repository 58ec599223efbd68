// The world map in story mode: the chain it builds, lock states and stars, a locked node that cannot be
// played, the replay pick, a replay that keeps the progress, the section unlock, the overview's scroll
// and the entry animations' ends.
#include "progression/WorldMapManager.h"

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "progression/FlowTestFixture.h"
#include "services/tuning/ProgressionStarsConfig.h"

namespace lf {
namespace {

// These tests run the real home scene frame by frame. AtMap() brings a player to a finished map,
// and the tests then act on the map or the manager. A level or an unlock builds the map anew, so
// Map() has to be asked again afterwards instead of keeping the old pointer.
class WorldMapTest : public testing::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The step is static and survives an engine reset, so a test that ended on WIN or LOSE
        // would give the next one a different entry animation.
        WorldMapManager::s_WorldMapStep = WorldMapStep::START;
        GameFlowScenes::RegisterHomeScenes();
    }
    void TearDown() override {
        WorldMapManager::s_WorldMapStep = WorldMapStep::START;
        FlowTest::TearDown();
    }
    // A player at `level` with this stars record, at the story home once its entry animation is over.
    GameManager* AtMap(int level, const std::vector<int>& stars = {}, int sectionStart = -1,
                       const std::string& extraTuning = "") {
        // extraTuning is pasted inside the ProgressionStarsConfig object, right after "enabled":
        // true, so it has to begin with a comma. The closing "}}" ends that object and the whole
        // document.
        Tune(R"({"RemoteConfigSettings": {"StoryMode": true}, "ProgressionStarsConfig": {"enabled": true)" +
             extraTuning + "}}");
        // The saved values and the stars record have to be in place before Create(), since the
        // manager and the map start from them.
        PrefsKeys::CurrentLevel.Set(level);
        PrefsKeys::HighestLevelProgress.Set(level);
        ProgressionStarsData record = ProgressionStarsData::Fresh(level, ProgressionStarsConfig{});
        // The defaults leave the fresh record as it is: an empty list keeps its stars and a
        // negative sectionStart keeps its section. A given list is indexed by level from 0, so 13
        // entries cover levels 0 to 12.
        if (!stars.empty()) record.nbStarsForLevel = stars;
        if (sectionStart >= 0) record.currentSectionStartLevel = sectionStart;
        record.Save();
        GameManager* gm = Create();
        Settle();
        return gm;
    }
    // Frames until the map's entry animation is over (a few seconds of real time).
    void Settle(int seconds = 6) { Tick(seconds * 60); }
    WorldMapManager* Map() { return WorldMapManager::Instance(); }
};

// With the player on 12 the section runs from 10 to 14 and its lock is 15. The three nodes from
// the lock are 15, 16 and 17, which makes eight nodes in all.
TEST_F(WorldMapTest, TheSectionAndThreeNodesFromItsLockAreBuilt) {
    AtMap(12);
    WorldMapManager* map = Map();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->SectionStartLevel(), 10);
    EXPECT_EQ(map->SectionLockedLevel(), 15);
    std::vector<int> levels;
    for (const auto& [level, node] : map->Nodes()) levels.push_back(level);
    // The comparison is also one of order: Nodes() has to give the levels in ascending order.
    EXPECT_EQ(levels, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
    // Lock states: beyond the last level reached is locked; the lock node wears its marker.
    for (const auto& [level, node] : map->Nodes()) {
        EXPECT_EQ(node->m_IsLocked, level > 12) << level;
        EXPECT_EQ(node->m_SectionLock, level == 15) << level;
        EXPECT_EQ(node->m_ShowStars, level <= 12) << level;
    }
    // The first node of a group (a multiple of the group range) takes the group spacing.
    const ProgressMapDatas& d = map->Datas();
    // From 10 to 11 is a step within a group and from 14 to 15 a step into the next one, so the
    // two z distances show the plain and the multiplied spacing.
    const Vector3 p10 = map->Node(10)->Position(), p11 = map->Node(11)->Position(),
                  p15 = map->Node(15)->Position(), p14 = map->Node(14)->Position();
    EXPECT_FLOAT_EQ(p11.z - p10.z, static_cast<float>(d._SpacingY));
    EXPECT_FLOAT_EQ(p15.z - p14.z, d._MultiplicatorChangeGroup.y * static_cast<float>(d._SpacingY));
    EXPECT_FLOAT_EQ(p11.x - p10.x, static_cast<float>(d._SpacingX)) << "odd levels go right";
    // The avatar stands on the player's node.
    const Vector3 avatar = map->Avatar()->transform().position();
    EXPECT_NEAR(glm::length(avatar - (map->Node(12)->Position() + d._AvatarPositionOffset)), 0, 1e-3);
}

TEST_F(WorldMapTest, WithoutStarsAWindowOfNodesAroundThePlayer) {
    // AtMap() is not used here because it switches the stars on. Without them the window for level
    // 3 reaches five levels ahead, to 8, and is cut off at 0 behind.
    Tune(R"({"RemoteConfigSettings": {"StoryMode": true}})");
    PrefsKeys::CurrentLevel.Set(3);
    Create();
    Settle();
    WorldMapManager* map = Map();
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->StarsLayout());
    std::vector<int> levels;
    for (const auto& [level, node] : map->Nodes()) levels.push_back(level);
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << "level 0 has no node before it";
    for (const auto& [level, node] : map->Nodes()) {
        // Here the player's own level already counts as locked, so level 3 is locked and 2 is not.
        // In the stars layout the player's own level is open.
        EXPECT_EQ(node->m_IsLocked, level >= 3) << level;
        EXPECT_FALSE(node->m_ShowStars);
    }
    map->DisplayAsMap();
    EXPECT_FALSE(map->IsMapView()) << "no overview without stars";
}

TEST_F(WorldMapTest, ALockedNodeCannotBePlayed) {
    GameManager* gm = AtMap(12);
    WorldMapManager* map = Map();
    map->DisplayAsMap();
    map->SelectMapLevel(map->Node(14));
    // -1 means that no node is picked; LevelToPlay() then falls back to the saved progress, 12.
    EXPECT_EQ(gm->SelectedLevel(), -1);
    EXPECT_EQ(gm->LevelToPlay(), 12);
    EXPECT_FALSE(gm->PlayLevel(14));
    EXPECT_FALSE(gm->PlayLevel(-1));
    // Reaching the map has already loaded scenes, so the list is emptied first. The two seconds of
    // frames give a delayed load the time to show up.
    loaded_.clear();
    Tick(120);
    EXPECT_TRUE(loaded_.empty()) << "nothing was loaded";
    EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 12);
}

TEST_F(WorldMapTest, TheClosedLockOffersItsUnlockInsteadOfPlaying) {
    // The section start is forced to 10, so the lock at 15 is still closed although the progress
    // has reached it. Reaching a level is therefore not enough to have it unlocked.
    GameManager* gm = AtMap(15, {}, 10);  // standing on the lock of the section 10-14
    WorldMapManager* map = Map();
    EXPECT_TRUE(map->SectionLockClosed());
    EXPECT_TRUE(map->IsMapView()) << "at the lock the map opens on the overview";
    int popups = 0;
    map->UnlockPopupRequested.Add([&] { ++popups; });
    EXPECT_FALSE(gm->IsLevelUnlocked(15));
    loaded_.clear();
    // The press that would start a level elsewhere must raise UnlockPopupRequested exactly once
    // here and load nothing.
    gm->OnStartButtonPressed();
    Tick(120);
    EXPECT_TRUE(loaded_.empty());
    EXPECT_EQ(popups, 1);
}

// The pick only looks at levels of the current section that the player has reached, here 10 to 12.
// In the last case the list ends at level 11, so level 12 counts as having no stars and wins;
// being the player's own level, it leaves SelectedLevel() at -1.
TEST_F(WorldMapTest, ReplayPicksTheFirstNodeWithTheFewestStars) {
    struct Case {
        std::vector<int> stars;  // levels 0-12 (the player stands on 12)
        int picked;              // -1: none, or the player's own level
    } cases[] = {
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 0, 3}, 11},  // none beats a node without stars
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 2, 3}, 10},
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3}, 10},  // equal: the lower level
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3}, -1},  // the section is 10-14: earlier sections do not count
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, -1},     // the player's own level (no stars yet) is picked
    };
    for (const Case& c : cases) {
        // Each case needs a fresh engine and fresh saved values, or the former manager and stars
        // record would carry over. The scenes are registered again because the reset drops them.
        Engine::Reset();
        PreferenceStore::OpenInMemory();
        RegisterLevelScenes();
        GameFlowScenes::RegisterHomeScenes();
        GameManager* gm = AtMap(12, c.stars);
        ASSERT_TRUE(Map());
        Map()->DisplayAsMap();
        Map()->OnReplayLevels();
        EXPECT_EQ(gm->SelectedLevel(), c.picked);
    }
}

TEST_F(WorldMapTest, AReplayKeepsTheProgressAndRecordsItsStars) {
    // Level 10 has one star while 11 and 12 have three, so the win on level 10 visibly changes the
    // record. The progress stays on 13 throughout.
    GameManager* gm = AtMap(13, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 3, 3});
    WorldMapManager* map = Map();
    map->DisplayAsMap();
    map->SelectMapLevel(map->Node(10));
    EXPECT_EQ(gm->LevelToPlay(), 10);
    EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 13) << "picking a node does not touch the saved progress";
    map->DisplayAsHome();
    gm->OnStartButtonPressed();
    LevelManager* lm = nullptr;
    // The level is loaded over several frames, so the manager is looked up again after each one
    // until play has started. The limit of 240 frames, four seconds, turns a level that never
    // starts into a failed assertion instead of an endless loop.
    for (int i = 0; i < 240 && !(lm && lm->IsPlayStarted()); ++i) {
        Tick();
        lm = LevelManager::Instance();
    }
    ASSERT_TRUE(lm && lm->IsPlayStarted());
    EXPECT_EQ(lm->LevelNumber, 10);
    WinLevel(lm);
    EXPECT_EQ(gm->progressionStars->GetStarsForLevel(10), 3) << "a quick win without losses";
    EXPECT_EQ(gm->LevelProgress(), 13);
    EXPECT_EQ(PrefsKeys::CurrentLevel.Get(), 13);
    EXPECT_EQ(gm->LevelToPlay(), 11) << "the pick moves on to the next level";
    EXPECT_EQ(WorldMapManager::s_WorldMapStep, WorldMapStep::WIN);
    // The map comes back with the avatar walking on to the next node.
    gm->OnContinueButtonPressed();
    Settle();
    ASSERT_TRUE(Map());
    // The home scene has been loaded again, so the avatar and nodes are taken from the new map;
    // the pointer kept in map belongs to the old one.
    const Vector3 avatar = Map()->Avatar()->transform().position();
    EXPECT_NEAR(glm::length(avatar - (Map()->Node(11)->Position() + Map()->Datas()._AvatarPositionOffset)), 0,
                1e-2);
}

TEST_F(WorldMapTest, EnoughStarsOpenTheNextSection) {
    // Section 10-14 costs 10 stars; 10 earned are enough.
    GameManager* gm = AtMap(15, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2}, 10);
    WorldMapManager* map = Map();
    // Levels 10 to 14 have two stars each, so 5 x 2 = 10. The 30 stars of levels 0 to 9 belong to
    // earlier sections and are not counted.
    EXPECT_EQ(map->SectionStars(), 10);
    EXPECT_EQ(map->SectionPrice(), 10);
    EXPECT_TRUE(map->CanUnlockWithStars());
    map->OnUnlockNextSection();
    EXPECT_EQ(gm->progressionStars->currentSectionStartLevel, 15);
    // The record is parsed back from the saved text, which shows that the unlock was stored and
    // not only changed in memory.
    auto saved = ProgressionStarsData::FromJson(PrefsKeys::ProgressionStarsData.Get());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->currentSectionStartLevel, 15);
    EXPECT_EQ(WorldMapManager::s_WorldMapStep, WorldMapStep::UNLOCK);
    Settle();
    ASSERT_TRUE(Map()) << "the map is built again for the new section";
    EXPECT_EQ(Map()->SectionStartLevel(), 15);
    // Locks are five levels apart, so the section that starts at 15 has its lock at 20.
    EXPECT_EQ(Map()->SectionLockedLevel(), 20);
    EXPECT_TRUE(gm->IsLevelUnlocked(15));
    EXPECT_EQ(gm->progressionStars->nbStarsForLevel.size(), 15u) << "stars are not spent";
}

// The last level of the section has one star instead of two, so the sum is 2 + 2 + 2 + 2 + 1 = 9,
// one below the price of 10.
TEST_F(WorldMapTest, FewerStarsThanThePriceLeaveTheLockClosed) {
    GameManager* gm = AtMap(15, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 1}, 10);
    EXPECT_EQ(Map()->SectionStars(), 9);
    EXPECT_FALSE(Map()->CanUnlockWithStars());
    // Away from the lock the unlock does nothing.
    Engine::Reset();
    PreferenceStore::OpenInMemory();
    RegisterLevelScenes();
    GameFlowScenes::RegisterHomeScenes();
    gm = AtMap(13, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 10);
    Map()->OnUnlockNextSection();
    EXPECT_EQ(gm->progressionStars->currentSectionStartLevel, 10);
    EXPECT_EQ(WorldMapManager::s_WorldMapStep, WorldMapStep::START);
}

// MapViewProgress() is the place in the section as a fraction, 0 at its start and 1 at its lock,
// so level 12 of 10 to 15 begins strictly in between.
TEST_F(WorldMapTest, TheOverviewScrollsWithinTheSection) {
    AtMap(12);
    WorldMapManager* map = Map();
    map->DisplayAsMap();
    ASSERT_TRUE(map->IsMapView());
    const float start = map->MapViewProgress();
    EXPECT_GT(start, 0.0f);
    EXPECT_LT(start, 1.0f);
    // A negative drag moves towards the lock. Both drags are far longer than the section, so they
    // test the clamping at 1 and at 0.
    map->OnDragMap(-5);  // far up the map
    EXPECT_FLOAT_EQ(map->MapViewProgress(), 1.0f);
    const float lockZ = map->Node(15)->Position().z + map->Datas()._TargetNodeMapPositionOffset.z;
    EXPECT_FLOAT_EQ(map->MapViewTarget().z, lockZ);
    map->OnDragMap(5);
    EXPECT_FLOAT_EQ(map->MapViewProgress(), 0.0f);
    // The drag moves the target at once but the camera follows over the next frames, so it is
    // compared only after two seconds and with a wider tolerance.
    Tick(120);
    const Vector3 cam = map->MainCamera()->transform().position();
    EXPECT_NEAR(cam.z, map->MapViewTarget().z, 0.05) << "the camera glides to the target";
    map->DisplayAsHome();
    EXPECT_FALSE(map->IsMapView());
    // The progress is 0 here, so this negative drag would raise it if it were still accepted at
    // home.
    map->OnDragMap(-1);
    EXPECT_FLOAT_EQ(map->MapViewProgress(), 0.0f) << "no scrolling at home";
}

// With locks one level apart a section can hold a single node, which leaves no distance to take a
// fraction of. std::isfinite fails for infinity as well as for NaN, so both 1/0 and 0/0 would be
// caught.
TEST_F(WorldMapTest, ASectionOfOneNodeDoesNotDivideByZero) {
    AtMap(12, {}, -1, R"(, "firstLockLevel": 12, "nbLevelsBetweenLock": 1)");
    WorldMapManager* map = Map();
    ASSERT_TRUE(map);
    map->DisplayAsMap();
    EXPECT_TRUE(std::isfinite(map->MapViewProgress()));
    const Vector3 t = map->MapViewTarget();
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
}

TEST_F(WorldMapTest, ALostLevelKnocksTheAvatarBackAndItWalksOnAgain) {
    GameManager* gm = AtMap(12);
    gm->OnStartButtonPressed();
    LevelManager* lm = nullptr;
    for (int i = 0; i < 240 && !(lm && lm->IsPlayStarted()); ++i) {
        Tick();
        lm = LevelManager::Instance();
    }
    ASSERT_TRUE(lm && lm->IsPlayStarted());
    LoseLevel(lm);
    // The static step carries the result of the level over the scene change to the map that is
    // built next.
    EXPECT_EQ(WorldMapManager::s_WorldMapStep, WorldMapStep::LOSE);
    gm->OnContinueButtonPressed();
    // Half a second is enough for the home scene to come up but not for its entry animation to
    // end, so the map can be seen in the middle of it. Settle() then runs the rest.
    Tick(30);
    ASSERT_TRUE(Map());
    EXPECT_FALSE(Map()->EntryDone());
    Settle();
    EXPECT_TRUE(Map()->EntryDone());
    const Vector3 avatar = Map()->Avatar()->transform().position();
    // The knock back is only part of the animation: the avatar has to end on node 12 again, since
    // a lost level does not move the progress.
    EXPECT_NEAR(glm::length(avatar - (Map()->Node(12)->Position() + Map()->Datas()._AvatarPositionOffset)), 0,
                1e-2);
    EXPECT_EQ(Map()->Avatar()->State(), "Idle");
    EXPECT_FLOAT_EQ(Map()->BlackAlpha(), 0.0f);
}

}  // namespace
}  // namespace lf
