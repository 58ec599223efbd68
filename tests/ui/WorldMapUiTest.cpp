// The world map's screen over a real map: badges that show at home and pick in the overview, the wheel
// and the drag that scroll it, the unlock popup by stars against the price, and the dump's nodes.
#include "ui/WorldMapUi.h"

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiEventSystem.h"
#include "progression/FlowTestFixture.h"
#include "progression/WorldMapManager.h"
#include "services/LocManager.h"
#include "ui/GameUi.h"
#include "ui/MainMenuUi.h"

namespace lf {
namespace {

// Plays the map screen through a real game flow: saved progress is written, a GameManager is
// created and runs until the map is up, then buttons are pressed by id. AtMap does the setting up
// for each test, and the checks read the MapUi, the WorldMapManager it follows and the GameManager
// that holds the chosen level. The map step is static, so it is put back to START before and after
// each test. Moves between views take time, so tests let frames pass before looking at the result.
class WorldMapUiTest : public testing::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        WorldMapManager::s_WorldMapStep = WorldMapStep::START;
        ui_ = GameUi::Install();
    }
    void TearDown() override {
        WorldMapManager::s_WorldMapStep = WorldMapStep::START;
        FlowTest::TearDown();
    }
    // Tuning, level and star record are all written before Create, so the manager starts from
    // them. The stars are indexed by level, so entry 11 belongs to level 11. The 360 frames give
    // the flow time to reach the map.
    GameManager* AtMap(int level, const std::vector<int>& stars, int sectionStart) {
        Tune(R"({"RemoteConfigSettings": {"StoryMode": true}, "ProgressionStarsConfig": {"enabled": true}})");
        PrefsKeys::CurrentLevel.Set(level);
        ProgressionStarsData record;
        record.lastUnlockedLevel = level;
        record.currentSectionStartLevel = sectionStart;
        record.nbStarsForLevel = stars;
        record.Save();
        GameManager* gm = Create();
        Tick(6 * 60);
        return gm;
    }
    // Asked for again at each use, because a language change makes the screen anew and an older
    // pointer would be stale.
    MapUi* Screen() { return ui_->GetOrCreate<MapUi>(); }
    static bool Shown(const char* id) { return UiButton::Find(id) != nullptr; }
    GameUi* ui_ = nullptr;
};

TEST_F(WorldMapUiTest, BadgesShowAtHomeAndPickInTheOverview) {
    GameManager* gm = AtMap(12, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 2}, 10);
    MapUi* screen = Screen();
    ASSERT_TRUE(screen->isShown());
    ASSERT_TRUE(screen->map());
    ASSERT_TRUE(Shown("map.node.12"));
    EXPECT_EQ(UiButton::Find("map.node.11")->Press(), UiButton::PressResult::NotInteractable)
        << "at home the badges only show";
    EXPECT_FALSE(Shown("map.ok"));
    ASSERT_EQ(UiButton::Find("main.map")->Press(), UiButton::PressResult::Clicked);
    Tick(60);
    EXPECT_TRUE(screen->IsMapView());
    EXPECT_TRUE(Shown("map.ok"));
    ASSERT_EQ(UiButton::Find("map.node.11")->Press(), UiButton::PressResult::Clicked);
    // Picking a badge changes the level to play at once, while the overview stays open until OK is
    // pressed.
    EXPECT_EQ(gm->LevelToPlay(), 11);
    ASSERT_EQ(UiButton::Find("map.ok")->Press(), UiButton::PressResult::Clicked);
    Tick(60);
    EXPECT_FALSE(screen->IsMapView());
    EXPECT_TRUE(ui_->GetOrCreate<MainMenuUi>()->isShown());

    // The dump lists every node.
    const Json details = screen->DumpDetails();
    EXPECT_FALSE(details["mapView"].AsBool());
    // The section starts at level 10, so node 1 is level 11 and node 5 is level 15, where the next
    // section is locked. A locked node reports null stars, which keeps it apart from a level with
    // 0.
    ASSERT_EQ(details["nodes"].size(), 8u);
    EXPECT_EQ(details["nodes"][1]["level"].AsInt(), 11);
    EXPECT_EQ(details["nodes"][1]["stars"].AsInt(), 2);
    EXPECT_TRUE(details["nodes"][1]["current"].AsBool()) << "the picked node is the one to play";
    EXPECT_TRUE(details["nodes"][5]["sectionLock"].AsBool());
    EXPECT_TRUE(details["nodes"][5]["locked"].AsBool());
    EXPECT_TRUE(details["nodes"][5]["stars"].IsNull());
}

TEST_F(WorldMapUiTest, ANewLanguageKeepsTheMapsScreen) {
    AtMap(12, {}, 10);
    ASSERT_EQ(UiButton::Find("main.settings")->Press(), UiButton::PressResult::Clicked);
    ASSERT_EQ(UiButton::Find("settings.language")->Press(), UiButton::PressResult::Clicked);
    ASSERT_EQ(UiButton::Find("settings.lang.ja")->Press(), UiButton::PressResult::Clicked);
    // The new screens appear over the next frames, while the map itself was built earlier, so the
    // new screen has to find a map that already exists.
    Tick(3);
    EXPECT_TRUE(Screen()->isShown());
    EXPECT_TRUE(Screen()->map()) << "the screen made again follows the map";
    EXPECT_TRUE(Shown("map.node.12"));
    LocManager::SetLanguageOverride("");
}

TEST_F(WorldMapUiTest, TheWheelAndTheDragScrollTheOverview) {
    AtMap(12, {}, 10);
    WorldMapManager* map = Screen()->map();
    ASSERT_TRUE(map);
    // The overview is opened directly on the map, without the menu button, and a second is left
    // for the view to settle before its progress is read.
    map->DisplayAsMap();
    Tick(60);
    const float start = map->MapViewProgress();
    const Vector2 middle = Camera::ScreenSize() * 0.5f + Vector2(300, 0);  // off the chain of badges
    Input::PushWheel({middle, {0, 2}});
    Tick();
    EXPECT_GT(map->MapViewProgress(), start) << "turning the wheel away shows what lies further";
    const float afterWheel = map->MapViewProgress();
    Input::Push({PointerEvent::Type::Down, 0, middle});
    Tick();
    // The pointer climbs 60 pixels a frame to 300, so the drag is seen as movement over several
    // frames. The release comes at the last position and adds no movement of its own.
    for (int i = 1; i <= 5; ++i) {
        Input::Push({PointerEvent::Type::Move, 0, middle + Vector2(0, 60.0f * static_cast<float>(i))});
        Tick();
    }
    Input::Push({PointerEvent::Type::Up, 0, middle + Vector2(0, 300)});
    Tick();
    // Compared with the progress after the wheel, not the start: the wheel has first moved the
    // view on, which leaves room to scroll back.
    EXPECT_LT(map->MapViewProgress(), afterWheel) << "dragging up brings the earlier nodes into view";
}

TEST_F(WorldMapUiTest, ThePopupOffersStarsWhenThePriceIsReached) {
    struct Case {
        int lastStar;  // level 14's stars: the section holds 2+2+2+2+lastStar
        bool withStars;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    // Entries 10 to 14 are the section's stars, so the cases hold 9, 10 and 11. Stars are offered
    // from 10 on, which makes reaching the price exactly enough.
    for (const Case& c : cases) {
        // Each case needs a world of its own: a new store drops the last record, the level scenes
        // are registered again after the engine's reset, and ui_ must leave the old screen set.
        Engine::Reset();
        PreferenceStore::OpenInMemory();
        RegisterLevelScenes();
        ui_ = GameUi::Install();
        AtMap(15, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, c.lastStar}, 10);
        MapUi* screen = Screen();
        ASSERT_TRUE(screen->IsPopupShown()) << "at the lock the popup opens by itself";
        // The choices exclude each other: enough stars offer the star unlock alone, too few offer
        // the video and the replay.
        EXPECT_EQ(Shown("map.unlockStars"), c.withStars) << c.lastStar;
        EXPECT_EQ(Shown("map.unlockVideo"), !c.withStars) << c.lastStar;
        EXPECT_EQ(Shown("map.replay"), !c.withStars) << c.lastStar;
        EXPECT_FALSE(Shown("map.ok")) << "the popup asks for a choice";
    }
}

TEST_F(WorldMapUiTest, AVideoOpensTheSection) {
    // With no stars in the section, the video is the way on from the lock at level 15.
    GameManager* gm = AtMap(15, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0}, 10);
    ASSERT_TRUE(Shown("map.unlockVideo"));
    ASSERT_EQ(UiButton::Find("map.unlockVideo")->Press(), UiButton::PressResult::Clicked);
    Tick(6 * 60);
    EXPECT_EQ(gm->progressionStars->currentSectionStartLevel, 15);
    // The map is fetched again through the screen, since the unlock replaced the earlier one. The
    // section now starts at 15, so its lock moves from 15 to 20.
    ASSERT_TRUE(Screen()->map());
    EXPECT_EQ(Screen()->map()->SectionLockedLevel(), 20) << "the map was built again for the new section";
}

}  // namespace
}  // namespace lf
