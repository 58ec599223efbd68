// The in-level HUD: the share bar's targets and fills for score tables, the battle-mode leader and its
// crown, the title rules, and the freeze offer (its time limit, the freeze granted at the press, the video
// that pays for it two game seconds later, and what a failed video or an ended level does).
#include <gtest/gtest.h>

#include "battle/BattleSandbox.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiLabel.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "ui/GameUi.h"
#include "ui/HudUi.h"
#include "ui/WidgetFixture.h"

namespace lf {
namespace {

class HudTest : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PreferenceStore::OpenInMemory();
        Tamber::Reset();
        LocManager::SetLanguageOverride("en");
        hud = GameUi::Install()->GetOrCreate<HudUi>();
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override {
        Tamber::Reset();
        LocManager::SetLanguageOverride("");
        WidgetTest::TearDown();
    }
    // A game flow in a mode (the HUD reads the mode from it), kept out of the way.
    void Mode(EGameMode mode) {
        auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->SetEnabled(false);
        gm->ChangeGameMode(mode);
    }
    HudUi* hud = nullptr;
};

std::map<BuildingTeam, int> Scores(int b, int r, int g, int y) {
    return {
        {BuildingTeam::BLUE, b}, {BuildingTeam::RED, r}, {BuildingTeam::GREEN, g}, {BuildingTeam::YELLOW, y}};
}

TEST_F(HudTest, BarTargetsForScoreTables) {
    struct Case {
        int b, r, g, y;
        float blue, red, green, yellow;
        bool animateRed, animateGreen;
    };
    const Case cases[] = {
        {30, 10, 0, 0, 0.75f, 1, 1, 1, false, false},  // nothing follows red or green: they jump
        {10, 10, 10, 10, 0.25f, 0.5f, 0.75f, 1, true, true},
        {20, 0, 20, 0, 0.5f, 0.5f, 1, 1, true, false},  // green follows red: red animates
        {5, 5, 0, 10, 0.25f, 0.5f, 0.5f, 1, true, true},
        {0, 40, 0, 0, 0, 1, 1, 1, false, false},
    };
    Mode(EGameMode::CAMPAIGN);
    hud->Init(4);
    hud->Show(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b << "/" << c.r << "/" << c.g << "/" << c.y);
        hud->UpdateFill(Scores(c.b, c.r, c.g, c.y), c.b + c.r + c.g + c.y);
        EXPECT_FLOAT_EQ(hud->blueFillTarget, c.blue);
        EXPECT_FLOAT_EQ(hud->redFillTarget, c.red);
        EXPECT_FLOAT_EQ(hud->greenFillTarget, c.green);
        EXPECT_FLOAT_EQ(hud->yellowFillTarget, c.yellow);
        EXPECT_EQ(hud->animateRed, c.animateRed);
        EXPECT_EQ(hud->animateGreen, c.animateGreen);
        // After a second of frames every fill has reached its target; a jumping fill is there at once.
        Tick();
        if (!c.animateRed) {
            EXPECT_FLOAT_EQ(hud->FillAmount(BuildingTeam::RED), c.red);
        }
        EXPECT_FLOAT_EQ(hud->FillAmount(BuildingTeam::YELLOW), c.yellow);
        Run(1);
        for (auto [team, target] :
             {std::pair{BuildingTeam::BLUE, c.blue}, std::pair{BuildingTeam::RED, c.red},
              std::pair{BuildingTeam::GREEN, c.green}})
            EXPECT_NEAR(hud->FillAmount(team), target, 1e-3f) << static_cast<int>(team);
    }
    // No owned building at all: blue goes back to the whole bar, the others keep their targets.
    hud->UpdateFill(Scores(0, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(hud->blueFillTarget, 1);
    EXPECT_FLOAT_EQ(hud->redFillTarget, 1);
}

TEST_F(HudTest, TheBlueFillClosesFifteenTimesTheFrameTimeOfTheGapEachFrame) {
    Mode(EGameMode::CAMPAIGN);
    hud->Init(4);
    hud->Show(true);
    hud->UpdateFill(Scores(10, 30, 0, 0), 40);
    Tick();
    EXPECT_NEAR(hud->FillAmount(BuildingTeam::BLUE), 1 - 0.75f * 15.0f / 60.0f, 1e-4f);
}

// Battle mode puts the crown over the leader's segment; of equal shares the first in the order blue, red,
// green, yellow leads.
TEST_F(HudTest, BattleCrownGoesToTheLeaderAndTiesGoToBlue) {
    Mode(EGameMode::BATTLE);
    hud->Init(4);
    hud->Show(true);
    struct Case {
        int b, r, g, y;
        float start, end;
    };
    for (const Case& c : {Case{40, 40, 20, 0, 0, 0.4f}, Case{25, 25, 50, 0, 0.5f, 1},
                          Case{10, 30, 30, 30, 0.1f, 0.4f}, Case{0, 0, 0, 10, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.b << "/" << c.r << "/" << c.g << "/" << c.y);
        hud->UpdateFill(Scores(c.b, c.r, c.g, c.y), c.b + c.r + c.g + c.y);
        EXPECT_FLOAT_EQ(hud->firstPlayerFillStartValue, c.start);
        EXPECT_FLOAT_EQ(hud->firstPlayerFillEndValue, c.end);
        const float before = hud->CrownAnchorX();
        const float target = 880 * (c.start + c.end) / 2 - 440;
        Tick();
        EXPECT_NEAR(hud->CrownAnchorX(), before + (target - before) * 0.2f, 1e-3f) << "a fifth of the way";
        Tick(60);
        EXPECT_NEAR(hud->CrownAnchorX(), target, 0.01f);
    }
}

TEST_F(HudTest, TitleAndBarByLevelAndMode) {
    struct Case {
        EGameMode mode;
        int level;
        const char* title;
        bool titleShown, barShown;
    };
    const Case cases[] = {
        {EGameMode::CAMPAIGN, 7, "Level 7", true, true},
        {EGameMode::CAMPAIGN, 0, "", false, false},  // the very first level shows neither
        {EGameMode::DAILY_CHALLENGE, 7, "Daily Challenge", true, true},
        {EGameMode::BATTLE, 7, "Level 7", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GameManager::ResetShared();
        Engine::Reset();
        hud = GameUi::Install()->GetOrCreate<HudUi>();
        Mode(c.mode);
        hud->Init(c.level);
        hud->Show(true);
        EXPECT_EQ(hud->levelText()->text(), c.title);
        EXPECT_EQ(hud->levelText()->rect()->parentRect()->gameObject().activeSelf(), c.titleShown);
        EXPECT_EQ(hud->IsBarShown(), c.barShown);
    }
}

// The freeze offer on a real level: shown for 15 s of game time; pressed, the opponents freeze at once and
// the video comes 2 game seconds later, with the music silent while it plays; a failed video thaws them.
class HudFreezeTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        Mode(EGameMode::CAMPAIGN);
        GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        sandbox = std::make_unique<BattleSandbox>();
        blue = sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 10);
        red = sandbox->AddBuilding({6, 0, 0}, BuildingTeam::RED, BuildingType::REGULAR, 40);
        neutral = sandbox->AddBuilding({0, 0, 6}, BuildingTeam::NONE, BuildingType::REGULAR, 10);
        sandbox->level()->requireGameManager = false;
        sandbox->StartPlay();
        hud->Init(3);
        hud->Show(true);
    }
    void TearDown() override {
        sandbox.reset();
        HudTest::TearDown();
    }
    void Press() {
        UiButton* b = UiButton::Find("hud.freeze");
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->Press(), UiButton::PressResult::Clicked);
    }
    std::unique_ptr<BattleSandbox> sandbox;
    Building *blue = nullptr, *red = nullptr, *neutral = nullptr;
};

TEST_F(HudFreezeTest, TheOfferGoesAfterFifteenSeconds) {
    hud->ShowFreezeButton(true);
    EXPECT_TRUE(hud->IsFreezeButtonShowing());
    Run(14.5);
    EXPECT_TRUE(hud->IsFreezeButtonShowing());
    Run(1);
    EXPECT_FALSE(hud->IsFreezeButtonShowing());
    EXPECT_EQ(UiButton::Find("hud.freeze"), nullptr) << "nothing left to press";
}

TEST_F(HudFreezeTest, NoVideoNoOffer) {
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Unavailable);
    hud->ShowFreezeButton(true);
    EXPECT_FALSE(hud->IsFreezeButtonShowing());
}

TEST_F(HudFreezeTest, PressedFreezesAtOnceAndAWatchedVideoKeepsIt) {
    hud->ShowFreezeButton(true);
    Press();
    EXPECT_TRUE(red->Frozen());
    EXPECT_TRUE(neutral->Frozen());
    EXPECT_FALSE(blue->Frozen());
    EXPECT_FLOAT_EQ(blue->_score, static_cast<float>(blue->maxScore)) << "topped up";
    EXPECT_FALSE(hud->IsFreezeButtonShowing());
    Run(3);
    EXPECT_TRUE(red->Frozen()) << "the video was watched";
    EXPECT_FALSE(AudioManager::Instance()->IsMusicHeldSilent());
}

TEST_F(HudFreezeTest, AFailedVideoTakesTheFreezeBackTwoGameSecondsLater) {
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Failed);
    hud->ShowFreezeButton(true);
    Press();
    ASSERT_TRUE(red->Frozen());
    Run(1.9);
    EXPECT_TRUE(red->Frozen()) << "the video has not come yet";
    // A paused level holds the wait: game time.
    sandbox->level()->Pause();
    Run(3);
    EXPECT_TRUE(red->Frozen());
    sandbox->level()->Resume();
    Run(0.2);
    EXPECT_FALSE(red->Frozen());
    EXPECT_FALSE(neutral->Frozen());
    EXPECT_FALSE(AudioManager::Instance()->IsMusicHeldSilent()) << "the music came back";
}

TEST_F(HudFreezeTest, ALevelThatEndsBeforeTheVideoAsksNothingAndTakesNothingBack) {
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Failed);
    hud->ShowFreezeButton(true);
    Press();
    // The player's last building falls within the two seconds: the level is lost.
    blue->SetTeam(BuildingTeam::RED);
    blue->OnCaptured.Invoke(blue, BuildingTeam::BLUE, red);
    ASSERT_TRUE(sandbox->level()->GameFinished());
    Run(3);
    // A failed video would have thawed red: no video was asked for a level that is over.
    EXPECT_TRUE(red->Frozen());
    EXPECT_FALSE(AudioManager::Instance()->IsMusicHeldSilent());
}

}  // namespace
}  // namespace lf
