// The result screens' pieces: the meter's swing and stop, the rewarded-video button's states (free, shown,
// waiting with its checks, giving up without telling its owner), the coin counter's format and flying
// coins (bounded and pooled), the floating notices' reuse, the win-streak bar's steps and the match chart.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/MatchHistory.h"
#include "economy/Rewards.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiLabel.h"
#include "services/LocManager.h"
#include "services/ZUManager.h"
#include "services/tuning/WinStreakConfig.h"
#include "ui/GameUi.h"
#include "ui/ResultCounters.h"
#include "ui/ResultWidgets.h"
#include "ui/WidgetFixture.h"

namespace lf {
namespace {

// Drives the result screens' widgets frame by frame on a fresh canvas and reads back their public
// state and label texts. The fixtures for the video button and the streak bar build on this one,
// adding recorded callbacks and helpers for tuning and streak. The video answer, the language, the
// tuning and the saved values are static state shared by the whole process, so a test sets what it
// needs before the press or the Init that reads it. Time moves only through Tick and Run, which
// lets a test look just before and just after a delay ends.
class RewardWidgetsTest : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        PreferenceStore::OpenInMemory();
        Tamber::Reset();
        // The expected texts further down, such as "Captures 3", are English, so the language is
        // pinned whatever the machine uses.
        LocManager::SetLanguageOverride("en");
        canvas = MakeCanvas();
    }
    void TearDown() override {
        // Tamber and the language override are static and outlive the fixture, so they are put
        // back here before the base class tears the world down.
        Tamber::Reset();
        LocManager::SetLanguageOverride("");
        WidgetTest::TearDown();
    }
    Canvas* canvas = nullptr;
};

TEST_F(RewardWidgetsTest, TheMeterSwingsFromTheMiddleAndStopsWhereItIs) {
    MultiplierMeter* meter = MultiplierMeter::Create(canvas->rect(), 900);
    meter->Go();
    // The sine formula would give 0.5 at phase 0, so this first value is a case of its own and the
    // swing joins the formula one frame later.
    EXPECT_FLOAT_EQ(meter->t, 0) << "the first frame starts at the track's start";
    // Every later frame: t = 0.5 + 0.5 sin(phase), the phase growing 4.5 radians a second.
    for (int f = 1; f <= 30; ++f) {
        Tick();
        // Frame 1 gives 0.5 + 0.5 sin(0.075), about 0.537. The top is reached near frame 21, so 30
        // frames also cover the turn back, and the tolerance leaves room for a phase summed in
        // floats.
        EXPECT_NEAR(meter->t, 0.5f + 0.5f * std::sin(4.5f * f / 60.0f), 1e-4f) << f;
    }
    // At frame 30 the needle is in mid-swing, so a meter that ignored Stop would show a clearly
    // different t after the next second.
    meter->Stop();
    const float stopped = meter->t;
    Run(1);
    EXPECT_FLOAT_EQ(meter->t, stopped);
    // The needle sits at t along the track and the label under it is green.
    meter->t = 0.5f;
    // With the meter stopped, t is written by hand and Apply redraws the arrow and the label
    // colours from it without a frame.
    meter->Apply();
    const int lit = static_cast<int>(0.5f * static_cast<float>(meter->multipliers.size()));
    // The loop compares "is green" with "is the lit index" for each label, so it fails both when
    // the right one stays dark and when a second one lights up.
    for (size_t i = 0; i < meter->multipliers.size(); ++i)
        EXPECT_EQ(meter->multipliers[i]->color.g > 0.79f && meter->multipliers[i]->color.r < 0.31f,
                  static_cast<int>(i) == lit)
            << i;
    const float x0 = meter->multipliers.front()->rect()->anchoredPosition.x;
    const float x1 = meter->multipliers.back()->rect()->anchoredPosition.x;
    // Half way along the track is the midpoint between the first and the last label.
    EXPECT_NEAR(meter->arrow->anchoredPosition.x, (x0 + x1) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(meter->GetMultiplier(), 5);
}

// A rewarded-video button whose two callbacks write into the fixture: answers keeps each result in
// order and started counts the videos begun. Tests set Tamber's answer first and then press.
class RVButtonTest : public RewardWidgetsTest {
protected:
    void SetUp() override {
        RewardWidgetsTest::SetUp();
        UiButton* b = UiButton::Create(canvas->rect(), "rv.test", "button_primary", "Watch");
        b->rect()->Place({0.5f, 0.5f}, {0, 0}, {400, 150});
        rv = b->gameObject().AddComponent<RVButton>();
        rv->rvType = "test_placement";
        rv->onRVCompleteCallBack = [this](bool ok) { answers.push_back(ok); };
        rv->onAdStartedCallBack = [this] { ++started; };
        button = b;
        Tick();
    }
    // A failed ASSERT here leaves only this helper, so the calling test goes on to its next line.
    void Click() { ASSERT_EQ(button->Press(), UiButton::PressResult::Clicked); }
    UiButton* button = nullptr;
    RVButton* rv = nullptr;
    std::vector<bool> answers;
    int started = 0;
};

TEST_F(RVButtonTest, FreeOrWatchedOrFailedTheOwnerHearsOnce) {
    rv->isFree = true;
    // No video is on offer, so a free button that asked for one would start waiting instead of
    // granting.
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Unavailable);
    Click();
    EXPECT_EQ(answers, (std::vector<bool>{true})) << "free: granted without any video";
    EXPECT_EQ(started, 0);
    rv->isFree = false;
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Completed);
    Click();
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Failed);
    Click();
    // No frame runs between the presses, so the results arrive within the press itself. The failed
    // video still counts as started, which makes two starts for three answers.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(rv->status(), RVButtonStatusEnum::Idle);
    EXPECT_TRUE(rv->enabled());
}

TEST_F(RVButtonTest, NoVideoMakesItsChecksThenAnErrorAndTellsNobody) {
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Unavailable);
    Click();
    EXPECT_EQ(rv->status(), RVButtonStatusEnum::RVLoading);
    EXPECT_TRUE(rv->IsSpinnerShown());
    EXPECT_FALSE(rv->enabled()) << "switched off while it waits";
    // Click still expects Clicked here: the UiButton takes the press, and it is the RVButton,
    // switched off above, that does nothing with it.
    Click();  // a press while waiting is refused
    Run(1.9);
    EXPECT_EQ(rv->status(), RVButtonStatusEnum::RVLoading);
    // This makes 2.1 seconds since the first press, so the wait has to give up between 1.9 and 2.1
    // seconds. A second press that restarted the wait would push the error past this point.
    Run(0.2);
    EXPECT_EQ(rv->status(), RVButtonStatusEnum::RVError);
    EXPECT_EQ(rv->currentReattempt(), rv->reattemptNb);
    EXPECT_TRUE(rv->IsErrorShown());
    // The error clears by itself, and the button is ready again without another press.
    Run(0.55);
    EXPECT_EQ(rv->status(), RVButtonStatusEnum::Idle);
    EXPECT_FALSE(rv->IsErrorShown());
    EXPECT_FALSE(rv->IsSpinnerShown());
    EXPECT_TRUE(rv->enabled());
    EXPECT_TRUE(answers.empty()) << "the owner is never told of a wait that gave up";
    EXPECT_EQ(started, 0);
}

TEST_F(RVButtonTest, AVideoThatArrivesWhileWaitingIsShown) {
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Unavailable);
    Click();
    Run(0.6);  // two checks made, the third under way
    EXPECT_EQ(rv->currentReattempt(), 3);
    Tamber::SetRewardedVideoAnswer(Tamber::VideoAnswer::Completed);
    // The next check falls within these 0.3 seconds and finds the video. The wait then ends early,
    // well before the two seconds after which it would give up.
    Run(0.3);
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(rv->status(), RVButtonStatusEnum::Idle);
    EXPECT_FALSE(rv->IsSpinnerShown());
}

TEST_F(RewardWidgetsTest, TheCounterGroupsThousandsAndCountsUp) {
    auto* counter = GameUi::Install()->GetOrCreate<CoinContainerUi>();
    ASSERT_NE(counter, nullptr);
    counter->Show(true);
    // 999 and 1000 lie on either side of the first separator, and -4200 shows that the sign is not
    // counted as a digit when grouping.
    for (auto [v, text] : {std::pair{0, "0"}, std::pair{999, "999"}, std::pair{1000, "1,000"},
                           std::pair{1234567, "1,234,567"}, std::pair{-4200, "-4,200"}}) {
        counter->SetAmount(v);
        EXPECT_EQ(counter->coinText->text(), text);
    }
    counter->SetAmount(100);
    // The first call sets the label at once; the second, with true, counts up to the new amount
    // over several frames.
    counter->SetAmount(200, true);
    EXPECT_EQ(counter->ShownAmount(), 100) << "the count starts from the amount shown";
    Run(0.25);
    EXPECT_GT(counter->ShownAmount(), 100);
    EXPECT_LT(counter->ShownAmount(), 200);
    // At 0.25 seconds the count is part way and at 0.55 it must be done, so its length lies
    // between the two.
    Run(0.3);
    EXPECT_EQ(counter->ShownAmount(), 200);
}

// 100 to 103 flies no coin (a third of 3 truncates to 0) but still counts up; a huge reward flies at most
// kMaxFlyingCoins; the coins go back to the pool and are reused.
TEST_F(RewardWidgetsTest, FlyingCoinsAreBoundedAndPooled) {
    auto* counter = GameUi::Install()->GetOrCreate<CoinContainerUi>();
    counter->Show(true);
    counter->SetAmount(100);
    counter->AnimateAmound({0, 0}, 100, 103);
    Tick();
    EXPECT_EQ(counter->FlyingCoins(), 0);
    // With the frame already run this comes to about 1.12 seconds, just inside the label's delay;
    // the next 0.6 seconds cover the rest of it and the count.
    Run(1.1);
    EXPECT_EQ(counter->ShownAmount(), 100) << "the label waits 1.15 s";
    Run(0.6);
    EXPECT_EQ(counter->ShownAmount(), 103);

    counter->AnimateAmound({0, -400}, 103, 100103);
    Tick();
    EXPECT_EQ(counter->FlyingCoins(), EndLevelRewards::kMaxFlyingCoins);
    Run(2.5);
    EXPECT_EQ(counter->FlyingCoins(), 0);
    EXPECT_EQ(counter->ShownAmount(), 100103);
    // Landed coins stay children of the counter while they wait in the pool, so the child count
    // shows whether a later flight makes new ones.
    const size_t made = counter->rect()->transform().children().size();
    // A gain of 300 is still enough to reach the cap, so this flight needs as many coins as the
    // pool holds.
    counter->AnimateAmound({0, -400}, 0, 300, false);
    Tick();
    EXPECT_EQ(counter->FlyingCoins(), EndLevelRewards::kMaxFlyingCoins);
    EXPECT_EQ(counter->rect()->transform().children().size(), made) << "the pooled coins were reused";
}

TEST_F(RewardWidgetsTest, FloatingNoticesReuseTheirItems) {
    auto* notices = GameUi::Install()->GetOrCreate<UIFloatText>();
    // The bridge's notice reaches the screen set's stack.
    ZUManager::ShowFloatText("Not enough coins!");
    EXPECT_TRUE(notices->isShown());
    notices->ShowFloatTxt("Not enough coins!", "coin");
    // One item comes from the bridge and one from the direct call: equal texts are not merged.
    EXPECT_EQ(notices->ShownItems(), 2u);
    EXPECT_EQ(notices->MadeItems(), 2u);
    Run(1.25);
    EXPECT_EQ(notices->ShownItems(), 0u);
    EXPECT_EQ(notices->IdleItems(), 2u);
    notices->ShowFloatTxt("Again");
    EXPECT_EQ(notices->MadeItems(), 2u) << "an idle item was reused";
    EXPECT_EQ(notices->ShownItems(), 1u);
}

// Tune sets the reward lists and Streak the current run of wins. Both come before the bar's Init
// in these tests.
class WinStreakBarTest : public RewardWidgetsTest {
protected:
    // The lists are indexed by wins, with entry 0 for no streak, so slot 1 shows entry 1: 110 and
    // 2 become "110%" and "+ 2".
    void Tune(std::vector<int> gold, std::vector<int> floors) {
        WinStreakConfig cfg;
        cfg.IsEnabled = true;
        cfg.StartWinStreakAtLevel = 5;
        cfg.ScoreBoostPerWin = std::move(gold);
        cfg.FloorBoostPerWin = std::move(floors);
        RemoteConfigLoader::Set(cfg);
    }
    void Streak(int s) {
        auto* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        // The manager is there to hold the streak; switched off, it does not run its own game flow
        // during the test's frames.
        gm->SetEnabled(false);
        gm->SetCurrentWinStreak(s);
    }
};

TEST_F(WinStreakBarTest, ShownFromTheTunedLevelOn) {
    Tune({100, 110, 125, 150}, {0, 2, 4, 6});
    Streak(1);
    WinStreakAdvancementUI* bar = WinStreakAdvancementUI::Create(canvas->rect());
    // Level 4 is one below the tuned start and level 5 is the start itself, so the limit is
    // inclusive. The same bar is used twice, so Init must also bring back a bar it has hidden.
    bar->Init(4);
    EXPECT_FALSE(bar->gameObject().activeSelf());
    bar->Init(5);
    EXPECT_TRUE(bar->gameObject().activeSelf());
    EXPECT_EQ(bar->slot1->floorRewardText->text(), "+ 2");
    EXPECT_EQ(bar->slot1->goldRewardText->text(), "110%");
    EXPECT_EQ(bar->slot3->floorRewardText->text(), "+ 6");
    EXPECT_EQ(bar->slot3->goldRewardText->text(), "150%");
}

TEST_F(WinStreakBarTest, EmptyListsGiveTheNeutralSteps) {
    Tune({}, {});
    Streak(2);
    WinStreakAdvancementUI* bar = WinStreakAdvancementUI::Create(canvas->rect());
    // Level 9 is past the start, so the bar is shown and its slots have to cope with lists that
    // lack their entries.
    bar->Init(9);
    for (WinStreakAdvancementSlotUI* s : {bar->slot1.Get(), bar->slot2.Get(), bar->slot3.Get()}) {
        EXPECT_EQ(s->floorRewardText->text(), "+ 0");
        EXPECT_EQ(s->goldRewardText->text(), "100%");
    }
}

// The step of the current streak fills two seconds after the bar opens; the ones below it are full at once;
// from the fourth win on all three are full and none animates.
TEST_F(WinStreakBarTest, TheCurrentStepFillsAfterTwoSeconds) {
    Tune({100, 110, 125, 150}, {0, 2, 4, 6});
    struct Case {
        int streak, animated;
        bool selected[3];
    };
    for (const Case c : {Case{1, 1, {false, false, false}}, Case{3, 3, {true, true, false}},
                         Case{4, 0, {true, true, true}}}) {
        SCOPED_TRACE(c.streak);
        // The reset removes the last case's GameManager with its streak, and the old canvas too,
        // so canvas must point at a new one before the bar is made.
        Engine::Reset();
        canvas = MakeCanvas();
        Streak(c.streak);
        WinStreakAdvancementUI* bar = WinStreakAdvancementUI::Create(canvas->rect());
        bar->Init(6);
        EXPECT_EQ(bar->AnimatedSlot(), c.animated);
        WinStreakAdvancementSlotUI* slots[] = {bar->slot1.Get(), bar->slot2.Get(), bar->slot3.Get()};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(slots[k]->IsSelectedShown(), c.selected[k]) << k;
            EXPECT_FLOAT_EQ(slots[k]->Fill(), c.selected[k] ? 1 : 0) << k;
        }
        // AnimatedSlot counts from 1 and uses 0 for none, so this also keeps the index below from
        // becoming -1.
        if (c.animated == 0) continue;
        WinStreakAdvancementSlotUI* s = slots[c.animated - 1];
        Run(1.9);
        EXPECT_FLOAT_EQ(s->Fill(), 0);
        // At 3.1 seconds the two-second delay and the fill are both over.
        Run(1.2);
        EXPECT_FLOAT_EQ(s->Fill(), 1);
        EXPECT_TRUE(s->IsSelectedShown());
    }
}

TEST_F(RewardWidgetsTest, TheChartShowsEachTeamsShareOverTheMatch) {
    MatchHistory h;
    h.Reset();
    auto at = [](int b, int r, int g) {
        return std::map<BuildingTeam, int>{
            {BuildingTeam::BLUE, b}, {BuildingTeam::RED, r}, {BuildingTeam::GREEN, g}};
    };
    // Shares are a team's part of the sample's total: 10, 10 and 20 of 40 give 0.25, 0.25 and 0.5.
    // The fourth team is not in the map and counts as 0.
    h.Sample(0, at(10, 10, 20));
    h.Sample(1, at(30, 10, 0));
    // Closing adds the final sample, which becomes the third column. The time label drops the half
    // second, so 75.5 reads 1:15.
    h.Close(75.5f, at(40, 0, 0));
    for (int i = 0; i < 3; ++i) h.CountCapture(BuildingTeam::BLUE);
    for (int i = 0; i < 12; ++i) h.CountUnitSent(BuildingTeam::BLUE);
    h.CountUnitSent(BuildingTeam::RED);
    MatchChart* chart = MatchChart::Create(canvas->rect(), {900, 340});
    chart->Show(h);
    ASSERT_EQ(chart->ColumnsUsed(), 3);
    EXPECT_EQ(chart->ColumnShares(0), (std::vector<float>{0.25f, 0.25f, 0.5f, 0}));
    EXPECT_EQ(chart->ColumnShares(1), (std::vector<float>{0.75f, 0.25f, 0, 0}));
    EXPECT_EQ(chart->ColumnShares(2), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(chart->timeText()->text(), "Time 1:15");
    EXPECT_EQ(chart->capturesText()->text(), "Captures 3");
    EXPECT_EQ(chart->unitsText()->text(), "Units sent 12") << "the player's own";

    // A long match is drawn over the chart's columns, first and last sample included.
    MatchHistory longer;
    longer.Reset();
    // Ten minutes at a sample a frame is 36001 samples, far more than a chart draws. Blue runs
    // from 1 to 100, so neighbouring samples differ and a wrong last column would show.
    for (int f = 0; f <= 600 * 60; ++f) longer.Sample(f / 60.0f, at(f % 100 + 1, 50, 0));
    chart->Show(longer);
    EXPECT_EQ(chart->ColumnsUsed(), MatchChart::kColumns);
    // The columns fill the plot (900 x 340 less its margins), placed before any layout ran.
    float right = 0, top = 0;
    for (Transform* t : chart->gameObject().transform().Find("Plot")->children()) {
        const UiRect* r = UiRect::Of(t->gameObject());
        // Cells from the earlier, shorter chart may be left switched off, and the plot can hold
        // other children, so neither may count towards the edges.
        if (t->gameObject().name() != "Cell" || !t->gameObject().activeSelf()) continue;
        right = std::max(right, r->anchoredPosition.x + r->sizeDelta.x);
        top = std::max(top, r->anchoredPosition.y + r->sizeDelta.y);
    }
    // The margins take 80 of the 900 width and 150 of the 340 height.
    EXPECT_NEAR(right, 820, 1.5f);
    EXPECT_NEAR(top, 190, 0.5f);
    const auto last = chart->ColumnShares(MatchChart::kColumns - 1);
    const auto& end = longer.points().back().scores;
    // Green is 0 throughout, so blue and red alone make up the total.
    EXPECT_FLOAT_EQ(last[0], static_cast<float>(end[0]) / static_cast<float>(end[0] + end[1]));
}

}  // namespace
}  // namespace lf
