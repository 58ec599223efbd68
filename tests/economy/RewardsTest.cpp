// The end-of-level reward rules: the base rewards' ranges, the streak bonus, the meter's multiplier along
// its track, the claim's coins, the number of flying coins, and the reward mini-game placements with the
// economy bridge's table and its conditions.
#include <gtest/gtest.h>

#include <set>

#include "economy/Rewards.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "services/Tuning.h"
#include "services/tuning/WinRewardDatas.h"

namespace lf {
namespace {

class RewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        PreferenceStore::OpenInMemory();
        Random::InitState(1);
    }
    void TearDown() override {
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        Engine::Reset();
    }
};

TEST_F(RewardsTest, BaseRewardsCoverTheirRangesBothEndsIncluded) {
    struct Case {
        int (*draw)();
        int lo, hi;
    };
    for (const Case c : {Case{&EndLevelRewards::GetWindReward, 25, 75},
                         Case{&EndLevelRewards::GetBattleModeReward, 75, 150}}) {
        std::set<int> seen;
        for (int i = 0; i < 20000; ++i) seen.insert(c.draw());
        EXPECT_EQ(*seen.begin(), c.lo);
        EXPECT_EQ(*seen.rbegin(), c.hi);
        EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo + 1);
    }
    // A tuned record replaces the defaults, and a level seeded the same pays the same.
    WinRewardDatas tuned;
    tuned.minimumCoinsEarned = tuned.maximumCoinsEarned = 7;
    RemoteConfigLoader::Set(tuned);
    EXPECT_EQ(EndLevelRewards::GetWindReward(), 7);
    RemoteConfigLoader::Reset();
    Random::InitState(12);
    const int a = EndLevelRewards::GetWindReward();
    Random::InitState(12);
    EXPECT_EQ(EndLevelRewards::GetWindReward(), a);
}

TEST_F(RewardsTest, StreakBonusTruncatesTheIntendedAmount) {
    struct Case {
        int base, percent, total;
    };
    for (const Case c : {Case{50, 100, 50}, Case{33, 110, 36}, Case{75, 150, 112}, Case{20, 115, 23},
                         Case{60, 115, 69}, Case{25, 125, 31}}) {
        SCOPED_TRACE(testing::Message() << c.base << " at " << c.percent << " %");
        // The multiplier as the streak gives it: whole percents divided by 100 in floats.
        EXPECT_EQ(EndLevelRewards::TotalWithStreak(c.base, static_cast<float>(c.percent) / 100.0f), c.total);
    }
}

TEST_F(RewardsTest, MeterMultiplierAlongTheTrack) {
    struct Case {
        float t, multiplier;
    };
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{0.1f, 2.6f}, Case{0.9f, 2.6f}, Case{0.25f, 3.5f},
                         Case{0.75f, 3.5f}, Case{0.4f, 4.4f}, Case{0.6f, 4.4f}, Case{0.41f, 5},
                         Case{0.45f, 5}, Case{0.5f, 5}, Case{0.59f, 5}, Case{-0.2f, 2}, Case{1.3f, 2}})
        EXPECT_NEAR(EndLevelRewards::MeterMultiplier(c.t), c.multiplier, 1e-5f) << c.t;
    // 33 coins at 3.5: the claim label ends in +115, the extra is 82.
    EXPECT_EQ(EndLevelRewards::CoinsFromMeter(3.5f, 33), 115);
    EXPECT_EQ(EndLevelRewards::CoinsFromMeter(EndLevelRewards::MeterMultiplier(0.25f), 33) - 33, 82);
}

TEST_F(RewardsTest, FlyingCoinsAreAThirdOfTheChangeAndBounded) {
    struct Case {
        int from, to;
        bool showLess;
        int coins;
    };
    for (const Case c :
         {Case{100, 103, true, 0}, Case{100, 103, false, 3}, Case{0, 30, true, 9}, Case{0, 100, true, 33},
          Case{0, 100000, true, EndLevelRewards::kMaxFlyingCoins}, Case{50, 20, false, 0}})
        EXPECT_EQ(EndLevelRewards::FlyingCoinCount(c.from, c.to, c.showLess), c.coins)
            << c.from << " to " << c.to;
}

TEST_F(RewardsTest, WonGamePlacementsByGameCount) {
    struct Case {
        int games;
        const char* placement;
    };
    for (const Case c :
         {Case{0, "GAME_WON_FIRST_ITERATION"}, Case{2, "GAME_WON_FIRST_ITERATION"}, Case{3, "GAME_WON"},
          Case{5, "GAME_WON_EVERY_5_GAMES"}, Case{10, "GAME_WON_EVERY_10_GAMES"},
          Case{15, "GAME_WON_EVERY_5_GAMES"}, Case{20, "GAME_WON_EVERY_10_GAMES"}, Case{21, "GAME_WON"}})
        EXPECT_EQ(EndLevelRewards::WonGamePlacement(c.games), c.placement) << c.games;
}

// The bridge's table: the first row of a placement whose game-count condition holds; a row asking for at
// most 3 games is passed over at 4 and the next row of the same placement is taken.
TEST_F(RewardsTest, EconomyBridgeTakesTheFirstRowWhoseConditionsHold) {
    RNGMinigamesRemoteConfig table;
    table.placement = {"GAME_WON", "GAME_WON", "DAILY_REWARD"};
    table.minigame = {"RNG_WHEEL", "OTHER", "RNG_WHEEL"};
    table.sessionCountRequirement = {0, 0, 2};
    table.gameCountRequirement = {-3, 0, 0};
    table.drawType = {1, 2, 3};
    RemoteConfigLoader::Set(table);
    PreferenceStore::SetInt(Tamber::kGamesPlayedKey, 3);
    auto found = EconomyBridge::GetMinigame("GAME_WON");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "RNG_WHEEL");
    EXPECT_EQ(found->drawType, 1);
    PreferenceStore::SetInt(Tamber::kGamesPlayedKey, 4);
    found = EconomyBridge::GetMinigame("GAME_WON");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "OTHER");
    EXPECT_FALSE(EconomyBridge::GetMinigame("DAILY_REWARD")) << "one app start, two needed";
    EXPECT_FALSE(EconomyBridge::GetMinigame("GAME_WON_EVERY_5_GAMES"));

    // Showing one that this build cannot open goes on at once, and says what was asked.
    std::vector<std::string> asked;
    const int listener = EconomyBridge::MinigameRequested.Add(
        [&](const std::string& p, const std::string& m) { asked.push_back(p + "/" + m); });
    int completed = 0;
    EconomyBridge::ShowMinigame("GAME_WON", [&] { ++completed; });
    EconomyBridge::ShowMinigame("GAME_WON_EVERY_10_GAMES", [&] { ++completed; });
    EconomyBridge::ShowMinigame("GAME_WON", {});
    EconomyBridge::MinigameRequested.Remove(listener);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"GAME_WON/OTHER", "GAME_WON_EVERY_10_GAMES/", "GAME_WON/OTHER"}));
}

TEST_F(RewardsTest, EconomyBridgeReadsOnlyRowsThatNameAMinigame) {
    RNGMinigamesRemoteConfig table;
    table.placement = {"A", "B"};
    table.minigame = {"RNG_WHEEL"};
    RemoteConfigLoader::Set(table);
    EXPECT_TRUE(EconomyBridge::GetMinigame("A"));
    EXPECT_FALSE(EconomyBridge::GetMinigame("B")) << "a row without its mini-game is not read";
}

}  // namespace
}  // namespace lf
