// The hazard warning banner: when it comes and goes, what it says, and the protection button.
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiLabel.h"
#include "powerups/HazardManager.h"
#include "powerups/PowerUpsFixture.h"
#include "services/tuning/EnvironmentHazardConfig.h"
#include "ui/GameUi.h"
#include "ui/HazardBannerUi.h"

namespace lf {
namespace {

// Follows the hazard banner along the clock of a level with a meteor shower, through its state and
// the texts in the screen dump. SetUp ends by starting play, so the times in a test add up from
// there: with 10 s between hazards and 4 s of warning, the banner is due at 6 s and the strike at
// 10 s.
class HazardBannerTest : public PowerUpsFixture {
protected:
    void SetUp() override {
        PowerUpsFixture::SetUp();
        Camera::SetScreenSize({1080, 1920});
        EnvironmentHazardConfig c;
        c.IsEnabled = true;
        c.MeteorLevels = {6};
        c.SecondsBetweenHazards = 10;
        c.UIWarningSeconds = 4;
        RemoteConfigLoader::Set(c);
        ui = GameUi::Install();
        banner = ui->GetOrCreate<HazardBannerUi>();
        Add({0, 0, 0}, BuildingTeam::BLUE, 30);
        Add({6, 0, 0}, BuildingTeam::RED, 30);
        level()->LevelNumber = 6;
        PlayAtLevel(6);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Json& s : ui->DumpScreens().Items())
            if (s["class"].AsString() == HazardBannerUi::kScreenClass)
                for (const Json& t : s["texts"].Items()) out.push_back(t.AsString());
        return out;
    }
    GameUi* ui = nullptr;
    HazardBannerUi* banner = nullptr;
};

TEST_F(HazardBannerTest, WarnsInTheLastSecondsAndGoesWithTheStrike) {
    using S = HazardBannerUi::VisibilityState;
    // At 5.8 s there are 4.2 s left, just outside the warning.
    Run(5.8f);
    EXPECT_EQ(banner->State(), S::HIDDEN);
    EXPECT_TRUE(Texts().empty());
    Run(0.4f);  // 4 s left
    EXPECT_EQ(banner->State(), S::SHOWING);
    Run(0.4f);
    EXPECT_EQ(banner->State(), S::VISIBLE);
    // At 6.6 s there are 3.4 s left and the text says 4, so a part of a second counts as a whole
    // one.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Meteor shower!", "4"}));
    // This reaches 10.1 s, early enough to catch the banner still on its way out.
    Run(3.5f);  // the strike begins at 10 s
    EXPECT_EQ(banner->State(), S::HIDING);
    Run(0.4f);
    EXPECT_EQ(banner->State(), S::HIDDEN);
}

TEST_F(HazardBannerTest, TheProtectionButtonComesTwoSecondsLaterAndGoesOncePaid) {
    Run(6.6f);
    UiButton* protect = UiButton::Find("hazard.protect");
    ASSERT_NE(protect, nullptr);  // shown, still growing in after its delay
    // The press comes at 9 s, a second before the strike.
    Run(2.4f);
    ASSERT_EQ(protect->Press(), UiButton::PressResult::Clicked);
    EXPECT_TRUE(GameObject::FindObjectOfType<HazardManager>()->IsProtected);
    // No frame runs after the press: the button is gone at once.
    EXPECT_EQ(UiButton::Find("hazard.protect"), nullptr);
}

}  // namespace
}  // namespace lf
