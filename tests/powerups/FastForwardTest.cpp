// Fast forward: when the button shows, paying for it once per level, the speed it sets and gives back,
// and when it invites a press.
#include "battle/BattleClock.h"
#include "economy/Wallet.h"
#include "platform/GameObject.h"
#include "powerups/FastForwardController.h"
#include "powerups/PowerUpsFixture.h"
#include "services/tuning/FastForwardConfig.h"

namespace lf {
namespace {

class FastForwardTest : public PowerUpsFixture {
protected:
    void SetUp() override {
        PowerUpsFixture::SetUp();
        FastForwardConfig c;
        c.enabled = true;
        RemoteConfigLoader::Set(c);
        wallet = GameObject::Create("Wallet")->AddComponent<Wallet>();
        Add({0, 0, 0}, BuildingTeam::BLUE, 30);
        Add({6, 0, 0}, BuildingTeam::RED, 30);
    }
    void TearDown() override {
        BattleClock::Reset();
        PowerUpsFixture::TearDown();
    }
    FastForwardController* Controller() const {
        return GameObject::FindObjectOfType<FastForwardController>();
    }
    void PlayLevel(int n) {
        level()->LevelNumber = n;
        PlayAtLevel(n);
    }
    Wallet* wallet = nullptr;
};

TEST_F(FastForwardTest, ShownFromTheMinimumLevelWithItsPrice) {
    struct Case {
        int level;
        int price;
        bool shown;
        const char* text;
    };
    const Case cases[] = {{4, 30, false, "30<sprite=0/>"}, {5, 30, true, "30<sprite=0/>"}, {9, 0, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        FastForwardConfig cfg;
        cfg.enabled = true;
        cfg.priceInCoins = c.price;
        RemoteConfigLoader::Set(cfg);
        Controller()->Init(c.level);
        EXPECT_EQ(Controller()->IsButtonShown(), c.shown);
        EXPECT_EQ(Controller()->PriceText(), c.text);
    }
    RemoteConfigLoader::Set(FastForwardConfig{});  // switched off: no button at all
    Controller()->Init(20);
    EXPECT_FALSE(Controller()->IsButtonShown());
}

TEST_F(FastForwardTest, BoughtOncePerLevelThenTogglesForFree) {
    PlayLevel(5);
    FastForwardController& ff = *Controller();
    int refused = 0;
    ff.Refused.Add([&] { ++refused; });
    wallet->ChangeCoinBalance(29);
    ff.OnFastForwardButtonPressed();
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(BattleClock::IsNormalSpeed());
    EXPECT_EQ(wallet->Coins(), 29);

    wallet->ChangeCoinBalance(1);
    ff.OnFastForwardButtonPressed();
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 5);
    EXPECT_EQ(wallet->Coins(), 0);
    EXPECT_TRUE(ff.IsPurchased());
    EXPECT_TRUE(ff.PriceText().empty());
    EXPECT_TRUE(level()->UsedFastForward());
    ASSERT_EQ(SentNames(), (std::vector<std::string>{"fast_forward_used"}));
    EXPECT_EQ(sent[0].properties.at("current_coins").ToJson().AsInt(), 30);

    ff.OnFastForwardButtonPressed();
    EXPECT_TRUE(BattleClock::IsNormalSpeed());
    ff.OnFastForwardButtonPressed();
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 5);
    EXPECT_EQ(wallet->Coins(), 0);
    EXPECT_EQ(SentNames().size(), 1u);
}

TEST_F(FastForwardTest, SpeedFiveMakesGrowthFiveTimesFaster) {
    FastForwardConfig cfg;
    cfg.enabled = true;
    cfg.priceInCoins = 0;
    RemoteConfigLoader::Set(cfg);
    PlayLevel(5);
    Building* blue = level()->buildings()[0].Get();
    level()->SetAllBuildingsCanUpdate(true);
    // What grows in ten seconds grows in two at speed 5.
    Run(10.0f);
    const float normal = blue->_score - 30;
    ASSERT_GE(normal, 5);
    blue->_score = 30;
    blue->scoreGrowth = 0;
    Controller()->OnFastForwardButtonPressed();
    Run(2.0f);
    EXPECT_NEAR(blue->_score - 30, normal, 1.0f);
}

TEST_F(FastForwardTest, TheSpeedComesBackAtTheEndAndWhenTheLevelIsLeft) {
    FastForwardConfig cfg;
    cfg.enabled = true;
    cfg.priceInCoins = 0;
    RemoteConfigLoader::Set(cfg);
    PlayLevel(5);
    Controller()->OnFastForwardButtonPressed();
    ASSERT_FLOAT_EQ(BattleClock::GameSpeed(), 5);
    level()->buildings()[0]->Neutralize();  // the player's only building: lost
    ASSERT_TRUE(level()->GameFinished());
    EXPECT_TRUE(BattleClock::IsNormalSpeed());
    EXPECT_FALSE(Controller()->IsButtonShown());

    // A new level, left through the back button while running fast.
    TearDown();
    SetUp();
    RemoteConfigLoader::Set(cfg);
    PlayLevel(5);
    Controller()->OnFastForwardButtonPressed();
    ASSERT_FLOAT_EQ(BattleClock::GameSpeed(), 5);
    GameObject::Destroy(&level()->gameObject());
    GameObject::Destroy(&Controller()->gameObject());
    Step(2);
    EXPECT_TRUE(BattleClock::IsNormalSpeed());
}

TEST_F(FastForwardTest, TheInvitationNeedsAClearLeadAndTheCoins) {
    struct Case {
        int playerBuildings, playerScore, enemyBuildings, enemyScore;
        bool winning;
    };
    const Case cases[] = {
        {10, 200, 6, 90, true},   // 1.5 x 6 = 9 < 10 and 2 x 90 = 180 < 200
        {9, 200, 6, 90, false},   // 9 is not more than 9
        {10, 180, 6, 90, false},  // 180 is not more than 180
        {1, 10, 0, 0, true},      // no opponent left standing
    };
    for (const Case& c : cases)
        EXPECT_EQ(FastForwardController::PlayerIsClearlyWinning(c.playerBuildings, c.playerScore,
                                                                c.enemyBuildings, c.enemyScore),
                  c.winning)
            << c.playerBuildings << " " << c.playerScore;

    // In a level: two of 30 against one of 30 is no lead; with the opponent down to 5 and the coins
    // there, it invites.
    Add({0, 0, 6}, BuildingTeam::BLUE, 30);
    PlayLevel(5);
    Run(1.2f);
    EXPECT_FALSE(Controller()->IsReady());
    level()->buildings()[1]->_score = 5;
    wallet->ChangeCoinBalance(30);
    Run(1.1f);
    EXPECT_TRUE(Controller()->IsReady());
    wallet->ChangeCoinBalance(-1);
    Run(1.1f);
    EXPECT_FALSE(Controller()->IsReady());
}

}  // namespace
}  // namespace lf

namespace lf {
namespace {

// A popup over a fast level holds the speed at 0 and gives back the speed it found; if the level ended
// under it (fast forward off, speed 1), closing it leaves speed 1 instead of bringing 5 back.
TEST(GameSpeedOverride, APopupRestoresOnlyWhatItSet) {
    BattleClock::SetSpeed(5);
    auto held = BattleClock::Override(0);
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 0);
    BattleClock::Restore(held);
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 5);

    held = BattleClock::Override(0);
    BattleClock::SetNormalSpeed();  // the level ended under the popup
    BattleClock::Restore(held);
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 1);
    BattleClock::Reset();
}

}  // namespace
}  // namespace lf
