// The screen set: lazy screens from templates and tuning variants, showing and hiding with and without a
// fade, the back key's order (popups first, then the pause), and a pause that gives back exactly the time
// it found.
#include <gtest/gtest.h>

#include "battle/BattleClock.h"
#include "battle/BattleSandbox.h"
#include "battle/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/StoreTrouble.h"
#include "platform/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "services/RemoteConfig.h"
#include "ui/BaseScreenUi.h"
#include "ui/GameUi.h"
#include "ui/NoticeUi.h"
#include "ui/PauseUi.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "services/LocManager.h"

namespace lf {
namespace {

// A screen that counts its open and close calls.
class CountingUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "CountingUi";
    const char* ScreenClass() const override { return kScreenClass; }
    bool IsPopup() const override { return popup; }
    int opens = 0, closes = 0;
    bool popup = false;
    std::string madeFrom;

protected:
    void OnOpen() override { ++opens; }
    void OnClose() override { ++closes; }
};

Prefab CountingTemplate(const char* name) {
    return {name, [name](GameObject& go) {
                auto* s = go.AddComponent<CountingUi>();
                s->madeFrom = name;
                s->SetUpScreen();
            }};
}

class ScreenFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        RemoteConfigLoader::Reset();
        PreferenceStore::OpenInMemory();
        BattleClock::Reset();
        ui = GameUi::Install();
        ui->_screenDatas.m_Screens.push_back({CountingUi::kScreenClass, CountingTemplate("default"), {}});
    }
    void TearDown() override {
        Engine::Reset();
        RemoteConfigLoader::Reset();
        Time::SetTimeScale(1);
        BattleClock::Reset();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(1.0 / 60);
    }
    CountingUi* Counting() { return static_cast<CountingUi*>(ui->GetOrCreateScreen(CountingUi::kScreenClass)); }

    GameUi* ui = nullptr;
};

TEST_F(ScreenFrameworkTest, ScreensAreMadeOnceOnFirstUseAndHidden) {
    CountingUi* a = Counting();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Counting(), a);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(a->isShown());
    EXPECT_EQ(ui->GetOrCreateScreen("NoSuchUi"), nullptr);
}

TEST_F(ScreenFrameworkTest, ShowRunsTheOpenLogicEveryTimeAndHideWithoutAFadeIsImmediate) {
    CountingUi* s = Counting();
    s->Show(true);
    s->Show(true);  // already shown: no fade again, but the open logic runs again
    EXPECT_EQ(s->opens, 2);
    EXPECT_TRUE(s->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(s->Alpha(), 1);
    s->Show(false);
    EXPECT_FALSE(s->gameObject().activeSelf());
    s->Show(false, true);  // hidden already: nothing visible changes, the close logic still runs
    EXPECT_EQ(s->closes, 2);
    EXPECT_FALSE(s->gameObject().activeSelf());
}

// A fade that is overtaken ends in the state asked for last, whichever way it went.
TEST_F(ScreenFrameworkTest, TheLastRequestWinsOverARunningFade) {
    CountingUi* s = Counting();
    s->Show(true, true, 0.5f);
    Tick(6);
    EXPECT_GT(s->Alpha(), 0.0f);
    EXPECT_LT(s->Alpha(), 1.0f);
    s->Show(false, true, 0.2f);  // hide during the fade-in
    Tick(30);
    EXPECT_FALSE(s->gameObject().activeSelf());

    s->Show(true);
    s->Show(false, true, 0.5f);
    Tick(6);
    EXPECT_TRUE(s->gameObject().activeSelf()) << "a fading-out screen stays until its fade ends";
    s->Show(true, true, 0.2f);  // show again during the fade-out
    Tick(30);
    EXPECT_TRUE(s->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(s->Alpha(), 1);
    EXPECT_TRUE(s->isShown());
}

TEST_F(ScreenFrameworkTest, AVariantSwitchedOnReplacesTheTemplateAndABadNameMakesNothing) {
    // "StoryMode" is a bool of the settings record.
    ui->_screenDatas.m_Screens.back()._Variants.push_back({"StoryMode", CountingTemplate("story")});
    RemoteConfigSettings settings;
    settings.StoryMode = false;
    RemoteConfigLoader::Set(settings);
    EXPECT_EQ(Counting()->madeFrom, "default");

    Engine::Reset();
    ui = GameUi::Install();
    ui->_screenDatas.m_Screens.push_back(
        {CountingUi::kScreenClass, CountingTemplate("default"), {{"StoryMode", CountingTemplate("story")}}});
    settings.StoryMode = true;
    RemoteConfigLoader::Set(settings);
    EXPECT_EQ(Counting()->madeFrom, "story");

    Engine::Reset();
    ui = GameUi::Install();
    ui->_screenDatas.m_Screens.push_back(
        {CountingUi::kScreenClass, CountingTemplate("default"), {{"NoSuchSwitch", CountingTemplate("x")}}});
    LogCapture log;
    EXPECT_EQ(Counting(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchSwitch"));
}

// A notice shows its text, lets presses through to the game, and goes by itself.
TEST_F(ScreenFrameworkTest, ANoticeShowsForAWhileAndNeverCatchesThePointer) {
    NoticeUi* notice = ui->noticeUi();
    ASSERT_NE(notice, nullptr);
    notice->Notify(UiStyle::Loc("Notice.SaveDiskFull"), 1.0f);
    Tick(30);
    EXPECT_TRUE(notice->isShown());
    EXPECT_EQ(notice->label()->visibleText(), LocManager::Get("Notice.SaveDiskFull"));
    EXPECT_FALSE(notice->label()->visibleText().empty());
    UiEventSystem::Get().EnsureLayout(true);
    const UiRectF box = notice->label()->rect()->screenRect();
    EXPECT_FALSE(UiEventSystem::Get().IsPointerOverUi(box.center()));
    Tick(60);  // past its second, and the fade
    EXPECT_FALSE(notice->isShown());
    Tick(30);
    EXPECT_FALSE(notice->gameObject().activeSelf());
}

// The store's trouble reaches the player as a notice naming it, once per trouble.
TEST_F(ScreenFrameworkTest, SavedProgressInTroubleIsToldOnce) {
    struct Case {
        StoreTroubleKind kind;
        bool unread, retrying;
        const char* key;
    };
    for (const Case& c : {Case{StoreTroubleKind::DiskFull, false, true, "Notice.SaveDiskFull"},
                          Case{StoreTroubleKind::ReadOnly, false, true, "Notice.SaveReadOnly"},
                          Case{StoreTroubleKind::Locked, false, true, "Notice.SaveTrouble"},
                          Case{StoreTroubleKind::IoError, false, false, "Notice.SaveOff"},
                          Case{StoreTroubleKind::ReadOnly, true, true, "Notice.SaveUnread"}}) {
        StoreTrouble t;
        t.kind = c.kind;
        t.unread = c.unread;
        t.retrying = c.retrying;
        PreferenceStore::OnTroubleChanged().Invoke(t);
        Tick(20);
        NoticeUi* notice = ui->noticeUi();
        ASSERT_TRUE(notice->isShown()) << c.key;
        EXPECT_EQ(notice->label()->visibleText(), LocManager::Get(c.key));
        notice->Show(false);
        PreferenceStore::OnTroubleChanged().Invoke(t);  // the same trouble again: no second notice
        EXPECT_FALSE(notice->isShown()) << c.key;
        PreferenceStore::OnTroubleChanged().Invoke(StoreTrouble{});  // solved
    }
}

// A level in play, paused over a fast-forward: the pause stops time, the resume gives back the exact
// time scale, and the game speed is never touched.
class PauseTest : public ScreenFrameworkTest {
protected:
    void SetUp() override {
        ScreenFrameworkTest::SetUp();
        sandbox = std::make_unique<BattleSandbox>();
        sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 65);
        sandbox->AddBuilding({6, 0, 0}, BuildingTeam::RED, BuildingType::REGULAR, 20, 65);
        sandbox->Step(2);
        sandbox->level()->OnPlayPressed(false);
    }
    void TearDown() override {
        sandbox.reset();
        ScreenFrameworkTest::TearDown();
    }
    void Key(lf::Key k) {
        Input::PushKey(k);
        Tick();
    }
    std::unique_ptr<BattleSandbox> sandbox;
};

TEST_F(PauseTest, BackClosesTheTopPopupFirstThenPausesAndResumesExactly) {
    Time::SetTimeScale(0.75f);
    BattleClock::SetSpeed(5);  // fast forward
    CountingUi* popup = Counting();
    popup->popup = true;
    popup->Show(true);

    Key(Key::Back);
    EXPECT_FALSE(popup->isShown()) << "the popup closes first";
    EXPECT_FALSE(ui->IsLevelPaused());

    Key(Key::Back);
    ASSERT_TRUE(ui->IsLevelPaused());
    EXPECT_TRUE(ui->pauseUi()->isShown());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 5);

    Key(Key::Back);  // back on the overlay resumes
    EXPECT_FALSE(ui->IsLevelPaused());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.75f);
    EXPECT_FLOAT_EQ(BattleClock::GameSpeed(), 5) << "a pause over a fast level resumes fast";

    // P toggles; a lost focus pauses; a second pause source does not stack the overlay.
    Key(Key::Pause);
    EXPECT_TRUE(ui->IsLevelPaused());
    Input::PushFocus(false);
    Tick();
    EXPECT_TRUE(ui->IsLevelPaused());
    Key(Key::Pause);
    EXPECT_FALSE(ui->IsLevelPaused());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.75f);
}

TEST_F(PauseTest, NothingPausesWithoutALevelInPlay) {
    sandbox->level()->_gameFinished = true;
    Key(Key::Back);
    EXPECT_FALSE(ui->IsLevelPaused());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// The confirmation: back answers no; yes asks the program to quit.
TEST_F(PauseTest, QuitNeedsAYes) {
    int quits = 0;
    ui->OnQuitRequested.Add([&] { ++quits; });
    Key(Key::Back);
    ui->RequestQuit();
    ConfirmUi* confirm = ui->confirmUi();
    ASSERT_TRUE(confirm->isShown());
    Key(Key::Back);
    EXPECT_FALSE(confirm->isShown());
    EXPECT_TRUE(ui->IsLevelPaused()) << "no only closes the question";
    EXPECT_EQ(quits, 0);
    ui->RequestQuit();
    Tick(20);
    UiButton* yes = UiButton::Find("confirm.yes");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->Press(), UiButton::PressResult::Clicked);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace lf
