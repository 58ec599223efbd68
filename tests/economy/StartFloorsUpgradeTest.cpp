// The start-floors upgrade: coins and videos in turn up to the top level, refusals that change nothing,
// saved levels a changed tuning no longer has, a price list shorter than the amounts, and the event.
#include "economy/StartFloorsUpgrade.h"

#include <gtest/gtest.h>

#include <vector>

#include "economy/Wallet.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "services/AnalyticsManager.h"
#include "services/PrefsKeys.h"
#include "services/tuning/IncrementalConfig.h"

namespace lf {
namespace {

namespace U = StartFloorsUpgrade;

// Each test starts with a reset engine, in-memory preferences, a new wallet and a tuning that is
// switched on. The upgrade keeps its level in the preferences, while the wallet and the tuning are
// passed in with each call, so a test can change the tuning under a level that is already saved.
// The first argument of Purchase says whether the video was watched to its end.
class StartFloorsUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Tamber::Reset();
        AnalyticsManager::Reset();
        PreferenceStore::OpenInMemory();
        // Created after Engine::Reset, which would otherwise act on it. The fixture only borrows
        // the pointer and never deletes it.
        wallet_ = GameObject::Create("Wallet")->AddComponent<Wallet>();
        // Only the switch is set here. The tests rely on the default lists: 16 levels, with level
        // n giving n floors.
        config_.enabled = true;
    }
    void TearDown() override {
        Engine::Reset();
        Tamber::Reset();
        PreferenceStore::OpenInMemory();
    }
    Wallet* wallet_ = nullptr;
    IncrementalConfig config_;
};

TEST_F(StartFloorsUpgradeTest, CoinsAndVideosInTurnUpToMax) {
    // Enough for the whole list: the eight coin levels cost 250 * (1 + 2 + 4 + ... + 128) = 63750,
    // so no purchase in the loop can fail for lack of coins.
    wallet_->ChangeCoinBalance(100000);
    int coins = 100000;
    EXPECT_EQ(U::SavedLevel(config_), 0);
    EXPECT_EQ(U::Amount(0, config_), 0) << "a fresh player starts with no extra floors";
    for (int level = 0; level < 16; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::optional<int> price = U::Price(level, config_);
        ASSERT_TRUE(price);
        // The default list: 250 coins, a video, 500 coins, a video, ... doubling.
        EXPECT_EQ(U::IsVideoPrice(*price), level % 2 == 1);
        if (level % 2 == 0) {
            // The price doubles at every second level: level 6 costs 250 << 3 = 2000 and level 14,
            // the last one paid in coins, 32000.
            EXPECT_EQ(*price, 250 << (level / 2));
        }
        // The unfinished video is tried only on video levels; on coin levels the check below just
        // confirms the starting level.
        if (U::IsVideoPrice(*price)) {
            EXPECT_EQ(U::Purchase(false, *wallet_, config_), U::PurchaseResult::NotCompleted);
        }
        EXPECT_EQ(U::SavedLevel(config_), level) << "an unfinished video changes nothing";
        EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::Bought);
        // A video level leaves the balance alone, so the expected total moves only on even levels.
        if (!U::IsVideoPrice(*price)) coins -= *price;
        EXPECT_EQ(wallet_->Coins(), coins);
        EXPECT_EQ(U::SavedLevel(config_), level + 1);
        EXPECT_EQ(PrefsKeys::IncrementalStartFloorsLevel.Get(), level + 1);
        EXPECT_EQ(U::StartFloorsAmount(config_), level + 1);
    }
    EXPECT_FALSE(U::Price(16, config_)) << "the top level has no price: the button says MAX";
    EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::AtTop);
    EXPECT_EQ(U::SavedLevel(config_), 16);
    EXPECT_EQ(wallet_->Coins(), coins);
}

TEST_F(StartFloorsUpgradeTest, ACoinPriceTheWalletCannotPayChangesNothing) {
    // One coin short of the first price of 250.
    wallet_->ChangeCoinBalance(249);
    std::vector<AnalyticsEvent> events;
    Tamber::OnAnalyticsEvent() += [&](const AnalyticsEvent& e) { events.push_back(e); };
    EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::CannotAfford);
    EXPECT_EQ(wallet_->Coins(), 249);
    EXPECT_EQ(U::SavedLevel(config_), 0);
    // The key must still be absent: a refusal may not even write a level of 0.
    EXPECT_FALSE(PrefsKeys::IncrementalStartFloorsLevel.Exists());
    EXPECT_TRUE(events.empty());
}

TEST_F(StartFloorsUpgradeTest, APurchaseSendsItsEvent) {
    PrefsKeys::CurrentLevel.Set(7);
    // 300 coins pay the first level and leave 50, which is the balance the second event must
    // report, as the video takes nothing.
    wallet_->ChangeCoinBalance(300);
    std::vector<AnalyticsEvent> events;
    Tamber::OnAnalyticsEvent() += [&](const AnalyticsEvent& e) { events.push_back(e); };
    ASSERT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::Bought);
    ASSERT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::Bought);  // the video level
    // The two events are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "incremental_pruchase");
    EXPECT_EQ(events[0].properties.at("level_number"), AnalyticsValue(7));
    EXPECT_EQ(events[0].properties.at("current_coins"), AnalyticsValue(300)) << "the coins before paying";
    EXPECT_EQ(events[0].properties.at("incremental_type"), AnalyticsValue("floors"));
    EXPECT_EQ(events[0].properties.at("price"), AnalyticsValue(250));
    EXPECT_EQ(events[1].properties.at("price"), AnalyticsValue(-1)) << "a video is sent as -1";
    EXPECT_EQ(events[1].properties.at("current_coins"), AnalyticsValue(50));
}

TEST_F(StartFloorsUpgradeTest, SavedLevelsAreBroughtIntoTheList) {
    struct Case {
        int saved;
        size_t listLength;
        int level;
        int amount;
    } cases[] = {
        {40, 16, 16, 16},  // more than the list: the top level
        {-3, 16, 0, 0},    // below zero: level 0
        {5, 3, 3, 3},      // the list was shortened by a remote change
        {2, 16, 2, 2},
    };
    for (const Case& c : cases) {
        // A copy for each case, because resize cuts the list for good and the next case needs all
        // 16 entries again.
        IncrementalConfig config = config_;
        config.startFloorsAmount.resize(c.listLength);
        // Written straight to the preferences, since purchases alone could not produce a level of
        // 40 or -3.
        PrefsKeys::IncrementalStartFloorsLevel.Set(c.saved);
        EXPECT_EQ(U::SavedLevel(config), c.level) << c.saved;
        EXPECT_EQ(U::StartFloorsAmount(config), c.amount) << c.saved;
    }
}

TEST_F(StartFloorsUpgradeTest, APriceListShorterThanTheAmountsEndsThePurchases) {
    // One coin price and one video, while the amounts keep their 16 entries. The shorter list
    // decides how many levels can be bought.
    config_.startFloorsCost = {250, -1};
    wallet_->ChangeCoinBalance(1000);
    EXPECT_EQ(U::PurchasableLevels(config_), 2);
    EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::Bought);
    EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::Bought);
    EXPECT_FALSE(U::Price(2, config_)) << "no price past the list: the top of what can be bought";
    EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::AtTop);
    EXPECT_EQ(U::StartFloorsAmount(config_), 2);
    // Levels owned before the price list shrank keep their floors.
    PrefsKeys::IncrementalStartFloorsLevel.Set(9);
    // Owned levels are limited by the amounts, not by the prices: level 9 is within the 16 amounts
    // although nothing past level 2 is for sale.
    EXPECT_EQ(U::StartFloorsAmount(config_), 9);
}

TEST_F(StartFloorsUpgradeTest, SwitchedOffItGivesNothingAndSellsNothing) {
    PrefsKeys::IncrementalStartFloorsLevel.Set(4);
    config_.enabled = false;
    wallet_->ChangeCoinBalance(1000);
    // The saved level 4 would give 4 floors; the switch overrides it without a purchase or a
    // change of level.
    EXPECT_EQ(U::StartFloorsAmount(config_), 0);
    EXPECT_EQ(U::Purchase(true, *wallet_, config_), U::PurchaseResult::Disabled);
    EXPECT_EQ(wallet_->Coins(), 1000);
    // 100 games is far above the 5 the button waits for, so only the switch can hide it.
    EXPECT_FALSE(U::IsButtonShown(config_, 100));
    config_.enabled = true;
    // Level n reads entry n - 1, because level 0 has no entry, so index 3 is the amount of the
    // saved level 4.
    config_.startFloorsAmount[3] = -5;  // a broken tuning never takes floors away
    EXPECT_EQ(U::StartFloorsAmount(config_), 0);
}

TEST_F(StartFloorsUpgradeTest, TheButtonWaitsForEnoughGames) {
    // 4 and 5 are the two sides of the default limit, which is itself included.
    const std::pair<int, bool> cases[] = {{0, false}, {4, false}, {5, true}, {50, true}};
    for (const auto& [games, shown] : cases) EXPECT_EQ(U::IsButtonShown(config_, games), shown) << games;
}

}  // namespace
}  // namespace lf
