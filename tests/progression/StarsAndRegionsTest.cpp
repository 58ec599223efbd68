// Stars and regions: the stars a won level earns and the record that keeps them, the checks on the saved
// record, sections, the region of a level, the region purchase and the scenery around a level.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "economy/Wallet.h"
#include "platform/Random.h"
#include "progression/FlowTestFixture.h"
#include "progression/ProgressionStarsData.h"
#include "progression/RegionsManager.h"
#include "services/tuning/ProgressionStarsConfig.h"

namespace lf {
namespace {

using testing::FlowTest;
using Region = RegionsManager::VisualRegion;

// ---- the record
// ---------------------------------------------------------------------------------------------

TEST(ProgressionStarsDataTest, AFreshRecordGivesFullStarsBehindThePlayer) {
    const ProgressionStarsConfig cfg;  // sections 0-9 (lock 10), 10-14 (lock 15), ...
    struct Case {
        // The list covers levels 0 to progress - 1, so progress 7 gives seven threes and progress
        // 0 an empty list. The level the player stands on has no entry yet. Progress 9 and 14
        // already give the section starts 10 and 15, while 7 and 12 stay in the sections that
        // start at 0 and 10.
        int progress;
        int sectionStart;
    } cases[] = {{0, 0}, {7, 0}, {9, 10}, {10, 10}, {12, 10}, {14, 15}};
    for (const Case& c : cases) {
        const ProgressionStarsData d = ProgressionStarsData::Fresh(c.progress, cfg);
        EXPECT_EQ(d.lastUnlockedLevel, c.progress);
        EXPECT_EQ(d.currentSectionStartLevel, c.sectionStart)
            << "a player on a lock level starts in the next section";
        EXPECT_EQ(d.nbStarsForLevel, std::vector<int>(static_cast<size_t>(c.progress), 3)) << c.progress;
    }
}

TEST(ProgressionStarsDataTest, TheSavedTextIsCompactJsonInTheRecordsOrder) {
    ProgressionStarsData d;
    d.lastUnlockedLevel = 12;
    d.currentSectionStartLevel = 10;
    d.nbStarsForLevel = {3, 1, 0, 2};
    // The text is compared character by character, so a changed key order or an added space fails
    // here even though the JSON would mean the same.
    EXPECT_EQ(d.ToJson(),
              R"({"lastUnlockedLevel":12,"currentSectionStartLevel":10,"nbStarsForLevel":[3,1,0,2]})");
    EXPECT_EQ(ProgressionStarsData::FromJson(d.ToJson()), d);
}

TEST(ProgressionStarsDataTest, ASavedTextThatIsNotARecordIsRefused) {
    // The last six texts each break one thing in an otherwise complete record: a missing last
    // level, text for a number, a fraction, an object in place of the list, and a list entry that
    // is text or null.
    const char* bad[] = {
        "",
        "not json",
        "[1, 2, 3]",
        "{}",
        R"({"currentSectionStartLevel":0,"nbStarsForLevel":[]})",
        R"({"lastUnlockedLevel":"3","currentSectionStartLevel":0,"nbStarsForLevel":[]})",
        R"({"lastUnlockedLevel":3,"currentSectionStartLevel":0.5,"nbStarsForLevel":[]})",
        R"({"lastUnlockedLevel":3,"currentSectionStartLevel":0,"nbStarsForLevel":{"0":3}})",
        R"({"lastUnlockedLevel":3,"currentSectionStartLevel":0,"nbStarsForLevel":[3,"x"]})",
        R"({"lastUnlockedLevel":3,"currentSectionStartLevel":0,"nbStarsForLevel":[3,null]})",
    };
    for (const char* text : bad) {
        // A new string for each text, so that a reason left by an earlier refusal cannot satisfy
        // the check below.
        std::string why;
        EXPECT_FALSE(ProgressionStarsData::FromJson(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(ProgressionStarsDataTest, NumbersOutOfRangeAreBroughtIntoRange) {
    // A value of the wrong type refuses the whole record, but a whole number out of range is
    // clamped and the rest is kept. Negative levels become 0, and stars are held to 0 to 3, so 5
    // becomes 3 and -1 becomes 0.
    auto d = ProgressionStarsData::FromJson(
        R"({"lastUnlockedLevel":-4,"currentSectionStartLevel":-10,"nbStarsForLevel":[5,-1,2,3]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lastUnlockedLevel, 0);
    EXPECT_EQ(d->currentSectionStartLevel, 0);
    EXPECT_EQ(d->nbStarsForLevel, (std::vector<int>{3, 0, 2, 3}));
}

TEST(ProgressionStarsDataTest, LoadingMakesAndSavesAFreshRecordForNothingOrForDamage) {
    const ProgressionStarsConfig cfg;
    for (const char* saved : {"", R"({"lastUnlockedLevel": 3, "nbStars)"}) {
        // Loading saves the fresh record, so without a new store the second round could find what
        // the first one wrote.
        PreferenceStore::OpenInMemory();
        // The empty case leaves the key unset, which stands for a player who has no record yet.
        // The other text is a record cut off in the middle.
        if (*saved) PrefsKeys::ProgressionStarsData.Set(saved);
        const ProgressionStarsData d = ProgressionStarsData::Load(4, cfg);
        EXPECT_EQ(d, ProgressionStarsData::Fresh(4, cfg)) << saved;
        EXPECT_EQ(PrefsKeys::ProgressionStarsData.Get(), d.ToJson()) << "the fresh record is saved";
    }
    // A good record is read as it was saved.
    ProgressionStarsData kept = ProgressionStarsData::Fresh(2, cfg);
    // Three entries against a progress of 2, and not all threes, so this record cannot be confused
    // with one that Fresh would make.
    kept.nbStarsForLevel = {1, 0, 2};
    kept.Save();
    // The progress passed to Load matters only when a fresh record has to be made. Here 9 is
    // passed and the record still says 2, because bringing it up to date is the work of
    // AdjustWithLevelProgressIfNeeded.
    EXPECT_EQ(ProgressionStarsData::Load(9, cfg), kept);
    PreferenceStore::OpenInMemory();
}

TEST(ProgressionStarsDataTest, ALevelKeepsItsBestStars) {
    PreferenceStore::OpenInMemory();
    ProgressionStarsData d;
    // The steps run in order on one record, so each expected list builds on the one before it.
    // Since the list grows up to the level that is set, the upper limit also keeps a wild level
    // number from making it huge.
    struct Step {
        int level, stars;
        std::vector<int> after;
    } steps[] = {
        {2, 1, {0, 0, 1}},   // the list grows with zeros up to the level
        {2, 3, {0, 0, 3}},   // better replaces
        {2, 1, {0, 0, 3}},   // worse does not take stars away
        {0, 7, {3, 0, 3}},   // more than three counts as three
        {1, -2, {3, 0, 3}},  // less than none as none
        {-1, 3, {3, 0, 3}},  // no negative level
        {ProgressionStarsData::kMaxRecordedLevel + 1, 3, {3, 0, 3}},  // nor one far past any campaign
    };
    for (const Step& s : steps) {
        d.SetStarsForLevel(s.level, s.stars);
        EXPECT_EQ(d.nbStarsForLevel, s.after) << "level " << s.level << ", stars " << s.stars;
    }
    EXPECT_EQ(PrefsKeys::ProgressionStarsData.Get(), d.ToJson()) << "saved after every change";
    // Reading outside the list, past its end or below 0, gives 0 stars and does not fail.
    EXPECT_EQ(d.GetStarsForLevel(40), 0);
    EXPECT_EQ(d.GetStarsForLevel(-3), 0);
}

TEST(ProgressionStarsDataTest, SectionSumsLeaveTheLockLevelOut) {
    const ProgressionStarsConfig cfg;
    ProgressionStarsData d;
    // Sixteen entries cover levels 0 to 15. The two threes sit on section borders, so counting one
    // level too many or too few changes a sum.
    d.nbStarsForLevel.assign(16, 1);
    d.nbStarsForLevel[10] = 3;  // first level of the second section
    d.nbStarsForLevel[15] = 3;  // its lock level: not part of it
    // Any level of a section stands for the whole section. Level 4 means levels 0 to 9, ten ones,
    // and the 3 on level 10 stays out.
    EXPECT_EQ(d.StarsAmountForSection(4, cfg), 10);
    // Levels 10 to 14 give 3 + 1 + 1 + 1 + 1 = 7. Counting level 15 as well would give 10.
    EXPECT_EQ(d.StarsAmountForSection(12, cfg), 3 + 4);
    EXPECT_EQ(d.StarsAmountForSection(15, cfg), 3) << "levels past the list count 0";
}

TEST(ProgressionStarsDataTest, KeepingInStepWithTheProgress) {
    PreferenceStore::OpenInMemory();
    const ProgressionStarsConfig cfg;
    // The last level is the larger of the recorded one and the progress, so it never goes back in
    // these cases: 20 stays 20 at progress 4. The section can move both ways. Progress 10 with
    // section 0 is the exception that must hold still, since moving it would open the next section
    // without an unlock.
    struct Case {
        int last, section, progress;
        int lastAfter, sectionAfter;
    } cases[] = {
        {5, 0, 6, 6, 0},       // inside a section: only the last level moves
        {10, 0, 10, 10, 0},    // just reached the lock: stays in the old section until unlocking
        {10, 10, 11, 11, 10},  // unlocked: in the new section
        {12, 0, 13, 13, 10},   // behind (a record from another device): catches up
        {20, 15, 4, 20, 0},    // a replay far back: the section follows, the last level stays
    };
    for (const Case& c : cases) {
        ProgressionStarsData d;
        d.lastUnlockedLevel = c.last;
        d.currentSectionStartLevel = c.section;
        d.AdjustWithLevelProgressIfNeeded(c.progress, cfg);
        EXPECT_EQ(d.lastUnlockedLevel, c.lastAfter) << c.progress;
        EXPECT_EQ(d.currentSectionStartLevel, c.sectionAfter) << c.progress;
    }
}

TEST(ProgressionStarsConfigTest, AnEmptyPriceListCostsNothing) {
    ProgressionStarsConfig cfg;
    cfg.amountOfStarsToUnlockSection.clear();
    // An empty list has no last price to fall back on, so the price is 0.
    EXPECT_EQ(cfg.GetUnlockStarsForSection(40), 0);
    cfg.amountOfStarsToUnlockSection = {10, 7, 10, 12};
    // Far past the four listed prices the last one, 12, stays in force.
    EXPECT_EQ(cfg.GetUnlockStarsForSection(40), 12);
}

// ---- stars earned by playing ------------------------------------------------------------------------------

class StarsFlowTest : public FlowTest {};

TEST_F(StarsFlowTest, WonLevelsRecordTheStarsOfTheirTimeAndLosses) {
    // The tuning and the saved level must be in place before Create, which makes the record from
    // them. With the player on level 1 it starts with three stars for level 0.
    Tune(R"({"ProgressionStarsConfig": {"enabled": true}})");
    PrefsKeys::CurrentLevel.Set(1);
    GameManager* gm = Create();
    ASSERT_TRUE(gm->progressionStars);
    Tick();
    // Default limits: under 420 s, under 180 s, under 60 s (strictly), and at most one building lost.
    struct Case {
        double seconds;
        int lost;
        int stars;
    } cases[] = {
        {50, 0, 3},  {59.5, 2, 3}, {60, 2, 2},    {179.5, 1, 3},
        {180, 1, 2}, {200, 2, 1},  {419.5, 2, 1}, {500, 2, 0},
    };
    int level = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Each win must move the progress on by one, or the next case would be recorded under the
        // wrong level.
        ASSERT_EQ(gm->LevelProgress(), level);
        gm->OnStartButtonPressed();
        LevelManager* lm = WaitForPlay();
        ASSERT_TRUE(lm);
        // The player loses buildings and takes them back.
        std::vector<Building*> mine;
        for (Building* b : Buildings(lm))
            if (b->team == BuildingTeam::BLUE && b->id != 1) mine.push_back(b);
        for (int i = 0; i < c.lost; ++i) Capture(mine[static_cast<size_t>(i)], BuildingTeam::RED);
        while (lm->totalTime() + 1e-6 < c.seconds) Tick(1, 0.5);
        // The times are multiples of the half-second step, so the clock can land on them. The
        // small tolerance in the loop keeps a rounding error just below the target from adding one
        // more step, which would turn 59.5 into 60 and cost a star.
        ASSERT_NEAR(lm->totalTime(), c.seconds, 1e-4);
        // The level must still be running, or WinLevel would not be what decides the outcome.
        ASSERT_FALSE(lm->GameFinished());
        WinLevel(lm);
        ASSERT_TRUE(lm->GameFinished());
        EXPECT_EQ(lm->Outcome().stars, c.stars);
        EXPECT_EQ(gm->progressionStars->GetStarsForLevel(level), c.stars);
        ++level;
    }
    // The record is read back from the store, not from the manager, to show that the stars were
    // really saved.
    auto saved = ProgressionStarsData::FromJson(PrefsKeys::ProgressionStarsData.Get());
    ASSERT_TRUE(saved);
    // Index 0 comes from the fresh record and indexes 1 to 8 are the cases above in order. The win
    // without stars still has its entry, the final 0.
    EXPECT_EQ(saved->nbStarsForLevel, (std::vector<int>{3, 3, 3, 2, 3, 2, 1, 1, 0}))
        << "level 0 was behind the player when the record was made";
    EXPECT_EQ(saved->lastUnlockedLevel, level) << "the record follows the progress";
}

TEST_F(StarsFlowTest, BattlesAndLossesLeaveTheRecordAlone) {
    Tune(R"({"ProgressionStarsConfig": {"enabled": true}})");
    PrefsKeys::CurrentLevel.Set(3);
    GameManager* gm = Create();
    Tick();
    // The record was saved when it was made, so this text is the baseline. Comparing the whole
    // text also catches a change to the last level or the section.
    const std::string before = PrefsKeys::ProgressionStarsData.Get();
    gm->OnStartButtonPressed();
    LevelManager* lm = WaitForPlay();
    ASSERT_TRUE(lm);
    LoseLevel(lm);
    ASSERT_TRUE(lm->GameFinished());
    gm->ChangeGameMode(EGameMode::BATTLE);
    gm->OnStartButtonPressed();
    lm = WaitForPlay();
    ASSERT_TRUE(lm);
    // Without this check, a win in the normal mode could pass for a battle.
    ASSERT_EQ(lm->GameMode(), EGameMode::BATTLE);
    WinLevel(lm);
    ASSERT_TRUE(lm->GameFinished());
    EXPECT_EQ(PrefsKeys::ProgressionStarsData.Get(), before);
    // The fresh record ends at level 2, so a 0 here means that neither the loss nor the battle
    // added an entry for level 3.
    EXPECT_EQ(gm->progressionStars->GetStarsForLevel(3), 0);
}

TEST_F(StarsFlowTest, NoRecordWhileStarsAreOff) {
    PrefsKeys::CurrentLevel.Set(2);
    GameManager* gm = Create();
    Tick();
    EXPECT_FALSE(gm->progressionStars);
    gm->OnStartButtonPressed();
    LevelManager* lm = WaitForPlay();
    ASSERT_TRUE(lm);
    WinLevel(lm);
    // -1 means that stars were not counted at all, which differs from 0, a win that earned none.
    EXPECT_EQ(lm->Outcome().stars, -1);
    EXPECT_FALSE(PrefsKeys::ProgressionStarsData.Exists());
}

// ---- regions
// --------------------------------------------------------------------------------------------------

class RegionsTest : public FlowTest {
protected:
    RegionsManager* MakeRegions() {
        GameObject* go = GameObject::Create("Regions");
        wallet_ = go->AddComponent<Wallet>();
        return go->AddComponent<RegionsManager>();
    }
    // Null until MakeRegions has run, so a test calls that before it uses the wallet.
    Wallet* wallet_ = nullptr;
};

TEST_F(RegionsTest, EveryRegionComesInTurnWhateverTheRegionLength) {
    RegionsManager* regions = MakeRegions();
    // With 15 levels per region the region is level / 15, modulo five: 59 / 15 = 3 is LAVA, 75 /
    // 15 = 5 wraps to FOREST. A negative level counts as the first region.
    const std::pair<int, Region> fifteen[] = {
        {0, Region::FOREST},  {14, Region::FOREST},  {15, Region::BEACH},
        {30, Region::ICE},    {59, Region::LAVA},    {74, Region::DESERT},
        {75, Region::FOREST}, {225, Region::FOREST}, {-3, Region::FOREST}};
    for (const auto& [level, region] : fifteen)
        EXPECT_EQ(regions->CalculateCurrentRegionByLevel(level), region) << level;
    // A region length that is not a multiple of five must not jump back to the forest early.
    regions->LEVELS_PER_REGION = 12;
    std::vector<Region> seen;
    // Fifteen blocks make three full rounds of the five regions. Level block * 12 + 5 lies inside
    // its block, so block 5 is level 65, and 65 / 12 = 5 wraps to 0.
    for (int block = 0; block < 15; ++block)
        seen.push_back(regions->CalculateCurrentRegionByLevel(block * 12 + 5));
    // The cast relies on the enum values running from 0 to 4 in the order of play.
    for (int block = 0; block < 15; ++block)
        EXPECT_EQ(seen[static_cast<size_t>(block)], static_cast<Region>(block % 5)) << "block " << block;
    regions->LEVELS_PER_REGION = 0;  // a broken length does not divide by zero: one level per region
    EXPECT_EQ(regions->CalculateCurrentRegionByLevel(3), Region::LAVA);
}

TEST_F(RegionsTest, CompletionAndFirstLevelOfARegion) {
    RegionsManager* regions = MakeRegions();
    EXPECT_FLOAT_EQ(regions->GetCompletionT(0), 0.0f);
    // Completion is the share of the region already behind the player, so it peaks at 14/15 and
    // drops to 0 at the next region without reaching 1.
    EXPECT_FLOAT_EQ(regions->GetCompletionT(14), 14.0f / 15.0f);
    EXPECT_FLOAT_EQ(regions->GetCompletionT(15), 0.0f);
    // The first level is one more than a multiple of the region length, 15 + 1 = 16 here, whereas
    // GetCompletionT already restarts at 15. Mixing the two countings shifts a result by one.
    EXPECT_EQ(regions->GetFirstRegionLevel(16), 16);
    EXPECT_EQ(regions->GetFirstRegionLevel(29), 16);
    EXPECT_EQ(regions->GetNextVisualRegion(Region::DESERT), Region::FOREST);
}

TEST_F(RegionsTest, LoadingARegionSpawnsItsSceneryOnceAndSavesIt) {
    PrefsKeys::CurrentRegion.Set(9);  // not a region (an edited store): the first one
    RegionsManager* regions = MakeRegions();
    EXPECT_EQ(regions->CurrentRegion(), Region::FOREST);
    // Making the manager spawns nothing; the scenery waits for LoadEnvironment.
    EXPECT_EQ(regions->regionGmo(), nullptr);
    regions->LoadEnvironment(Region::FOREST);
    GameObject* first = regions->regionGmo();
    ASSERT_NE(first, nullptr) << "the current region without scenery spawns it";
    regions->LoadEnvironment(Region::FOREST);
    EXPECT_EQ(regions->regionGmo(), first) << "the current region with its scenery is left as it is";
    regions->LoadEnvironment(Region::LAVA);
    EXPECT_NE(regions->regionGmo(), first);
    EXPECT_EQ(PrefsKeys::CurrentRegion.Get(), static_cast<int>(Region::LAVA));
    ASSERT_TRUE(regions->regionObject());
    EXPECT_EQ(regions->regionObject()->region, Region::LAVA);
    // Hiding keeps the scenery object and only switches it off, while ClearRegion below lets go of
    // it.
    regions->ShowRegion(false);
    EXPECT_FALSE(regions->regionGmo()->activeSelf());
    regions->ClearRegion();
    EXPECT_EQ(regions->regionGmo(), nullptr);
}

TEST_F(RegionsTest, ARegionIsBoughtOnlyWithEnoughCoinsAndPaidOnce) {
    RegionsManager* regions = MakeRegions();
    regions->LoadEnvironment(Region::BEACH);
    std::vector<AnalyticsEvent> events;
    // The handler is added after the region is loaded, so the list holds just what the purchase
    // attempts send.
    Tamber::OnAnalyticsEvent() += [&](const AnalyticsEvent& e) { events.push_back(e); };
    // One coin short of the price of 1000. A refused purchase must leave the coins, the region and
    // the analytics untouched.
    wallet_->ChangeCoinBalance(999);
    EXPECT_FALSE(regions->TryBuyNextRegion(*wallet_));
    EXPECT_EQ(wallet_->Coins(), 999);
    EXPECT_EQ(regions->CurrentRegion(), Region::BEACH);
    EXPECT_TRUE(events.empty());

    wallet_->ChangeCoinBalance(1501);  // 2500
    EXPECT_TRUE(regions->TryBuyNextRegion(*wallet_));
    // 999 + 1501 = 2500, and 2500 - 1000 = 1500, so the price was taken once.
    EXPECT_EQ(wallet_->Coins(), 1500);
    EXPECT_EQ(PrefsKeys::Coins.Get(), 1500);
    EXPECT_EQ(regions->CurrentRegion(), Region::ICE);
    EXPECT_EQ(PrefsKeys::CurrentRegion.Get(), static_cast<int>(Region::ICE));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "region_unlocked");
    EXPECT_EQ(events[0].properties.at("region_name"), AnalyticsValue("ICE"));
    // The number is the enum value counted from 0, so ICE is 2. The coins in the event are the
    // balance after paying.
    EXPECT_EQ(events[0].properties.at("region_number"), AnalyticsValue(2));
    EXPECT_EQ(events[0].properties.at("current_coins"), AnalyticsValue(1500));
    EXPECT_EQ(events[1].name, "new_region_bought");
    EXPECT_TRUE(events[1].properties.empty());
}

TEST_F(RegionsTest, PropsFrameTheLevelWithoutTouchingTheSharedRandomness) {
    RegionsManager* regions = MakeRegions();
    regions->LoadEnvironment(Region::FOREST);
    RegionObject* scenery = regions->regionObject();
    ASSERT_TRUE(scenery);
    // A known state of the shared generator is noted before the props are placed. Arrange must
    // leave it as it was, or the scenery would change the random numbers other code draws.
    Random::InitState(42);
    const RandomState before = Random::GetState();
    const Vector2 lo(-4, -7), hi(5, 8);
    // Reads the children anew on each call, so it sees the props as they stand at that moment.
    auto positions = [&] {
        std::vector<Vector3> out;
        for (Transform* t : scenery->props->transform().children()) out.push_back(t->position());
        return out;
    };
    scenery->Arrange(lo, hi);
    const std::vector<Vector3> first = positions();
    // With no props the loop below would pass without checking anything.
    ASSERT_FALSE(first.empty());
    for (const Vector3& p : first) {
        // The y of the box is the z of the world. A margin of 2 around it must stay free as well,
        // so no prop may have x between -6 and 7 and z between -9 and 10 at once.
        const bool inside = p.x > lo.x - 2 && p.x < hi.x + 2 && p.z > lo.y - 2 && p.z < hi.y + 2;
        EXPECT_FALSE(inside) << "a prop at (" << p.x << ", " << p.z << ") stands on the map";
    }
    Tick();  // the old props go at the end of the frame
    scenery->Arrange(lo, hi);
    EXPECT_EQ(positions(), first) << "the same box gives the same props";
    EXPECT_EQ(Random::GetState(), before);
}

TEST_F(RegionsTest, AReadyLevelGetsThePropsAroundItsBuildings) {
    Tune(R"({"RemoteConfigSettings": {"StoryMode": false}})");
    PrefsKeys::CurrentLevel.Set(2);
    GameManager* gm = Create();
    Tick();
    gm->OnStartButtonPressed();
    ASSERT_TRUE(WaitForPlay());
    RegionObject* scenery = gm->Regions()->regionObject();
    ASSERT_TRUE(scenery) << "the flow shows the current region's scenery";
    // These corners follow from where the buildings of level 2 stand, so a changed layout of that
    // level changes the expected numbers.
    EXPECT_EQ(scenery->ArrangedLo(), Vector2(-3, -5));
    EXPECT_EQ(scenery->ArrangedHi(), Vector2(3, 5));
}

TEST_F(RegionsTest, ASlowDeviceLosesThePropShadows) {
    RegionsManager* regions = MakeRegions();
    regions->LoadEnvironment(Region::DESERT);
    RegionObject* scenery = regions->regionObject();
    Tick();
    // 30 frames per second never removes them; 20 for over five seconds (after the smoothing) does.
    for (int i = 0; i < 600; ++i) scenery->CheckFrameRate(1.0f / 30, 1.0f / 30);
    EXPECT_FALSE(scenery->ShadowsRemoved());
    // 100 frames of 1/20 s are five seconds, but the smoothed rate needs some of them to fall from
    // 30, so the slow time is still short of the limit.
    for (int i = 0; i < 100; ++i) scenery->CheckFrameRate(1.0f / 20, 1.0f / 20);
    EXPECT_FALSE(scenery->ShadowsRemoved()) << "five seconds have not passed yet";
    // Another 80 frames bring the slow stretch to nine seconds, which leaves room for the
    // smoothing.
    for (int i = 0; i < 80; ++i) scenery->CheckFrameRate(1.0f / 20, 1.0f / 20);
    EXPECT_TRUE(scenery->ShadowsRemoved());
    std::vector<MeshRenderer*> renderers;
    scenery->gameObject().GetComponentsInChildren<MeshRenderer>(renderers, true);
    ASSERT_FALSE(renderers.empty());
    for (MeshRenderer* r : renderers) EXPECT_FALSE(r->castShadows);
}

}  // namespace
}  // namespace lf
