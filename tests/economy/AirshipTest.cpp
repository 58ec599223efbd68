// Reward airships: when one comes, which are free, what the draw gives, and collecting the rewards.
#include "economy/AirshipController.h"
#include "economy/Wallet.h"
#include "platform/GameObject.h"
#include "powerups/PowerUpsFixture.h"
#include "services/PrefsKeys.h"
#include "services/tuning/AirshipConfig.h"

namespace lf {
namespace {

class AirshipTest : public PowerUpsFixture {
protected:
    void SetUp() override {
        PowerUpsFixture::SetUp();
        AirshipController::ResetListeners();
        spawned = collected = left = 0;
        rewards.clear();
        AirshipConfig c;
        c.enabled = true;
        RemoteConfigLoader::Set(c);
        AirshipController::Install();
        wallet = GameObject::Create("Wallet")->AddComponent<Wallet>();
        AirshipController::AirshipSpawned.Add([this](int) { ++spawned; });
        AirshipController::AirshipCollected.Add([this](AirshipReward r, int) {
            ++collected;
            rewards.push_back(r);
        });
        AirshipController::AirshipLeft.Add([this] { ++left; });
        blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
        red = Add({6, 0, 0}, BuildingTeam::RED, 30);
    }
    void TearDown() override {
        AirshipController::ResetListeners();
        PowerUpsFixture::TearDown();
    }
    AirshipController* Airships() const { return GameObject::FindObjectOfType<AirshipController>(); }
    // Idle for this many seconds as the level counts it.
    void Idle(float seconds) { level()->_currentInactivityTime = seconds; }
    void OnlyReward(AirshipReward r) {
        AirshipConfig c;
        c.enabled = true;
        c.rewardWeight_coins = r == AirshipReward::COINS ? 1.0f : 0.0f;
        c.rewardWeight_growth = r == AirshipReward::GROWTH ? 1.0f : 0.0f;
        c.rewardWeight_freeze = c.rewardWeight_meteor = 0;
        c.rewardWeight_shield = r == AirshipReward::SHIELD ? 1.0f : 0.0f;
        RemoteConfigLoader::Set(c);
    }

    Wallet* wallet = nullptr;
    Building* blue = nullptr;
    Building* red = nullptr;
    int spawned = 0, collected = 0, left = 0;
    std::vector<AirshipReward> rewards;
};

TEST_F(AirshipTest, FreeAirshipsThenOneInEveryFew) {
    PlayAtLevel(5);
    AirshipController& a = *Airships();
    // Defaults: five free, then one in three costs an interstitial.
    const bool freeByCount[] = {true, true, true, true, true, false, true, true, false, true, true, false};
    for (int n = 0; n < 12; ++n) {
        PrefsKeys::NbAirshipsCollected.Set(n);
        a.ForgetCount();
        EXPECT_EQ(a.IsNextAirShipFree(), freeByCount[n]) << n;
    }
    // A tuning of 0 between paid ones is taken as 1: every airship after the free ones costs one.
    AirshipConfig c;
    c.enabled = true;
    c.numberOfAirshipsBetweenFS = 0;
    RemoteConfigLoader::Set(c);
    for (int n : {5, 6, 7}) {
        PrefsKeys::NbAirshipsCollected.Set(n);
        a.ForgetCount();
        EXPECT_FALSE(a.IsNextAirShipFree()) << n;
    }
}

TEST_F(AirshipTest, RewardDrawFollowsTheWeightsInOrder) {
    struct Case {
        float draw;
        AirshipReward reward;
    };
    // Defaults: coins 0.4, growth 0.2, freeze 0.2, meteor 0.1, shield 0.1.
    const Case cases[] = {{0.0f, AirshipReward::COINS},   {0.39f, AirshipReward::COINS},
                          {0.41f, AirshipReward::GROWTH}, {0.61f, AirshipReward::FREEZE},
                          {0.85f, AirshipReward::METEOR}, {0.95f, AirshipReward::SHIELD},
                          {1.0f, AirshipReward::SHIELD}};
    for (const Case& c : cases) EXPECT_EQ(RewardForDraw(c.draw), c.reward) << c.draw;
    OnlyReward(AirshipReward::SHIELD);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetRandomReward(), AirshipReward::SHIELD);
}

TEST_F(AirshipTest, ComesOnlyOnceTheIdleTimeIsExceeded) {
    PlayAtLevel(5);
    Idle(2.0f);  // exactly the threshold: not enough
    Run(3.0f);
    EXPECT_EQ(spawned, 0);
    Idle(2.1f);
    Run(1.1f);
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(Airships()->State(), AirshipController::AirshipStateEnum::ONBOARD);
}

TEST_F(AirshipTest, SwitchedOffMeansNoAirship) {
    RemoteConfigLoader::Set(AirshipConfig{});
    PlayAtLevel(5);
    Idle(60);
    Run(5);
    EXPECT_EQ(spawned, 0);
    EXPECT_EQ(Airships(), nullptr);
}

TEST_F(AirshipTest, CoinsArePaidOnceAndTheNextAirshipWaitsTenSeconds) {
    OnlyReward(AirshipReward::COINS);
    PlayAtLevel(5);
    Idle(5);
    Run(1.1f);
    ASSERT_EQ(spawned, 1);
    Airships()->OnAirshipTapped();
    Airships()->OnAirshipTapped();  // a second touch does not collect it twice
    Run(3.0f);
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(wallet->Coins(), 50);
    EXPECT_EQ(PrefsKeys::NbAirshipsCollected.Get(), 1);
    // Still idle, well past the new threshold: nothing for 10 s of real time after the collection.
    Idle(30);
    Run(6.0f);
    EXPECT_EQ(spawned, 1);
    Run(2.5f);
    EXPECT_EQ(spawned, 2);
    EXPECT_EQ(wallet->Coins(), 50);
}

TEST_F(AirshipTest, APaidAirshipWithoutAnAdvertisementFliesOn) {
    PrefsKeys::NbAirshipsCollected.Set(5);  // the sixth costs an interstitial; none is ever available
    PlayAtLevel(5);
    Idle(5);
    Run(1.1f);
    ASSERT_EQ(spawned, 1);
    Airships()->OnAirshipTapped();
    Run(20.0f);  // it reaches the end of its path
    EXPECT_EQ(collected, 0);
    EXPECT_GE(left, 1);
    EXPECT_EQ(PrefsKeys::NbAirshipsCollected.Get(), 5);
}

TEST_F(AirshipTest, APowerRewardPlaysOnEveryBuildingItMayTakeAndCostsNoCharge) {
    OnlyReward(AirshipReward::GROWTH);
    Building* blue2 = Add({0, 0, 6}, BuildingTeam::BLUE, 40);
    PlayAtLevel(5);
    Idle(5);
    Run(1.1f);
    ASSERT_EQ(spawned, 1);
    Airships()->OnAirshipTapped();
    Run(3.0f);
    ASSERT_EQ(rewards, std::vector<AirshipReward>{AirshipReward::GROWTH});
    EXPECT_EQ(blue->Score(), 30);  // the reward's own strength, 10
    EXPECT_EQ(blue2->Score(), 50);
    EXPECT_EQ(red->Score(), 30);  // growth is for the player's buildings
    EXPECT_EQ(Data(PowerUpType::GROW).NumberUse(), 0);
}

}  // namespace
}  // namespace lf
