// Environmental hazards: which level gets which, the countdown and its warning (also under fast
// forward), the three strikes, the protection, and the end of strikes with the level.
#include "battle/BattleClock.h"
#include "platform/GameObject.h"
#include "powerups/HazardManager.h"
#include "powerups/PowerUpsFixture.h"
#include "services/tuning/EnvironmentHazardConfig.h"

namespace lf {
namespace {

// Plays hazards in small simulated levels and checks what the manager's events report. A test sets
// the level lists with Levels, adds its buildings, then calls PlayLevel, which also zeroes the
// clock behind Now(). Run moves the battle on while the listeners added in SetUp collect warnings,
// strikes and hits for the checks. The events, the battle speed and the tuning are shared beyond
// one fixture, so tests that loop over whole levels call TearDown and SetUp between cases.
class HazardTest : public PowerUpsFixture {
protected:
    void SetUp() override {
        PowerUpsFixture::SetUp();
        // The events are static and the lambdas below capture this fixture, so listeners of an
        // earlier run have to go before new ones are added.
        HazardManager::ResetListeners();
        // Looping tests run SetUp again on the same object, so records of the previous case would
        // otherwise be counted in the next.
        warnedAt.clear();
        struckAt.clear();
        struck.clear();
        reports.clear();
        warnings = HazardManager::HazardWarning.Add([this](HazardType, float left) {
            warnedAt.push_back(Now());
            (void)left;
        });
        strikes = HazardManager::HazardStrike.Add([this](HazardType t) {
            struckAt.push_back(Now());
            struck.push_back(t);
        });
        hits = HazardManager::HazardHit.Add([this](const HazardHitReport& r) { reports.push_back(r); });
    }
    void TearDown() override {
        // The listeners must not outlive the fixture they point to, which gtest destroys after
        // TearDown.
        HazardManager::ResetListeners();
        BattleClock::Reset();
        PowerUpsFixture::TearDown();
    }
    // Hazards on with one kind on level 7.
    static void Levels(std::vector<int> tornado, std::vector<int> meteor, std::vector<int> thunder,
                       float between = 20, float warning = 7) {
        EnvironmentHazardConfig c;
        c.IsEnabled = true;
        c.IceTornadoLevels = std::move(tornado);
        c.MeteorLevels = std::move(meteor);
        c.ThunderLevels = std::move(thunder);
        // The warning is due this long minus the warning time into the countdown: 20 - 7 = 13 s
        // with the defaults.
        c.SecondsBetweenHazards = between;
        c.UIWarningSeconds = warning;
        RemoteConfigLoader::Set(c);
    }
    HazardManager* Hazards() const { return GameObject::FindObjectOfType<HazardManager>(); }
    void PlayLevel(int number) {
        level()->LevelNumber = number;
        PlayAtLevel(number);
        // Taken once the level is playing, so Now() leaves out whatever time the setup took.
        start = Time::time();
    }
    // Not scaled by the battle speed: a strike due after 20 battle seconds is recorded at 4 when
    // the speed is 5.
    double Now() const { return Time::time() - start; }
    // The buildings struck by kind "damage", by id.
    std::vector<int> Damaged() const {
        // An id appears once per hit, so a building struck three times is listed three times.
        // Callers that want the set of buildings remove the repeats.
        std::vector<int> ids;
        for (const HazardHitReport& r : reports)
            if (std::string(r.what) == "damage") ids.push_back(r.buildingId);
        return ids;
    }

    double start = 0;
    // What Add returned for the three listeners. They are removed together by ResetListeners, not
    // one by one.
    int warnings = 0, strikes = 0, hits = 0;
    std::vector<double> warnedAt, struckAt;
    std::vector<HazardType> struck;
    std::vector<HazardHitReport> reports;
};

TEST_F(HazardTest, LevelListsDecideTheHazard) {
    struct Case {
        int level;
        HazardType expected;
    };
    // The lists overlap on purpose. Level 7 is in all three and gets the tornado; level 9 is in
    // two and gets the meteor shower, ahead of thunder.
    Levels({7, 8}, {7, 9}, {7, 9, 10});
    const Case cases[] = {{7, HazardType::ICE_TORNADO},
                          {8, HazardType::ICE_TORNADO},
                          {9, HazardType::METEOR_SHOWER},
                          {10, HazardType::THUNDER_STORM},
                          {11, HazardType::NONE}};
    for (const Case& c : cases) EXPECT_EQ(GetHazardForLevel(c.level), c.expected) << c.level;
    RemoteConfigLoader::Set(EnvironmentHazardConfig{});  // off
    EXPECT_EQ(GetHazardForLevel(7), HazardType::NONE);
}

TEST_F(HazardTest, WarningAndStrikeComeAtTheTuningsTimesAndFiveTimesSoonerAtSpeedFive) {
    for (float speed : {1.0f, 5.0f}) {
        SCOPED_TRACE(speed);
        TearDown();
        SetUp();
        Levels({}, {}, {5});
        Add({0, 0, 0}, BuildingTeam::BLUE, 30);
        Add({6, 0, 0}, BuildingTeam::RED, 30);
        PlayLevel(5);
        BattleClock::SetSpeed(speed);
        ASSERT_TRUE(Hazards()->HasHazardOnCurrentLevel());
        EXPECT_TRUE(Hazards()->IsWaitingForHazard());
        // 21 battle seconds, which is 4.2 s of running at speed 5: one battle second past the
        // strike, so the storm is still active and no second countdown can have finished.
        Run(21.0f / speed);
        ASSERT_EQ(warnedAt.size(), 1u);
        ASSERT_EQ(struckAt.size(), 1u);
        // At speed 5 the warning is expected at 2.6 s and the strike at 4 s; the tolerance leaves
        // room for the frame step.
        EXPECT_NEAR(warnedAt[0], 13.0 / speed, 0.05);
        EXPECT_NEAR(struckAt[0], 20.0 / speed, 0.05);
        EXPECT_EQ(struck[0], HazardType::THUNDER_STORM);
        EXPECT_TRUE(Hazards()->IsHazardActive());
    }
}

TEST_F(HazardTest, ALevelWithoutAHazardDoesNothing) {
    Levels({}, {3}, {});
    Add({0, 0, 0}, BuildingTeam::BLUE);
    Add({6, 0, 0}, BuildingTeam::RED);
    PlayLevel(4);
    // Well past the default 20 s countdown, so a strike wrongly started from level 3's entry would
    // have shown.
    Run(30);
    EXPECT_FALSE(Hazards()->HasHazardOnCurrentLevel());
    EXPECT_TRUE(struckAt.empty());
}

TEST_F(HazardTest, ThunderPicksTheHighestScoresWithTiesInRegistryOrder) {
    struct Case {
        const char* name;
        std::vector<int> scores;  // building i is at x = 6 i; the first is the player's
        bool protectedPlayer;
        std::vector<int> struckIndex;
    };
    const Case cases[] = {
        {"two equal tops and a lower one", {30, 30, 20, 10}, false, {0, 1, 2}},
        {"four tied: the first three", {25, 25, 25, 25}, false, {0, 1, 2}},
        {"protected: the player's is skipped", {50, 30, 20, 10}, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The strike comes 3 s into the level, just before the first Run below ends.
        Levels({}, {}, {5}, 3, 1);
        std::vector<Building*> b;
        for (size_t i = 0; i < c.scores.size(); ++i)
            b.push_back(Add({6.0f * static_cast<float>(i), 0, 0},
                            i == 0 ? BuildingTeam::BLUE : BuildingTeam::RED, c.scores[i]));
        PlayLevel(5);
        // Set directly, without going through the purchase, because here only the choice of
        // targets matters.
        Hazards()->IsProtected = c.protectedPlayer;
        Run(3.1f);
        ASSERT_EQ(struckAt.size(), 1u);
        Run(12);  // every bolt strikes its three times and goes
        // Buildings are added in index order and the case lists ascend, so these ids can be
        // compared with the sorted, repeat-free list of damaged ones.
        std::vector<int> expected;
        for (int i : c.struckIndex) expected.push_back(b[static_cast<size_t>(i)]->id);
        std::vector<int> damaged = Damaged();
        std::sort(damaged.begin(), damaged.end());
        damaged.erase(std::unique(damaged.begin(), damaged.end()), damaged.end());
        EXPECT_EQ(damaged, expected);
        // Counts the raw hits, since the set of buildings alone would not show a bolt striking too
        // often or too rarely.
        EXPECT_EQ(Damaged().size(), 9u);  // three bolts, three hits each
        EXPECT_FALSE(Hazards()->IsHazardActive());
    }
}

TEST_F(HazardTest, ABoltOnThreeUnitsLeavesANeutralUnlinkedBuilding) {
    Levels({}, {}, {5}, 3, 1);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 40);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 3);
    // Keeps an opponent in play after red has gone neutral.
    Add({12, 0, 0}, BuildingTeam::GREEN, 40);
    PlayLevel(5);
    // Without a link to begin with, the check for zero connections at the end would prove nothing.
    ASSERT_TRUE(red->AttemptConnectTo(blue));
    Run(15);
    EXPECT_EQ(red->team, BuildingTeam::NONE);
    EXPECT_EQ(red->Score(), 0);
    EXPECT_EQ(red->ConnectionCount(), 0);
    bool neutralizedReported = false;
    // One of the hits on red has to be the one that neutralizes it; which one is left open.
    for (const HazardHitReport& r : reports) neutralizedReported |= r.buildingId == red->id && r.neutralized;
    EXPECT_TRUE(neutralizedReported);
}

TEST_F(HazardTest, MeteorShowerHitsSomeBuildingsAndMissesNearOthers) {
    Levels({}, {5}, {}, 3, 1);
    // Two rows of four, 6 apart: i = 5 gives x = 6 * 1 - 9 = -3 and z = 6.
    for (int i = 0; i < 8; ++i)
        Add({6.0f * static_cast<float>(i % 4) - 9, 0, 6.0f * static_cast<float>(i / 4)},
            i == 0 ? BuildingTeam::BLUE : BuildingTeam::RED, 40);
    PlayLevel(5);
    Run(3.1f);
    ASSERT_EQ(struckAt.size(), 1u);
    // Every meteor is on its way: the near misses alone are 20 to 29.
    EXPECT_GE(GameObject::FindObjectsOfType<HazardMeteor>().size(), 20u);
    Run(6.0f);  // 1 s + up to 3 s of scatter, the fall, and the 2 s after
    EXPECT_FALSE(Hazards()->IsHazardActive());
    EXPECT_FALSE(Damaged().empty());
    // Buildings start with 40 units, enough for several hits that each report the full 10 instead
    // of a smaller remainder.
    for (const HazardHitReport& r : reports) EXPECT_EQ(r.amount, 10);
    // This test puts nothing in the list, so the manager must have found the near-miss points
    // itself.
    EXPECT_FALSE(Hazards()->_meteorMissedPositions.empty());
}

TEST_F(HazardTest, ASingleNearMissPointIsUsedForEveryMiss) {
    Levels({}, {5}, {}, 3, 1);
    Add({0, 0, 0}, BuildingTeam::BLUE, 40);
    Add({6, 0, 0}, BuildingTeam::RED, 40);
    PlayLevel(5);
    // Replaced after the level has started and before the strike at 3 s, so every miss has this
    // one point to choose. It lies far from both buildings, which keeps meteors aimed at them out
    // of the count.
    Hazards()->_meteorMissedPositions = {Vector3(30, 0, 30)};
    Run(3.1f);
    int atThePoint = 0;
    for (HazardMeteor* m : GameObject::FindObjectsOfType<HazardMeteor>())
        if (glm::length(m->transform().position() - Vector3(30, 0, 30)) < 1e-3f) ++atThePoint;
    EXPECT_GE(atThePoint, 20);
    EXPECT_LE(atThePoint, 29);
}

TEST_F(HazardTest, TornadoFreezesWhatItPassesForTwoSecondsAfter) {
    Levels({5}, {}, {}, 1, 0.5f);
    Building* red = Add({0, 0, 0}, BuildingTeam::RED, 30);
    Building* blue = Add({0, 0, 30}, BuildingTeam::BLUE, 30);  // far from the path
    PlayLevel(5);
    HazardManager* h = Hazards();
    // Both ends of the range are 0, so the path runs along z = 0: over red and 30 units away from
    // blue.
    h->_tornadoAppearZMin = h->_tornadoAppearZMax = 0;
    Run(1.05f);
    ASSERT_EQ(struckAt.size(), 1u);
    // From x = -15 (or 15) at 2.5 units a second: within 4 of x = 0 from 4.4 s to 7.6 s after.
    Run(5.0f);
    EXPECT_TRUE(red->Frozen());
    // 5.05 + 4.1 = 9.15 s after the strike, while the thaw is due at 7.6 + 2 = 9.6 s.
    Run(2.6f + 1.9f - 0.4f);  // 7.6 s gone: just out of reach, still frozen for 2 s
    EXPECT_TRUE(red->Frozen());
    // Now 9.75 s after the strike, just past the thaw.
    Run(0.6f);
    EXPECT_FALSE(red->Frozen());
    EXPECT_FALSE(blue->Frozen());
    // It leaves the map 12 s after it came, nothing is frozen any more: the strike is over and the next
    // countdown (1 s) runs.
    Run(6);
    ASSERT_EQ(struckAt.size(), 2u);
    // 30 units at 2.5 a second take 12 s, and the 1 s countdown follows.
    EXPECT_NEAR(struckAt[1] - struckAt[0], 13.0, 0.1);
}

TEST_F(HazardTest, ProtectionSparesThePlayerFromTheTornadoAndItsDomesFollowCaptures) {
    Levels({5}, {}, {}, 1, 0.5f);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 30);
    // Two units off the path, within the tornado's reach of 4, so both buildings would freeze
    // without protection.
    Building* red = Add({0, 0, 2}, BuildingTeam::RED, 30);
    PlayLevel(5);
    HazardManager* h = Hazards();
    h->_tornadoAppearZMin = h->_tornadoAppearZMax = 0;
    ASSERT_TRUE(h->CanOfferProtection());
    int bought = 0;
    HazardManager::ProtectionBought.Add([&] { ++bought; });
    h->OnProtectionClicked();  // a rewarded video, which always succeeds here
    EXPECT_TRUE(h->IsProtected);
    EXPECT_EQ(bought, 1);
    EXPECT_FALSE(h->CanOfferProtection());
    // Six seconds after the strike the tornado has covered 15 units and stands at x = 0, level
    // with both buildings.
    Run(7.0f);
    EXPECT_TRUE(red->Frozen());
    EXPECT_FALSE(blue->Frozen());
    ASSERT_EQ(h->Shields.size(), 2u);
    // Gives false for a hidden dome and for a building with no dome, which is why the count of two
    // is asserted first.
    auto domeOf = [&](Building* b) {
        for (auto& [building, dome] : h->Shields)
            if (building.Get() == b) return dome->activeSelf();
        return false;
    };
    EXPECT_TRUE(domeOf(blue));
    EXPECT_FALSE(domeOf(red));
    red->Neutralize();
    // With no units left, a single arriving blue unit is enough to capture it.
    red->_score = 0;
    red->OnAvatarArrived(Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    ASSERT_EQ(red->team, BuildingTeam::BLUE);
    // The domes follow the owner in the frame update, so one step has to pass after the capture.
    Step();
    EXPECT_TRUE(domeOf(red));
}

TEST_F(HazardTest, NoStrikeOnceTheLevelIsDecided) {
    Levels({}, {}, {5}, 3, 1);
    Add({0, 0, 0}, BuildingTeam::BLUE, 30);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 30);
    FinishConditionFasterConfig faster;
    faster.IsEnabled = true;
    RemoteConfigLoader::Set(faster);
    PlayLevel(5);
    Run(1.0f);
    red->Neutralize();  // the last opponent gone: won
    ASSERT_TRUE(level()->GameFinished());
    // The warning would be due at 2 s and the strike at 3 s, both after the win at 1 s and well
    // within this run.
    Run(10);
    EXPECT_TRUE(struckAt.empty());
    EXPECT_TRUE(warnedAt.empty() || warnedAt[0] < 1.0);
}

}  // namespace
}  // namespace lf
