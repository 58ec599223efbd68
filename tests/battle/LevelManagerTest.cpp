// The level controller: victory and defeat, stars, events, totals and timers.
#include "battle/BattleFixture.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "services/AudioManager.h"
#include "services/tuning/FSDuringGameplayConfig.h"
#include "services/tuning/IncrementalConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "tutorial/FirstTimeTutorials.h"

namespace lf {
namespace {

using LevelManagerTest = BattleFixture;

// Brings b to 0 and lands one enemy unit on it: a capture.
void CaptureWith(Building* b, Avatar* unit) {
    // Setting the score alone changes no owner. The capture happens when the unit arrives, so its
    // team has to differ from the building's team at that moment.
    b->_score = 0;
    b->OnAvatarArrived(unit);
}

TEST_F(LevelManagerTest, VictoryNeedsEveryNonGoldenBuilding) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Building* neutral = Add({0, 0, 6}, BuildingTeam::NONE, 20);
    Begin();
    int completed = 0, failed = 0;
    // Wins and losses are counted separately, so a level that ends twice or with the wrong result
    // shows up in the numbers.
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test", [&](const LevelOutcome& o) {
        if (o.Won()) ++completed;
    });
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test", [&](const LevelOutcome& o) {
        if (!o.Won()) ++failed;
    });
    CaptureWith(red, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    EXPECT_EQ(red->team, BuildingTeam::BLUE);
    EXPECT_EQ(completed, 0);  // the neutral building is still to take
    EXPECT_FALSE(level()->GameFinished());
    CaptureWith(neutral, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, neutral));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(level()->GameFinished());
    // The end of the level has to stop every building, or scores would go on changing behind the
    // result.
    for (auto& b : level()->buildings()) EXPECT_FALSE(b->CanUpdate);
}

// The parameter is the value of the config switch, so the same level is judged once with each
// setting.
class FinishFasterTest : public BattleFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FinishFasterTest, WinsWithNeutralsLeftOnlyWhenSwitchedOn) {
    const bool faster = GetParam();
    FinishConditionFasterConfig c;
    c.IsEnabled = faster;
    // The config is in place before the level begins and before the capture that is judged by it.
    RemoteConfigLoader::Set(c);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    // This neutral building is left alone on purpose: it is the only thing that keeps the normal
    // rule from giving a win.
    Add({0, 0, 6}, BuildingTeam::NONE, 20);
    Begin();
    CaptureWith(red, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    EXPECT_EQ(level()->GameFinished(), faster);
    EXPECT_EQ(level()->CheckVictory(), faster);
}

// Bool() gives false and true, so the test body runs twice.
INSTANTIATE_TEST_SUITE_P(Switch, FinishFasterTest, ::testing::Bool());

TEST_F(LevelManagerTest, GoldenTowerDoesNotKeepTheLevelAlive) {
    // The last three arguments are score, maximum score and id. The tower is added without an
    // owner.
    Building* golden =
        sandbox->AddBuilding({-6, 0, 0}, BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    // Beginning the level hands the tower to the player. The defeat below means something only
    // because the player still holds it at that point.
    ASSERT_EQ(golden->team, BuildingTeam::BLUE);
    int failed = 0;
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test", [&](const LevelOutcome& o) {
        if (!o.Won()) ++failed;
    });
    // Takes the player's only normal building. The golden tower remains, and the level still has
    // to count as lost.
    CaptureWith(blue, Unit(BuildingTeam::RED, BuildingType::REGULAR, red, blue));
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(level()->CheckDefeat());
    EXPECT_EQ(level()->nbBuildingsLost(), 1);
}

TEST_F(LevelManagerTest, GoldenTowerDoesNotCountForVictory) {
    sandbox->AddBuilding({-6, 0, 0}, BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    int completed = 0;
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test", [&](const LevelOutcome& o) {
        if (o.Won()) ++completed;
    });
    // Red is the only normal building left to take, so this one capture has to end the level with
    // the tower standing.
    CaptureWith(red, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    EXPECT_EQ(completed, 1);
}

// A building knocked to neutral without a capture goes through the same judge as a capture: the
// player's last building gone is a defeat, an opponent's last one gone wins where neutrals may remain.
TEST_F(LevelManagerTest, NeutralizedBuildingsAreJudgedLikeCaptures) {
    struct Case {
        const char* name;
        bool faster;
        BuildingTeam knocked;
        // How often the level should end each way; 0 and 0 means that it goes on.
        int won, lost;
    };
    const Case cases[] = {
        {"player's last building", false, BuildingTeam::BLUE, 0, 1},
        {"opponent's last, neutrals must fall too", false, BuildingTeam::RED, 0, 0},
        {"opponent's last, neutrals may remain", true, BuildingTeam::RED, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is set up once per test, so each case rebuilds it by hand. The switch is
        // then set before the buildings are added and the level begins.
        TearDown();
        SetUp();
        FinishConditionFasterConfig faster;
        faster.IsEnabled = c.faster;
        RemoteConfigLoader::Set(faster);
        Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
        Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
        Begin();
        int won = 0, lost = 0;
        std::vector<BuildingTeam> relayed;
        // The event passes on the team that owned the building before, since the building itself
        // is neutral by then.
        level()->BuildingNeutralized.Add([&](Building*, BuildingTeam old) { relayed.push_back(old); });
        level()->LevelEnded.Add(LevelEndPhase::Observers, "test",
                                [&](const LevelOutcome& o) { ++(o.Won() ? won : lost); });
        (c.knocked == BuildingTeam::BLUE ? blue : red)->Neutralize();
        // Comparing the whole list also checks that the event came exactly once.
        EXPECT_EQ(relayed, std::vector<BuildingTeam>{c.knocked});
        EXPECT_EQ(won, c.won);
        EXPECT_EQ(lost, c.lost);
        // In the second case red has turned neutral and is still to be taken, so 0 + 0 > 0 is
        // false and the level goes on.
        EXPECT_EQ(level()->GameFinished(), c.won + c.lost > 0);
        EXPECT_EQ(level()->nbBuildingsLost(), 0);  // nobody captured it
    }
}

TEST_F(LevelManagerTest, CapturesAfterTheEndAreNotJudged) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    int completed = 0, failed = 0, captured = 0;
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test", [&](const LevelOutcome& o) {
        if (o.Won()) ++completed;
    });
    level()->LevelEnded.Add(LevelEndPhase::Observers, "test", [&](const LevelOutcome& o) {
        if (!o.Won()) ++failed;
    });
    level()->BuildingCaptured.Add([&](Building*, BuildingTeam, Building*) { ++captured; });
    CaptureWith(red, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    // Late enemy units still land and capture, but the level is over: no defeat follows the win.
    CaptureWith(blue, Unit(BuildingTeam::RED, BuildingType::REGULAR, red, blue));
    // Red has belonged to the player since the first capture, so a red unit can take it back.
    // After this the player has no building left.
    CaptureWith(red, Unit(BuildingTeam::RED, BuildingType::REGULAR, blue, red));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    // Capture events keep coming after the end; just the judging stops.
    EXPECT_EQ(captured, 3);
    // CheckDefeat looks at the buildings as they stand and says yes, while the failed counter
    // stays at 0. Asking for the state and ending the level are separate things.
    EXPECT_TRUE(level()->CheckDefeat());
}

// One line of the star table: play time in seconds, buildings lost, and the stars expected for
// them.
struct StarsCase {
    float time;
    int lost;
    int stars;
};

TEST(LevelStarsTest, StarsFromTimeAndLosses) {
    // The limits come from the config, so values set by an earlier test must not reach this table.
    RemoteConfigLoader::Reset();
    // The rows fit this rule: under 60 s gives three stars, under 180 s two, under 420 s one, and
    // fewer than two losses add one, up to three in all. So 100 s with one loss is 2 + 1 = 3, 419
    // s without loss is 1 + 1 = 2, and 50 s without loss stays at 3.
    const StarsCase cases[] = {{50, 0, 3},
                               {200, 2, 1},
                               {500, 2, 0},
                               {100, 1, 3},
                               {100, 2, 2},
                               {419, 0, 2},
                               {60, 5, 2},
                               // a time star needs strictly less than its limit
                               {420, 5, 0},
                               {180, 5, 1},
                               {59.99f, 5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelManager::CalculateStars(c.time, c.lost), c.stars)
            << c.time << "s, " << c.lost << " lost";
}

TEST_F(LevelManagerTest, StarsAreWorkedOutAtVictoryWhenEnabled) {
    ProgressionStarsConfig c;
    c.enabled = true;
    RemoteConfigLoader::Set(c);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    // With the buildings at rest, nothing but time changes until the capture, so the result
    // depends on the clock alone.
    level()->SetAllBuildingsCanUpdate(false);
    Run(2);
    EXPECT_NEAR(level()->totalTime(), 2, 0.15f);
    CaptureWith(red, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    // About two seconds and no loss give full stars.
    EXPECT_EQ(level()->LastStars(), 3);
}

TEST_F(LevelManagerTest, RegistryLookups) {
    // Ids are given by hand here, so the lookups below have known values to find and 99 is sure to
    // be missing.
    Building* a = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 65, 7);
    Building* b = sandbox->AddBuilding({6, 0, 0}, BuildingTeam::GREEN, BuildingType::REGULAR, 20, 65, 8);
    Building* c = sandbox->AddBuilding({0, 0, 6}, BuildingTeam::RED, BuildingType::REGULAR, 20, 65, 9);
    Begin();
    EXPECT_EQ(level()->GetBuildingByID(8), b);
    EXPECT_EQ(level()->GetBuildingByID(99), nullptr);
    EXPECT_EQ(level()->GetRandomEnemyTeam(), BuildingTeam::GREEN);  // the first enemy in registry order
    EXPECT_EQ(level()->GetRandomBuilding(BuildingTeam::RED), c);
    // The second argument is left out of the choice. c is the only red building, so nothing
    // remains.
    EXPECT_EQ(level()->GetRandomBuilding(BuildingTeam::RED, c), nullptr);
    // The pick is random, so one draw proves little. If it were drawn evenly from all three
    // buildings, a would be missed 20 times in a row only about 3 times in 10,000.
    for (int i = 0; i < 20; ++i) EXPECT_NE(level()->GetRandomBuilding(a), a);
    EXPECT_EQ(level()->GetAvatarCustomization(BuildingTeam::RED).head, "head_chicken");
}

TEST_F(LevelManagerTest, TeamTotalsEveryFrame) {
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Add({6, 0, 0}, BuildingTeam::BLUE, 10);
    Add({0, 0, 6}, BuildingTeam::RED, 30);
    Add({6, 0, 6}, BuildingTeam::NONE, 40);
    Begin();
    // The totals are worked out during a frame, so one has to pass before they can be read.
    Step(1);
    EXPECT_EQ(level()->scoreMapping[BuildingTeam::BLUE], 30);
    EXPECT_EQ(level()->scoreMapping[BuildingTeam::RED], 30);
    // 20 + 10 for blue and 30 for red; the 40 of the neutral building do not count.
    EXPECT_EQ(level()->allBuildingsScore, 60);
    // A percentage, 30 of 60 as 50, while the normalized score below gives the same share as 0.5.
    EXPECT_FLOAT_EQ(level()->GetPlayerDominationPercentage(), 50);
    EXPECT_FLOAT_EQ(level()->GetTeamNormalizedScore(BuildingTeam::RED), 0.5f);
}

TEST_F(LevelManagerTest, LinkEventsAndCounters) {
    Building* a = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* b = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    std::vector<std::pair<Building*, Building*>> linked, unlinked;
    level()->BuildingLinked.Add([&](Building* f, Building* t) { linked.push_back({f, t}); });
    level()->BuildingUnlinked.Add([&](Building* f, Building* t) { unlinked.push_back({f, t}); });
    ASSERT_TRUE(a->AttemptConnectTo(b));
    ASSERT_TRUE(b->AttemptConnectTo(a));
    // Drops the links going out from b. The link from a to b stays, so just one unlink event is
    // expected.
    b->DisconnectAll();
    ASSERT_EQ(linked.size(), 2u);
    // The pair is source first, target second, and b made the second link.
    EXPECT_EQ(linked[1], std::make_pair(b, a));
    ASSERT_EQ(unlinked.size(), 1u);
    EXPECT_EQ(unlinked[0], std::make_pair(b, a));
    // Counts links made during the level, not those standing now: it stays at 2 although one has
    // been cut.
    EXPECT_EQ(level()->ConnectionsCount(), 2);
    EXPECT_EQ(level()->CutsCount(), 1);
}

TEST_F(LevelManagerTest, PlayStartInitialisesBuildings) {
    Building* a = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    // Freeze and boost are put on between the beginning of the level and the start of play, to
    // show that the start clears what it finds.
    a->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    a->SetPowerUp(true);
    // Called directly with false, which is a start without the power-up, so the multiplier has to
    // be back at 1.
    level()->OnPlayPressed(false);
    EXPECT_TRUE(a->CanUpdate);
    EXPECT_FALSE(a->Frozen());
    EXPECT_FLOAT_EQ(a->powerUpMultiplier, 1);
    EXPECT_TRUE(level()->IsPlayStarted());
}

TEST_F(LevelManagerTest, FirstTimeTutorialRunsOnceThenPlayStarts) {
    FirstTimeTutorials::Install();
    // The stored mark for this step is cleared, so the tutorial is due; with the mark set it would
    // count as seen.
    PrefsKeys::Seen(TutorialStep::ATTACK).Set(0);
    Add({0, 0, 0}, BuildingTeam::BLUE, 20, BuildingType::ATTACK);
    Add({6, 0, 0}, BuildingTeam::RED, 20, BuildingType::ATTACK);
    Begin();
    // The tutorial waits here from the beginning of the level, before play is pressed. If it were
    // missing, the checks after the press would prove nothing about it.
    ASSERT_TRUE(static_cast<bool>(level()->contextualAction));
    level()->OnPlayPressed(true);
    // The popup closes at once in this build, and its callback starts play with the remembered choice.
    EXPECT_FALSE(static_cast<bool>(level()->contextualAction));
    EXPECT_TRUE(level()->IsPlayStarted());
    // The true passed to OnPlayPressed has to survive the detour through the tutorial.
    EXPECT_TRUE(level()->powerUpPlayerBuildings);
    // The mark is written back, and this is what keeps the tutorial from coming a second time.
    EXPECT_EQ(PrefsKeys::Seen(TutorialStep::ATTACK).Get(), 1);
}

TEST_F(LevelManagerTest, CapturedByPlayerLosesPowerUpFreeze) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    // A second opponent building keeps the level from being won when red is captured, so the thaw
    // is seen during play.
    Add({0, 0, 6}, BuildingTeam::RED, 20);
    Begin();
    level()->FreezeOpponentBuildings();
    EXPECT_TRUE(red->Frozen());
    EXPECT_FLOAT_EQ(blue->_score, 65);  // the player's buildings are topped up
    EXPECT_TRUE(level()->UsedFreeze());
    CaptureWith(red, Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red));
    // Without this the player would receive a building that cannot act, through a freeze meant for
    // the opponent.
    EXPECT_FALSE(red->Frozen());
}

// Taking back a refused freeze offer thaws what the offer froze and nothing else: a building the freeze
// power-up (same origin) or an ice tornado froze before stays frozen.
TEST_F(LevelManagerTest, UnfreezeTakesBackOnlyTheOffersFreeze) {
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
    Building* byPowerUp = Add({0, 0, 6}, BuildingTeam::RED, 20);
    Building* byTornado = Add({6, 0, 6}, BuildingTeam::NONE, 20);
    Begin();
    // Both freezes are set before the offer, so the offer meets one building with its own origin
    // already on it and one with another origin.
    byPowerUp->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    byTornado->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    level()->FreezeOpponentBuildings();
    EXPECT_TRUE(red->Frozen());
    // Neutral buildings are frozen by the offer too, and a building can carry several origins at
    // the same time.
    EXPECT_TRUE(byTornado->_freezeOrigins.count(Building::FreezeOrigin::POWER_UP));
    level()->UnfreezeBuildings();
    EXPECT_FALSE(red->Frozen());
    EXPECT_TRUE(byPowerUp->Frozen()) << "the freeze power-up's freeze is not the offer's to take back";
    EXPECT_TRUE(byTornado->Frozen());
    // Of the two origins on this building only the offer's is gone. The tornado's is left, and a
    // building stays frozen as long as one origin remains.
    EXPECT_FALSE(byTornado->_freezeOrigins.count(Building::FreezeOrigin::POWER_UP));
}

// The freeze offer's conditions, one changed at a time from a case where it is due: 30 s of play, the
// player at 20 % of all units, a video, campaign mode.
TEST_F(LevelManagerTest, FreezeOfferConditions) {
    struct Case {
        const char* what;
        EGameMode mode;
        float seconds;
        int blueScore;  // against 40 for red: 10 is 20 %, 14 is 25.9 %
        bool shownBefore;
        Tamber::VideoAnswer video;
        bool dailyAllowed;
        bool due;
    };
    using V = Tamber::VideoAnswer;
    // The battle row also allows the daily challenge offer, which shows that this setting opens
    // the offer for the daily challenge alone.
    const Case cases[] = {
        {"due", EGameMode::CAMPAIGN, 31, 10, false, V::Completed, false, true},
        {"before 30 s", EGameMode::CAMPAIGN, 28, 10, false, V::Completed, false, false},
        {"over a quarter", EGameMode::CAMPAIGN, 31, 14, false, V::Completed, false, false},
        {"at most once", EGameMode::CAMPAIGN, 31, 10, true, V::Completed, false, false},
        {"no video", EGameMode::CAMPAIGN, 31, 10, false, V::Unavailable, false, false},
        {"a failing video is still there", EGameMode::CAMPAIGN, 31, 10, false, V::Failed, false, true},
        {"battle mode", EGameMode::BATTLE, 31, 10, false, V::Completed, true, false},
        {"daily challenge", EGameMode::DAILY_CHALLENGE, 31, 10, false, V::Completed, false, false},
        {"daily challenge allowed", EGameMode::DAILY_CHALLENGE, 31, 10, false, V::Completed, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Tamber::Reset();
        // Every case starts its simulated clock from the same moment, so the cases do not
        // influence each other through time.
        Clock::SetSimulated(DateTime{});
        RemoteConfigSettings settings;
        settings.dailyChallengeAllowFreezeRv = c.dailyAllowed;
        RemoteConfigLoader::Set(settings);
        Tamber::SetRewardedVideoAnswer(c.video);
        // With red at 40, a score of 10 is 10 / 50 = 20 % and 14 is 14 / 54 = 25.9 %, just over
        // the quarter.
        Add({0, 0, 0}, BuildingTeam::BLUE, c.blueScore);
        Add({6, 0, 0}, BuildingTeam::RED, 40);
        level()->context.mode = c.mode;
        Play();
        // The buildings are held still, or growing scores would change the player's share during
        // the 30 s and the table would no longer fit.
        level()->SetAllBuildingsCanUpdate(false);
        // Stands for an offer made earlier in the same level.
        level()->showedFreeze = c.shownBefore;
        Run(c.seconds);
        EXPECT_EQ(level()->ShouldOfferFreeze(), c.due);
    }
    // The video answer and the clock are shared by all tests, so both are put back at the end.
    Tamber::Reset();
    Clock::SetReal();
}

// The start power-up: the player's buildings grow twice as fast a second into play and the video comes
// 1.5 s later; one not watched to the end takes the boost back (also from buildings captured later).
TEST_F(LevelManagerTest, StartPowerUpIsTakenBackWhenItsVideoFails) {
    // Both answers go through the same timeline, so the only difference is what is left of the
    // boost after the video.
    for (Tamber::VideoAnswer answer : {Tamber::VideoAnswer::Completed, Tamber::VideoAnswer::Failed}) {
        const bool watched = answer == Tamber::VideoAnswer::Completed;
        SCOPED_TRACE(watched ? "watched" : "failed");
        TearDown();
        SetUp();
        Tamber::Reset();
        Tamber::SetRewardedVideoAnswer(answer);
        // The last check asks whether the music is still held silent, so the scene needs an audio
        // manager.
        auto* audio = GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
        Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
        Begin();
        level()->OnPlayPressed(true);
        Run(0.9f);
        EXPECT_FLOAT_EQ(blue->powerUpMultiplier, 1) << "not before a second";
        // 1.1 s of play in total: the boost is on, and only for the player's buildings.
        Run(0.2f);
        EXPECT_GT(blue->powerUpMultiplier, 1);
        EXPECT_FLOAT_EQ(red->powerUpMultiplier, 1);
        // 2.6 s of play in total, just past the 1 + 1.5 s at which the video comes, so its answer
        // has been handled by now.
        Run(1.5f);
        // This flag covers buildings captured later, the multiplier below those already held. A
        // failed video has to take back both.
        EXPECT_EQ(level()->powerUpPlayerBuildings, watched);
        EXPECT_EQ(blue->powerUpMultiplier > 1, watched);
        EXPECT_FALSE(audio->IsMusicHeldSilent()) << "the music came back after the video";
    }
    Tamber::Reset();
}

// The start floors: one floor at a time on every player building, as many as the upgrade gives; none while
// no upgrade controller gives an amount.
TEST_F(LevelManagerTest, StartFloorsGrowThePlayersBuildingsOneFloorAtATime) {
    // -1 means that no amount was given, 0 is an upgrade without floors, and 3 is one with floors.
    // The first two must both add nothing.
    for (int amount : {-1, 0, 3}) {
        SCOPED_TRACE(amount);
        TearDown();
        SetUp();
        IncrementalConfig inc;
        inc.enabled = true;
        RemoteConfigLoader::Set(inc);
        Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
        Building* red = Add({6, 0, 0}, BuildingTeam::RED, 20);
        // The amount is part of the level's context and is set before the level begins.
        level()->context.startFloors = amount;
        Begin();
        level()->OnPlayPressed(false);
        // Stops normal growth, so any change of the score comes from the start floors.
        level()->SetAllBuildingsCanUpdate(false);
        const int before = blue->Score();
        // Just past the first second, early enough to catch one floor alone and not all three at
        // once.
        Run(1.05f);
        EXPECT_EQ(blue->Score() - before, amount > 0 ? 1 : 0) << "the first floor a second in";
        Run(1);
        // All floors are in after 2.05 s. max turns the -1 into 0 floors.
        EXPECT_EQ(blue->Score() - before, std::max(amount, 0));
        // The opponent's building keeps its 20, as the floors belong to the player's side.
        EXPECT_EQ(red->Score(), 20);
    }
}

// The in-level interstitial rules (no interstitial is ever available on this edition: the test makes one
// available to see when the rules would show it).
TEST_F(LevelManagerTest, CaptureInterstitialTimingRules) {
    Tamber::Reset();
    // The rules depend on time passed, so the test runs on a simulated clock.
    Clock::SetSimulated(DateTime{});
    Tamber::SetInterstitialAvailable(true);
    RemoteConfigSettings settings;
    settings.coinsOnLevels = false;
    RemoteConfigLoader::Set(settings);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 30);
    Add({6, 0, 0}, BuildingTeam::RED, 30);
    Building* neutral = Add({0, 0, 6}, BuildingTeam::NONE, 5);
    Play();
    level()->SetAllBuildingsCanUpdate(false);
    // Reports a capture without sending a unit, turning the third building from neutral to the
    // player's and back. Blue and red keep their owners, so the level does not end however often
    // this is called.
    auto capture = [&] {
        // The old team has to be read before SetTeam changes it, because the level is told about
        // it.
        const BuildingTeam old = neutral->team;
        neutral->SetTeam(old == BuildingTeam::BLUE ? BuildingTeam::NONE : BuildingTeam::BLUE);
        level()->OnBuildingCaptured(neutral, old, blue);
    };
    Run(74);
    capture();
    EXPECT_EQ(level()->GameplayInterstitialsShown(), 0) << "not within 75 s of play start";
    // 76 s in total, so the waiting time is over and only the freeze offer stands in the way.
    Run(2);
    level()->freezeOfferShowing = true;
    capture();
    EXPECT_EQ(level()->GameplayInterstitialsShown(), 0) << "not while the freeze offer shows";
    level()->freezeOfferShowing = false;
    // No time has passed since the refused try, which shows that a refusal does not start the wait
    // again.
    capture();
    EXPECT_EQ(level()->GameplayInterstitialsShown(), 1);
    EXPECT_FALSE(level()->willShowCaptureInterstitial) << "it closed at once and cleared the flag";
    // 60 s after the last one, still too early although play has been running for far more than 75
    // s.
    Run(60);
    capture();
    EXPECT_EQ(level()->GameplayInterstitialsShown(), 1) << "75 s since the last one";
    Run(16);
    // The player's share outside 10 % .. 90 %: none.
    SetScore(blue, 500);
    // The share is taken from the totals of the last frame, so a frame has to follow the new
    // score. 500 against red's 30 is about 94 %.
    Step();
    capture();
    EXPECT_EQ(level()->GameplayInterstitialsShown(), 1) << "the player holds over 90 %";
    SetScore(blue, 30);
    // With blue back at 30 the share is near one half again, and 76 s have passed since the last
    // interstitial.
    Step();
    capture();
    EXPECT_EQ(level()->GameplayInterstitialsShown(), 2);
    Tamber::Reset();
    Clock::SetReal();
}

TEST_F(LevelManagerTest, TimedInterstitialRules) {
    Tamber::Reset();
    Tamber::SetInterstitialAvailable(true);
    FSDuringGameplayConfig fs;
    fs.IsEnabled = true;
    fs.SecondsBetweenAds = 60;
    fs.DontShowAdBeforeLevel = 5;
    RemoteConfigLoader::Set(fs);
    // One level below the limit and one exactly on it: at 4 nothing may show, at 5 the ads begin.
    for (int progress : {4, 5}) {
        SCOPED_TRACE(progress);
        TearDown();
        SetUp();
        // Availability and config are set again after each rebuild, so a case does not depend on
        // what TearDown and SetUp leave behind.
        Tamber::SetInterstitialAvailable(true);
        RemoteConfigLoader::Set(fs);
        Add({0, 0, 0}, BuildingTeam::BLUE, 30);
        Add({6, 0, 0}, BuildingTeam::RED, 30);
        level()->context.levelProgress = progress;
        Play();
        level()->SetAllBuildingsCanUpdate(false);
        // One second short of the 60 s interval.
        Run(59);
        EXPECT_EQ(level()->GameplayInterstitialsShown(), 0);
        Run(2);
        EXPECT_EQ(level()->GameplayInterstitialsShown(), progress >= 5 ? 1 : 0);
        // 122 s in total. The second wait of 60 s has passed after the first ad, so one more is
        // due and not several.
        Run(61);
        EXPECT_EQ(level()->GameplayInterstitialsShown(), progress >= 5 ? 2 : 0);
    }
    Tamber::Reset();
}

TEST_F(LevelManagerTest, InactivityTimerCountsAfterItsDelay) {
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Play();
    level()->StartInactivityTimer();
    Run(2);
    // Two seconds are still inside the delay, so nothing has been counted yet.
    EXPECT_FLOAT_EQ(level()->currentInactivityTime(), 0);
    Run(2);
    // Four seconds after the start the timer shows 1, so the first three were the delay and do not
    // count.
    EXPECT_NEAR(level()->currentInactivityTime(), 1, 0.05f);
    level()->StopInactivityTimer();
    // Stopping moves the current time into the total and sets the current one back to zero, so
    // several quiet spells can add up.
    EXPECT_NEAR(level()->totalInactivityTime(), 1, 0.05f);
    EXPECT_FLOAT_EQ(level()->currentInactivityTime(), 0);
}

}  // namespace
}  // namespace lf
