// The fast-forward button on screen: from which level it shows, its price, and a press by id.
#include "battle/BattleClock.h"
#include "economy/Wallet.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/ui/UiButton.h"
#include "powerups/PowerUpsFixture.h"
#include "services/tuning/FastForwardConfig.h"
#include "ui/FastForwardButtonUi.h"
#include "ui/GameUi.h"

namespace lf {
namespace {

// Plays a two-building battle with fast-forward switched on and checks the button through its id
// and through the dump of its screen. The config and the wallet are in place before the UI is
// installed. Each test sets the level number, starts play and steps once before it looks for the
// button.
class FastForwardButtonTest : public PowerUpsFixture {
protected:
    void SetUp() override {
        PowerUpsFixture::SetUp();
        Camera::SetScreenSize({1080, 1920});
        FastForwardConfig c;
        c.enabled = true;
        RemoteConfigLoader::Set(c);
        // 45 coins cover the price of 30 once and leave 15, so a second payment would show in the
        // balance.
        GameObject::Create("Wallet")->AddComponent<Wallet>()->ChangeCoinBalance(45);
        ui = GameUi::Install();
        Add({0, 0, 0}, BuildingTeam::BLUE, 30);
        Add({6, 0, 0}, BuildingTeam::RED, 30);
    }
    void TearDown() override {
        // The speed belongs to the static clock, so a test that ends at 5 would pass it on.
        BattleClock::Reset();
        PowerUpsFixture::TearDown();
    }
    // An empty Json means that the dump holds no such screen.
    Json Dump() const {
        for (const Json& s : ui->DumpScreens().Items())
            if (s["class"].AsString() == FastForwardButtonUi::kScreenClass) return s;
        return Json();
    }
    GameUi* ui = nullptr;
};

TEST_F(FastForwardButtonTest, HiddenBeforeTheMinimumLevel) {
    level()->LevelNumber = 4;
    PlayAtLevel(4);
    Step();
    EXPECT_EQ(UiButton::Find("fastforward"), nullptr);
}

TEST_F(FastForwardButtonTest, PressedByIdItPaysOnceAndRunsFast) {
    level()->LevelNumber = 5;
    PlayAtLevel(5);
    Step();
    UiButton* button = UiButton::Find("fastforward");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(Dump()["buttons"][0]["text"].AsString(), "30");  // the coin is a sprite, not text
    ASSERT_EQ(button->Press(), UiButton::PressResult::Clicked);
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 5);
    EXPECT_EQ(Wallet::Instance()->Coins(), 15);
    Step();
    EXPECT_EQ(Dump()["buttons"][0]["text"].AsString(), "");
    // The same button now switches back to normal speed.
    ASSERT_EQ(button->Press(), UiButton::PressResult::Clicked);
    EXPECT_TRUE(BattleClock::IsNormalSpeed());
}

}  // namespace
}  // namespace lf
