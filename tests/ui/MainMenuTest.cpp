// The main menu and the settings: the visibility rules by level progress and tuning, the price and date
// texts, the menu following the game flow home and into a level, the region purchase, the upgrade
// button, the switches, the language choice and the tutorial replay.
#include "ui/MainMenuUi.h"

#include <gtest/gtest.h>

#include <vector>

#include "economy/Wallet.h"
#include "platform/Haptics.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "progression/FlowTestFixture.h"
#include "progression/RegionsManager.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "tutorial/TutorialManager.h"
#include "ui/GameUi.h"
#include "ui/MainMenuRegionProgress.h"
#include "ui/MainMenuUpgrade.h"
#include "ui/NoticeUi.h"
#include "ui/PauseUi.h"
#include "ui/SettingsUi.h"

namespace lf {
namespace {

// ---- the rules --------------------------------------------------------------------------------------------

MainMenuInputs EveryFeature(int progress) {
    // Everything is present and switched on, so a test can change one input and see what that
    // alone does. Levels 0 to 2 count as the tutorial. The mode, the story and map switches, the
    // due reward and the start power are not set here; a test that needs them sets them itself.
    MainMenuInputs in;
    in.levelProgress = progress;
    in.isTutorial = progress < 3;
    in.dailyChallenge = true;
    in.fakeMultiplayer = true;
    in.hasBattleMode = in.hasDailyChallenge = in.hasDailyReward = in.hasShop = in.hasCustomization = true;
    // Battle mode takes its unlock level as an input, which lets a test check both sides of it
    // with 7 and 8.
    in.battleModeUnlockLevel = 8;
    return in;
}

// Levels 14 and 15 sit on either side of the opening. Below it the lock stands in the door's
// place, so the two never show together in these rows.
TEST(MainMenuRulesTest, TheDailyChallengeOpensAfterLevelFourteen) {
    struct Case {
        int progress;
        bool challenge, lock;
    } cases[] = {{2, false, false},  // a tutorial level shows neither
                 {3, false, true},
                 {14, false, true},
                 {15, true, false},
                 {40, true, false}};
    for (const Case& c : cases) {
        const MainMenuLayout l = MainMenuRules::Compute(EveryFeature(c.progress));
        EXPECT_EQ(l.dailyChallenge, c.challenge) << c.progress;
        EXPECT_EQ(l.dailyChallengeLock, c.lock) << c.progress;
    }
    // The badge shows while today's challenge waits.
    MainMenuInputs in = EveryFeature(20);
    EXPECT_EQ(MainMenuRules::Compute(in).dailyChallengePip, 1);
    in.dailyChallengeDone = true;
    EXPECT_EQ(MainMenuRules::Compute(in).dailyChallengePip, 0);
    in.dailyChallenge = false;  // switched off by the tuning
    EXPECT_FALSE(MainMenuRules::Compute(in).dailyChallenge);
    EXPECT_FALSE(MainMenuRules::Compute(in).dailyChallengeLock);
}

// Two kinds of input decide about a door: whether the feature exists, and whether the tuning and
// the progress allow it. The second half takes away only the first kind and leaves the rest as it
// was.
TEST(MainMenuRulesTest, DoorsOfFeaturesThatAreNotThereStayHidden) {
    MainMenuInputs in = EveryFeature(20);
    // The reward needs a due date as well as the feature, and EveryFeature does not set it.
    in.dailyRewardDue = true;
    const MainMenuLayout all = MainMenuRules::Compute(in);
    EXPECT_TRUE(all.dailyChallenge && all.battleMode && all.dailyReward && all.shop && all.customization);
    in.hasBattleMode = in.hasDailyChallenge = in.hasDailyReward = in.hasShop = in.hasCustomization = false;
    const MainMenuLayout none = MainMenuRules::Compute(in);
    EXPECT_FALSE(none.dailyChallenge || none.dailyChallengeLock || none.battleMode || none.dailyReward ||
                 none.shop || none.customization);
    // The challenge still waits here, but a badge without its door would have nothing to sit on.
    EXPECT_EQ(none.dailyChallengePip, 0);
}

// In these rows the region button needs both story and map progression off, the region progress
// needs map progression in campaign mode without story, and the map button needs story together
// with stars.
TEST(MainMenuRulesTest, RegionsMapBattleAndCountersFollowTheTuning) {
    struct Case {
        bool story, mapProgression, stars;
        EGameMode mode;
        bool map, regionButton, regionProgress;
    } cases[] = {
        {false, false, false, EGameMode::CAMPAIGN, false, true, false},
        {false, true, false, EGameMode::CAMPAIGN, false, false, true},
        {false, true, false, EGameMode::BATTLE, false, false, false},
        {true, true, false, EGameMode::CAMPAIGN, false, false, false},
        {true, false, true, EGameMode::CAMPAIGN, true, false, false},
        {false, false, true, EGameMode::CAMPAIGN, false, true,
         false},  // stars without the map: no map button
    };
    for (const Case& c : cases) {
        MainMenuInputs in = EveryFeature(10);
        in.storyMode = c.story;
        in.mapProgression = c.mapProgression;
        in.starsEnabled = c.stars;
        in.mode = c.mode;
        const MainMenuLayout l = MainMenuRules::Compute(in);
        EXPECT_EQ(l.map, c.map);
        EXPECT_EQ(l.regionButton, c.regionButton);
        EXPECT_EQ(l.regionProgress, c.regionProgress);
    }
    MainMenuInputs in = EveryFeature(7);
    EXPECT_FALSE(MainMenuRules::Compute(in).battleMode) << "battle mode opens at its unlock level";
    in.levelProgress = 8;
    EXPECT_TRUE(MainMenuRules::Compute(in).battleMode);
    // Reaching the unlock level is not enough: the tuning switch closes battle mode again at level
    // 8.
    in.fakeMultiplayer = false;
    EXPECT_FALSE(MainMenuRules::Compute(in).battleMode);
    EXPECT_FALSE(MainMenuRules::Compute(in).crownCounter);
    // The crown counter follows the cohort alone here; battle mode is still switched off when it
    // appears.
    in.cohort = "crown_collection";
    EXPECT_TRUE(MainMenuRules::Compute(in).crownCounter);
    in.startPowerReady = true;
    EXPECT_TRUE(MainMenuRules::Compute(in).startPower);
    // The level is still 8, so it is the tutorial flag and not the level number that overrides the
    // ready start power.
    in.isTutorial = true;
    EXPECT_FALSE(MainMenuRules::Compute(in).startPower)
        << "tutorial levels always show the plain play button";
}

// The separator is a comma for English, Japanese and Chinese, a full stop for German, a no-break
// space for Russian and a narrow no-break space for French. The minus sign is not counted as a
// digit: -2500 becomes -2,500.
TEST(MainMenuRulesTest, PricesGroupThousandsAsTheLanguageDoes) {
    struct Case {
        int value;
        Language language;
        std::string text;
    } cases[] = {
        {1000, Language::English, "1,000"},         {999, Language::English, "999"},
        {1234567, Language::Japanese, "1,234,567"}, {1000, Language::French, "1\u202F000"},
        {25000, Language::German, "25.000"},        {1000, Language::Russian, "1\u00A0000"},
        {-2500, Language::English, "-2,500"},       {1000, Language::Chinese, "1,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainMenuRules::GroupedNumber(c.value, c.language), c.text) << c.value;
    // The sprite tag comes before the number here, with a space between; the upgrade cost further
    // down puts it behind.
    EXPECT_EQ(MainMenuRules::RegionPriceText(1000, Language::English), "<sprite=0> 1,000");
}

TEST(MainMenuRulesTest, TheDailyRewardIsDueADayAfterTheLastOne) {
    // 2026 is not a leap year, so the day after 28 February is 1 March and the 24 hours run across
    // the end of a month.
    const LocalDateTime saved{2026, 2, 28, 18, 30, 0, 0, 0};
    const std::string text = MainMenuRules::InvariantDateTime(saved);
    // This is the form that gets saved and read back: month first, two digits each, whatever the
    // language.
    EXPECT_EQ(text, "02/28/2026 18:30:00");
    auto at = [](int month, int day, int hour, int minute, int second) {
        return LocalDateTime{2026, month, day, hour, minute, second, 0, 0};
    };
    // The comparison is strict: at 18:29:59 and at 18:30:00 the reward is not due, one second
    // later it is.
    EXPECT_EQ(MainMenuRules::DailyRewardDue(text, at(3, 1, 18, 29, 59)), false);
    EXPECT_EQ(MainMenuRules::DailyRewardDue(text, at(3, 1, 18, 30, 0)), false)
        << "one day later is not earlier";
    EXPECT_EQ(MainMenuRules::DailyRewardDue(text, at(3, 1, 18, 30, 1)), true);
    // A text that is not a complete, valid date and time makes nothing due. The January date
    // without seconds lies weeks before 1 March, so it would count as due if the seconds could be
    // left out.
    for (const char* bad :
         {"", "yesterday", "13/01/2026 10:00:00", "01/01/2026 10:00", "01/01/2026 25:00:00"})
        EXPECT_FALSE(MainMenuRules::DailyRewardDue(bad, at(3, 1, 0, 0, 0))) << bad;
}

// ---- the screens in the game
// --------------------------------------------------------------------------------

class MainMenuTest : public testing::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ui_ = GameUi::Install();
        GameObject* audio = GameObject::Create("AudioManager");
        // The game flow changes scenes, and the audio object has to outlive that because tests use
        // AudioManager::Instance() afterwards.
        GameObject::DontDestroyOnLoad(audio);
        audio->AddComponent<AudioManager>();
        LocManager::SetLanguageOverride("en");
    }
    void TearDown() override {
        LocManager::SetLanguageOverride("");
        // The desktop and popup hooks are static and hold lambdas that refer to a test's local
        // variables. Left in place, they would reach into a finished test.
        SettingsUi::Desktop() = {};
        SettingsUi::TutorialPopupHook() = nullptr;
        FlowTest::TearDown();
    }
    // A returning player at the main menu.
    GameManager* AtHome(int level) {
        // The level is stored before the game manager is created, so that the flow starts from it;
        // the three frames then bring it to its first place. That is the menu for a returning
        // player, but a level when the stored level is 0.
        PrefsKeys::CurrentLevel.Set(level);
        GameManager* gm = Create();
        Tick(3);
        return gm;
    }
    MainMenuUi* Menu() { return ui_->GetOrCreate<MainMenuUi>(); }
    // A button that cannot be found counts as Inactive, so the caller sees a wrong result instead
    // of a null pointer.
    static UiButton::PressResult Tap(const char* id) {
        UiButton* b = UiButton::Find(id);
        if (!b) return UiButton::PressResult::Inactive;
        return b->Press();
    }
    // Finds a label by the name of its object below the button. The two answers in brackets are
    // for failures, so that a failed comparison tells whether the button or the label was absent.
    static std::string Text(const char* button, const char* label) {
        UiButton* b = UiButton::Find(button);
        if (!b) return "(no button)";
        std::vector<UiLabel*> labels;
        b->gameObject().GetComponentsInChildren<UiLabel>(labels, false);
        for (UiLabel* l : labels)
            if (l->gameObject().name() == label) return l->text();
        return "(no label)";
    }
    GameUi* ui_ = nullptr;
};

// One full round: menu, level 3, win, and back to the menu with level 4 waiting.
TEST_F(MainMenuTest, AReturningPlayerGetsTheMenuAndPlayLeavesIt) {
    GameManager* gm = AtHome(3);
    EXPECT_EQ(gm->Place(), GameManager::FlowPlace::Home);
    ASSERT_TRUE(Menu()->isShown());
    std::vector<UiLabel*> labels;
    Menu()->gameObject().GetComponentsInChildren<UiLabel>(labels, false);
    bool levelShown = false;
    // The level text may sit in any label of the menu, so one match among them is enough.
    for (UiLabel* l : labels) levelShown |= l->text() == "Level 3";
    EXPECT_TRUE(levelShown);
    EXPECT_TRUE(PrefsKeys::DailyRewardLastCollect.Exists())
        << "the first opening writes the daily reward time";
    for (const char* hidden :
         {"main.dailyChallenge", "main.dailyChallengeLock", "main.shop", "main.customization",
          "main.dailyReward", "main.battle", "main.map", "main.playPower"})
        EXPECT_EQ(UiButton::Find(hidden), nullptr) << hidden << " has no feature behind it yet";
    ASSERT_EQ(Tap("main.play"), UiButton::PressResult::Clicked);
    // The level does not start within the press, so the test waits for play before it reads the
    // level number.
    LevelManager* lm = WaitForPlay();
    ASSERT_TRUE(lm);
    EXPECT_EQ(lm->LevelNumber, 3);
    EXPECT_EQ(gm->Place(), GameManager::FlowPlace::Level);
    EXPECT_FALSE(Menu()->isShown()) << "play hides the menu";
    WinLevel(lm);
    gm->OnContinueButtonPressed();
    Tick(3);
    EXPECT_EQ(gm->Place(), GameManager::FlowPlace::Home);
    EXPECT_TRUE(Menu()->isShown()) << "the next level waits at the menu";
    EXPECT_EQ(gm->LevelProgress(), 4);
}

// Each press of back undoes one layer: first the language list, then the settings, and at the bare
// menu it opens the question.
TEST_F(MainMenuTest, BackClosesTheSettingsThenAsksToLeave) {
    AtHome(4);
    Tap("main.settings");
    SettingsUi* settings = ui_->GetOrCreate<SettingsUi>();
    Tap("settings.language");
    ui_->OnBackPressed();
    EXPECT_TRUE(settings->isShown()) << "back leaves the language list first";
    EXPECT_FALSE(settings->IsLanguageListShown());
    ui_->OnBackPressed();
    EXPECT_FALSE(settings->isShown());
    EXPECT_TRUE(Menu()->isShown());
    ui_->OnBackPressed();
    EXPECT_TRUE(ui_->confirmUi()->isShown()) << "at home back asks whether to leave the game";
}

TEST_F(MainMenuTest, ANewPlayerPlaysTheFirstLevelWithoutTheMenu) {
    // With level 0 stored the helper does not end at the menu: the flow goes straight into the
    // level.
    GameManager* gm = AtHome(0);
    Tick(3);
    EXPECT_EQ(gm->Place(), GameManager::FlowPlace::Level);
    EXPECT_FALSE(Menu()->isShown());
}

TEST_F(MainMenuTest, TheRegionIsBoughtOnceWithEnoughCoins) {
    // Both switches have to be off for the region button to appear, as the rules above show.
    Tune(R"({"RemoteConfigSettings": {"mapProgression": false, "StoryMode": false}})");
    GameManager* gm = AtHome(6);
    ASSERT_NE(UiButton::Find("main.region"), nullptr);
    EXPECT_EQ(Text("main.region", "Price"), "<sprite=0> 1,000");
    gm->ChangeCoinBalance(600);
    // The balance was changed behind the menu's back, so it is told to read it again.
    Menu()->Refresh();
    // A refused purchase still reports Clicked. Only the coins, the region and the notice tell it
    // from a successful one.
    EXPECT_EQ(Tap("main.region"), UiButton::PressResult::Clicked);
    EXPECT_EQ(gm->Coins(), 600) << "not enough coins: nothing is paid";
    EXPECT_EQ(gm->Regions()->CurrentRegion(), RegionsManager::VisualRegion::FOREST);
    EXPECT_TRUE(ui_->noticeUi()->isShown()) << "the player is told";
    // The amount is added to the balance: 600 + 900 = 1500, and the price of 1000 leaves 500.
    gm->ChangeCoinBalance(900);  // 1500
    EXPECT_EQ(Tap("main.region"), UiButton::PressResult::Clicked);
    EXPECT_EQ(gm->Coins(), 500);
    // The new balance and the new region are saved with the purchase itself, without another
    // frame.
    EXPECT_EQ(PrefsKeys::Coins.Get(), 500);
    EXPECT_EQ(gm->Regions()->CurrentRegion(), RegionsManager::VisualRegion::BEACH);
    EXPECT_EQ(PrefsKeys::CurrentRegion.Get(), 1);
    EXPECT_EQ(Tap("main.region"), UiButton::PressResult::Clicked);
    EXPECT_EQ(gm->Coins(), 500) << "a second tap without the coins pays nothing";
    EXPECT_EQ(gm->Regions()->CurrentRegion(), RegionsManager::VisualRegion::BEACH);
}

TEST_F(MainMenuTest, WithMapProgressionTheRegionFollowsTheLevel) {
    Tune(R"({"RemoteConfigSettings": {"mapProgression": true, "StoryMode": false}})");
    GameManager* gm = AtHome(31);
    EXPECT_EQ(UiButton::Find("main.region"), nullptr);
    ASSERT_TRUE(Menu()->regionProgress());
    EXPECT_TRUE(Menu()->regionProgress()->gameObject().activeSelf());
    EXPECT_EQ(gm->Regions()->CurrentRegion(), RegionsManager::VisualRegion::ICE);
    // 1/15 at level 31 fits stretches of 15 levels: 31 = 2 × 15 + 1, so one level into the third.
    EXPECT_FLOAT_EQ(Menu()->regionProgress()->T(), 1.0f / 15.0f);
}

TEST_F(MainMenuTest, TheUpgradeButtonAlternatesCoinsAndVideosUpToMax) {
    Tune(R"({"IncrementalConfig": {"enabled": true, "startFloorsMinimumGameCount": 5}})");
    // The count is stored one short of the minimum before the menu opens, so the button is absent
    // from the start.
    PreferenceStore::SetInt(Tamber::kGamesPlayedKey, 4);
    AtHome(6);
    EXPECT_EQ(UiButton::Find("main.upgrade"), nullptr) << "four games are not enough";
    PreferenceStore::SetInt(Tamber::kGamesPlayedKey, 5);
    // The menu does not watch the stored count; the refresh makes it look again.
    Menu()->Refresh();
    ASSERT_NE(UiButton::Find("main.upgrade"), nullptr);
    IncrementalController* upgrade = Menu()->upgrade();
    EXPECT_EQ(Text("main.upgrade", "Amount"), "+0 fl");
    EXPECT_EQ(Text("main.upgrade", "Cost"), "250<sprite=0/>");
    // IsFree is true although the price is 250 coins: it says that no video is needed, not that
    // the step costs nothing.
    EXPECT_TRUE(upgrade->IsFree());
    // Enough coins for the whole climb, so no step fails for its price.
    Wallet::Instance()->ChangeCoinBalance(100000);
    for (int level = 1; level <= 16; ++level) {
        SCOPED_TRACE("buying level " + std::to_string(level));
        // Odd levels are paid in coins and even ones with a video: level 1 gives 1 % 2 = 1, so
        // coins, and level 2 gives 0, so a video. Up to 16 that makes eight of each.
        const bool video = level % 2 == 0;
        EXPECT_EQ(upgrade->IsFree(), !video);
        EXPECT_EQ(upgrade->IncreaseStartFloors_rvCostGameObj->gameObject().activeSelf(), video);
        ASSERT_EQ(Tap("main.upgrade"), UiButton::PressResult::Clicked);
        // The level has risen as soon as the press returns, for video steps too.
        EXPECT_EQ(upgrade->StartFloorsLevel(), level);
        EXPECT_EQ(Text("main.upgrade", "Amount"), "+" + std::to_string(level) + " fl");
    }
    EXPECT_EQ(Text("main.upgrade", "Cost"), "MAX");
    EXPECT_EQ(Tap("main.upgrade"), UiButton::PressResult::NotInteractable) << "at the top it does not react";
}

TEST_F(MainMenuTest, ACoinPriceThePlayerCannotPayIsRefused) {
    // A minimum of 0 games shows the button to a player who has not finished any.
    Tune(R"({"IncrementalConfig": {"enabled": true, "startFloorsMinimumGameCount": 0}})");
    AtHome(6);
    // Without coins the button still takes the press and then refuses, unlike at the top level,
    // where it is not interactable.
    ASSERT_EQ(Tap("main.upgrade"), UiButton::PressResult::Clicked);
    EXPECT_EQ(Menu()->upgrade()->StartFloorsLevel(), 0);
    // The balance stays at 0 and does not go negative.
    EXPECT_EQ(Wallet::Instance()->Coins(), 0);
    EXPECT_FALSE(Menu()->upgrade()->IncreaseStartFloors_banner->gameObject().activeSelf())
        << "the highlight shows only when the price can be paid";
}

TEST_F(MainMenuTest, TheSettingsSwitchesAndTheirSavedStates) {
    AtHome(4);
    PrefsKeys::MusicVolume.Set(0.05f);  // counts as off
    // The saved volume and the playing one are set to the same value, so the switch starts from
    // one clear state.
    AudioManager::Instance()->SetMusicVolume(0.05f);
    ASSERT_EQ(Tap("main.settings"), UiButton::PressResult::Clicked);
    SettingsUi* settings = ui_->GetOrCreate<SettingsUi>();
    ASSERT_TRUE(settings->isShown());
    EXPECT_FALSE(Menu()->isShown());
    EXPECT_EQ(Text("settings.music", "State"), "Off");
    Tap("settings.music");
    // Switching on sets a fixed volume; the earlier 0.05 does not come back.
    EXPECT_FLOAT_EQ(PrefsKeys::MusicVolume.Get(), 0.5f) << "switching on sets 0.5";
    EXPECT_EQ(Text("settings.music", "State"), "On");
    Tap("settings.sound");
    EXPECT_FLOAT_EQ(PrefsKeys::SFXVolume.Get(), 0.0f);
    // The starting state is read rather than assumed, and both checks below are made against its
    // opposite.
    const bool haptics = Haptics::IsEnabled();
    Tap("settings.vibration");
    EXPECT_EQ(Haptics::IsEnabled(), !haptics);
    EXPECT_EQ(PrefsKeys::HapticsActive.Get(), haptics ? 0 : 1);
    Tap("settings.colorblind");
    EXPECT_EQ(PrefsKeys::ColorBlindPalette.Get(), 1);
    EXPECT_EQ(Text("settings.colorblind", "State"), "On");
    // No desktop window, no tutorial popup, no privacy pages here: their rows are not offered.
    EXPECT_EQ(UiButton::Find("settings.window"), nullptr);
    EXPECT_EQ(UiButton::Find("settings.howto"), nullptr);
    EXPECT_EQ(UiButton::Find("settings.privacy"), nullptr);
    Tap("settings.close");
    EXPECT_FALSE(settings->isShown());
    EXPECT_TRUE(Menu()->isShown());
}

// The row for the window is offered only when the desktop hooks are set, so they come before the
// settings open. The setter records each call and the getter returns what was last set, which lets
// the row's text follow the press.
TEST_F(MainMenuTest, TheDesktopWindowModeIsSavedAndApplied) {
    std::vector<bool> applied;
    bool full = false;
    SettingsUi::Desktop().setFullscreen = [&](bool on) {
        applied.push_back(on);
        full = on;
    };
    SettingsUi::Desktop().isFullscreen = [&] { return full; };
    AtHome(4);
    Tap("main.settings");
    EXPECT_EQ(Text("settings.window", "State"), "Windowed");
    Tap("settings.window");
    // Exactly one call, with true: a single press must not set the window twice.
    EXPECT_EQ(applied, std::vector<bool>{true});
    EXPECT_EQ(PrefsKeys::WindowMode.Get(), 1);
    EXPECT_TRUE(SettingsUi::SavedFullscreen());
    EXPECT_EQ(Text("settings.window", "State"), "Fullscreen");
}

TEST_F(MainMenuTest, AChosenLanguageIsSavedAndTheScreensFollowIt) {
    AtHome(4);
    Tap("main.settings");
    Tap("settings.language");
    ASSERT_NE(UiButton::Find("settings.lang.de"), nullptr);
    Tap("settings.lang.de");
    // The screens are rebuilt when the language changes; two frames let the settings return before
    // they are checked.
    Tick(2);
    EXPECT_EQ(PrefsKeys::LanguageOverride.Get(), "de");
    ASSERT_TRUE(ui_->GetOrCreate<SettingsUi>()->isShown()) << "the settings come back after the texts change";
    EXPECT_EQ(Text("settings.music", "Name"), "Musik");
    // At the next start the saved choice is read again; a code that is no longer known is dropped.
    LocManager::SetLanguageOverride("");
    // The line above cleared only the running choice. The saved "de" is still there and has to
    // bring German back on its own.
    SettingsUi::ApplySavedLanguage();
    EXPECT_EQ(LocManager::CurrentLanguage(), Language::German);
    PrefsKeys::LanguageOverride.Set("xx");
    LocManager::SetLanguageOverride("");
    SettingsUi::ApplySavedLanguage();
    EXPECT_EQ(PrefsKeys::LanguageOverride.Get(), "");
    // The device's language again.
    Tap("settings.language");
    Tap("settings.lang.device");
    Tick(2);
    // Choosing the device's language leaves no override at all, rather than one naming that
    // language.
    EXPECT_FALSE(LocManager::LanguageOverride());
}

TEST_F(MainMenuTest, TheTutorialReplayShowsTheSeenStepsInOrder) {
    std::vector<TutorialStep> shown;
    std::function<void()> pending;
    // The hook keeps the closing callback instead of calling it, so the test decides when each
    // popup closes and can see that the next one waits.
    SettingsUi::TutorialPopupHook() = [&](TutorialStep step, std::function<void()> closed) {
        shown.push_back(step);
        pending = std::move(closed);
    };
    // Only these two steps are marked by hand. With connect and cut, which the button marks
    // itself, the replay has four steps.
    TutorialManager::SetTutorialSeen(TutorialStep::DEFENSE);
    TutorialManager::SetTutorialSeen(TutorialStep::BATTLE_MODE);
    AtHome(4);
    Tap("main.settings");
    ASSERT_EQ(Tap("settings.howto"), UiButton::PressResult::Clicked);
    // Connect and cut are marked seen by the button; each popup waits for the one before to close.
    EXPECT_EQ(shown, std::vector<TutorialStep>{TutorialStep::CONNECT});
    // The callback is moved out and the variable emptied before the call, because the call may
    // show the next popup, which stores its own callback in the same variable. Emptying it
    // afterwards would lose that one and end the replay early.
    auto close = [&] {
        auto next = std::move(pending);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared by hand; the
        // check for an empty callback at the end relies on this.
        pending = nullptr;
        if (next) next();
    };
    // The first three closes bring up cut, defense and battle mode; the fourth closes the last
    // popup and must not open another.
    close();
    close();
    close();
    close();
    EXPECT_EQ(shown, (std::vector<TutorialStep>{TutorialStep::CONNECT, TutorialStep::CUT,
                                                TutorialStep::DEFENSE, TutorialStep::BATTLE_MODE}));
    EXPECT_FALSE(pending) << "the replay ends after the last seen step";
    // Cut was not marked by this test, so the mark comes from pressing the button.
    EXPECT_TRUE(TutorialManager::HasSeenTutorial(TutorialStep::CUT));
}

}  // namespace
}  // namespace lf
