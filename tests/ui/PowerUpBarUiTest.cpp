// The power bar of a level: when it shows and takes touches, what its buttons show, and a tap by id.
#include "platform/Camera.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "powerups/PowerUpsFixture.h"
#include "ui/GameUi.h"
#include "ui/PowerUpBarUi.h"

namespace lf {
namespace {

// Drives a real level through the power bar. The fixture installs the UI, gets the bar and places
// one blue and one red building before a test calls PlayAtLevel. Tests then advance time with Run
// and read the bar's alpha, its interactivity and the parts of its buttons.
class PowerUpBarTest : public PowerUpsFixture {
protected:
    void SetUp() override {
        PowerUpsFixture::SetUp();
        Camera::SetScreenSize({1080, 1920});
        ui = GameUi::Install();
        bar = ui->GetOrCreate<PowerUpBarUi>();
        Add({0, 0, 0}, BuildingTeam::BLUE, 20);
        red = Add({6, 0, 0}, BuildingTeam::RED, 30);
    }
    PowerButton* Button(const char* id) const { return bar->GetButton(id); }
    // A missing part counts as hidden. Only the part's own active flag is read, so a hidden parent
    // does not change the answer.
    static bool Shown(const Ref<UiImage>& part) { return part && part->gameObject().activeSelf(); }
    // Gives an empty string for a missing or inactive label, so a comparison with real text also
    // proves that the label is on.
    static std::string Text(const Ref<UiLabel>& label) {
        return label && label->gameObject().activeSelf() ? std::string(label->visibleText()) : std::string();
    }

    GameUi* ui = nullptr;
    PowerUpBarUi* bar = nullptr;
    Building* red = nullptr;
};

TEST_F(PowerUpBarTest, FadesInASecondAfterPlayAndOnlyThenTakesTouches) {
    PlayAtLevel(2);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isShown());
    EXPECT_FLOAT_EQ(bar->BarAlpha(), 0);
    // Still inside the one-second wait; with the 0.8 s below the total is 1.7 s, past the 1.5 s at
    // which the fade is done.
    Run(0.9f);
    EXPECT_FLOAT_EQ(bar->BarAlpha(), 0);
    UiButton* meteor = UiButton::Find("power.METEOR");
    ASSERT_NE(meteor, nullptr);
    UiEventSystem::Get().EnsureLayout(true);
    EXPECT_FALSE(meteor->IsInteractable());
    Run(0.8f);  // one second of wait, then the half-second curve
    EXPECT_FLOAT_EQ(bar->BarAlpha(), 1);
    EXPECT_TRUE(bar->IsBarInteractive());
    UiEventSystem::Get().EnsureLayout(true);
    EXPECT_TRUE(meteor->IsInteractable());
}

TEST_F(PowerUpBarTest, ACurveThatNeverReachesOneStillEndsTheFade) {
    // Set before play starts. Alpha tops out at 0.97, so a fade that waited for 1 would never make
    // the bar interactive.
    bar->_FadingCurve = ValueCurve::Linear(0, 0, 0.5f, 0.97f);
    PlayAtLevel(1);
    Run(2.0f);
    EXPECT_TRUE(bar->IsBarInteractive());
}

TEST_F(PowerUpBarTest, StaysTransparentWithNothingUnlockedOrPowerUpsOff) {
    PlayAtLevel(0);  // the meteor comes at level 1
    // Longer than the 1.5 s of wait and fade, so a zero alpha here means that no fade began.
    Run(2.0f);
    EXPECT_FLOAT_EQ(bar->BarAlpha(), 0);
    EXPECT_FALSE(bar->IsBarInteractive());
}

TEST_F(PowerUpBarTest, ButtonsShowLocksTimersAndTheVideoMark) {
    PlayAtLevel(2);
    Run(2.0f);
    PowerButton* meteor = Button("Meteor");
    PowerButton* shield = Button("Shield");
    ASSERT_TRUE(meteor && shield);
    EXPECT_FALSE(Shown(meteor->_LockBg));
    EXPECT_TRUE(Shown(shield->_LockBg));
    EXPECT_EQ(Text(shield->_LockIconText), "4");
    EXPECT_FALSE(Shown(meteor->_TimerIcon));

    ASSERT_EQ(meteor->_Button->Press(), UiButton::PressResult::Clicked);
    EXPECT_EQ(Data(PowerUpType::METEOR).NumberUse(), 1);
    ShiftClock(1);
    Run(0.2f);  // the next reading of the cooldown
    EXPECT_TRUE(Shown(meteor->_TimerIcon));
    // One second off five minutes: 300 - 1 = 299 s, which is 4 * 60 + 59.
    EXPECT_EQ(Text(meteor->_TimerText), "04:59");
    EXPECT_TRUE(Shown(meteor->_AdIcon));
    // A tap while it recharges watches the video: ready again, and the timer goes.
    ASSERT_EQ(meteor->_Button->Press(), UiButton::PressResult::Clicked);
    Run(0.2f);
    EXPECT_FALSE(Shown(meteor->_TimerIcon));
    // The count stays at 1 because the tap that watched the video is not a use of the power.
    EXPECT_EQ(Data(PowerUpType::METEOR).NumberUse(), 1);
}

TEST_F(PowerUpBarTest, HiddenWhenTheLevelEnds) {
    FinishConditionFasterConfig faster;
    faster.IsEnabled = true;
    RemoteConfigLoader::Set(faster);
    PlayAtLevel(1);
    Run(2.0f);
    // Without this check, the zero alpha at the end could come from a bar that never appeared.
    ASSERT_TRUE(bar->IsBarInteractive());
    Data(PowerUpType::METEOR).PlayPower(*red, 30);  // the last opponent building falls: a win
    Run(1.0f);
    ASSERT_TRUE(level()->GameFinished());
    EXPECT_FLOAT_EQ(bar->BarAlpha(), 0);
    EXPECT_FALSE(bar->IsBarInteractive());
}

TEST_F(PowerUpBarTest, HiddenWhenTheLevelGoes) {
    PlayAtLevel(1);
    Run(2.0f);
    ASSERT_TRUE(bar->IsBarInteractive());
    GameObject::Destroy(&level()->gameObject());
    // Three frames are 0.05 s in all, too short for a half-second fade, so the bar has to vanish
    // at once.
    for (int i = 0; i < 3; ++i) Engine::Get().Tick(1.0 / 60);
    EXPECT_FLOAT_EQ(bar->BarAlpha(), 0);
}

}  // namespace
}  // namespace lf
