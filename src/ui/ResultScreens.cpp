// The victory and defeat screens.
#include "ui/ResultScreens.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "battle/LevelManager.h"
#include "economy/Rewards.h"
#include "platform/GameObject.h"
#include "platform/Tamber.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "services/Tuning.h"
#include "services/ZUManager.h"
#include "services/tuning/PowerUpsConfig.h"
#include "services/tuning/ProgressionStarsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "services/tuning/SkipLevelConfig.h"
#include "services/tuning/WinStreakConfig.h"
#include "ui/GameUi.h"
#include "ui/ResultCounters.h"
#include "ui/ResultSequence.h"
#include "ui/ResultWidgets.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Builds and runs the screens that end a level: a victory screen in two variants and a defeat
// screen. A template builds each one, and Init resets it for every level. On victory OnOpen starts
// IOpen, which plays the entrance, pays the coins and only then shows the claim buttons; the
// variants supply the title, the base reward and the entrance animation. Every way out passes a
// one-time flag (_exitStarted or _leaving), hides the result screens and hands over to
// GameManager. Advertisement callbacks hold a Ref, because the screen may be gone when they
// arrive.
constexpr const char* kMultiplierPlacement = "double_mfzs";

void Click() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
}

UiImage* Picture(UiRect* parent, const char* name, const std::string& sprite, Color color = Color::White()) {
    UiImage* img = UiImage::Create(parent, name, sprite, color);
    // Decorative images let the pointer through, so one laid over a button, such as the video
    // mark, does not take the tap meant for the button.
    img->raycastTarget = false;
    return img;
}

// A ribbon with a title on it, its top edge at a height from the top. (Boxes placed with the anchor and
// pivot (0.5, 1) give their top edge; all heights below are canvas units down from the top.)
UiLabel* Ribbon(UiRect* parent, float y, const char* sprite = "ribbon") {
    UiImage* ribbon = Picture(parent, "Ribbon", sprite);
    ribbon->type = UiImage::Type::Sliced;
    ribbon->rect()->Place({0.5f, 1.0f}, {0, y}, {880, 190});
    UiLabel* text = UiStyle::TextLabel(ribbon->rect(), "LevelText", "", kTitle, kWhite);
    text->rect()->Stretch(90, 40, 90, 50);
    text->SetOverflow(TextOverflow::ShrinkToFit);
    return text;
}

// A small video mark in the corner of a button.
UiRect* VideoMark(UiButton* b) {
    UiImage* mark = Picture(b->rect(), "VideoMark", "icon_videocam", kWhite);
    mark->rect()->Place({0.0f, 0.5f}, {34, 6}, {64, 64});
    return mark->rect();
}

// The exits use this instead of Instance(): a GameManager that is disabled counts as none, and
// then the screens are hidden but no next step is started.
GameManager* Flow() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->isActiveAndEnabled() ? gm : nullptr;
}

// Whether an offer paid by an advertisement can be made: a full-screen one when the record says so and one
// is there, else a rewarded video.
bool AdAvailable(bool useFS) {
    return (useFS && Tamber::IsInterstitialAvailable()) || Tamber::IsRewardedVideoAvailable();
}
}  // namespace

// ---- the victory screen -----------------------------------------------------------------------------------

void LevelCompleteUi::BuildScreen() {
    SetUpScreen();
    UiImage* shade = Backdrop(rect());
    bg = shade;
    UiRect* c = UiRect::Create("Content", rect());
    c->Stretch();
    _content = c;
    // The button handlers below hold this Ref and not a raw this, so a tap that arrives after the
    // screen is gone does nothing.
    Ref<LevelCompleteUi> self = this;

    levelText = Ribbon(c, -150);
    // The campaign variant adds its stars and mascot here. It builds under content(), so the
    // Content box has to exist by now.
    BuildVariant();

    chart = MatchChart::Create(c, {900, 340});
    UiRect::Of(chart->gameObject())->Place({0.5f, 1.0f}, {0, -720}, {900, 340});

    UiLabel* reward = UiStyle::TextLabel(c, "Reward", "", kHeading, kWhite);
    reward->rect()->Place({0.5f, 1.0f}, {0, -1090}, {900, 80});
    rewardText = reward;
    UiLabel* bonus = UiStyle::TextLabel(c, "WinStreakBonus", "", kBody, kGold);
    bonus->rect()->Place({0.5f, 1.0f}, {0, -1170}, {900, 56});
    rewardBonusWinStreakText = bonus;

    WinStreakUI = WinStreakAdvancementUI::Create(c);
    UiRect::Of(WinStreakUI->gameObject())->Place({0.5f, 1.0f}, {0, -1250}, {940, 170});

    meter = MultiplierMeter::Create(c, 900);
    UiRect::Of(meter->gameObject())->Place({0.5f, 1.0f}, {0, -1450}, {900, 130});

    UiButton* green = TextButton(c, "result.claim", "button_primary", Loc("Generic.Continue"));
    green->rect()->Place({0.5f, 1.0f}, {0, -1610}, {640, 160});
    green->onClick.Add([self] {
        if (LevelCompleteUi* s = self.Get()) s->_OnGreenButtonClicked();
    });
    button = green;
    auto* claimButton = green->gameObject().AddComponent<RVClaimButton>();
    claimButton->buttonText = green->caption();
    claim = claimButton;
    adButtonContent = VideoMark(green);

    UiButton* noThanks = UiButton::Create(c, "result.nothanks", "", "", kBody);
    noThanks->rect()->Place({0.5f, 1.0f}, {0, -1780}, {460, 90});
    UiLabel* noThanksLabel = LocLabel(noThanks->rect(), "Text", Loc("Result.NoThanks"), kBody, kCloud);
    noThanksLabel->rect()->Stretch();
    noThanks->onClick.Add([self] {
        if (LevelCompleteUi* s = self.Get()) s->_OnNoThanksClicked();
    });
    noThanksButton = noThanks;
    noThanksText = noThanksLabel;

    // The row of menu buttons with the claim in it (the "auto_start" cohort's layout).
    UiRect* row = UiRect::Create("MenuButtonLayout", c);
    // Same height as the green button: ShowClaimButtons picks one of the two by cohort, so they do
    // not show together.
    row->Place({0.5f, 1.0f}, {0, -1610}, {900, 160});
    auto* layout = row->gameObject().AddComponent<MenuButtonLayout>();
    UiButton* rowClaim = TextButton(row, "result.claimrow", "button_primary", Loc("Generic.Continue"));
    rowClaim->rect()->Place({0.5f, 0.5f}, {90, 0}, {620, 160});
    // Shares its handler with the green button, so one buttonClicked flag guards both layouts.
    rowClaim->onClick.Add([self] {
        if (LevelCompleteUi* s = self.Get()) s->_OnGreenButtonClicked();
    });
    auto* rowClaimButton = rowClaim->gameObject().AddComponent<RVClaimButton>();
    rowClaimButton->buttonText = rowClaim->caption();
    layout->_rvClaimButton = rowClaimButton;
    layout->_rvAdContent = VideoMark(rowClaim);
    UiButton* rowMenu = IconButton(row, "result.menurow", "home");
    rowMenu->rect()->Place({0.5f, 0.5f}, {-330, 0}, {168, 176});
    rowMenu->onClick.Add([self] {
        if (LevelCompleteUi* s = self.Get()) s->_OnMenuButtonClicked();
    });
    menuButtonHandler = layout;

    UiButton* menu = IconButton(c, "result.menu", "home");
    menu->rect()->Place({0.0f, 0.0f}, {40, 40}, {168, 176});
    menu->onClick.Add([self] {
        if (LevelCompleteUi* s = self.Get()) s->_OnMenuButtonClicked();
    });

    // A child of the screen and not of Content, so Shake, which moves Content, leaves the confetti
    // in place.
    confetti = UiConfetti::Create(rect());
}

// Puts the screen back to where it stood before any result: claim controls, No Thanks button and
// meter hidden, texts emptied, one-time flags lowered. IOpen brings the controls back step by
// step, so there is no claim button to tap before the reward has been paid.
void LevelCompleteUi::Init(int level) {
    _completedLevel = level;
    if (UiImage* shade = bg.Get()) {
        _bgFade.Kill();
        // The shade still has kBackgroundAlpha from the last level, so it is cleared first;
        // otherwise the fade would have nothing to do.
        shade->color.a = 0;
        _bgFade = DOFade(shade, kBackgroundAlpha, 0.5f).SetUpdate(true);
    }
    if (MenuButtonLayout* row = menuButtonHandler.Get()) {
        row->SetActive(false, false);
        row->Init(meter.Get());
        row->UpdateLoc();
    }
    if (UiButton* b = button.Get()) {
        b->gameObject().SetActive(false);
        // Claim switches this off before its video; the next level needs it back.
        b->interactable = true;
    }
    if (RVClaimButton* c = claim.Get()) {
        c->Init(meter.Get());
        c->StopTextLoop();
        c->UpdateLoc();
    }
    if (UiButton* b = noThanksButton.Get()) b->gameObject().SetActive(false);
    if (MultiplierMeter* m = meter.Get()) {
        // This level's meter has not run yet.
        m->ResetNeedle();
        m->gameObject().SetActive(false);
    }
    if (UiLabel* l = rewardText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText("");
    }
    if (UiLabel* l = rewardBonusWinStreakText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText("");
        // With the streak off in the tuning the line is hidden altogether; with it on the line
        // stays empty until ICoinReward finds a bonus of at least 1.
        l->gameObject().SetActive(RemoteConfigLoader::Get<WinStreakConfig>().IsEnabled);
    }
    if (UiLabel* l = noThanksText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText(LocManager::Get("Result.NoThanks"));
    }
    _totalCoinsEarned = 0;
    coinsEarned = 0;
    _bonus = 0;
    // buttonClicked or _exitStarted left over from the last level would make every button handler
    // return at once.
    buttonClicked = false;
    showMultiplier = false;
    _rvMultiplierShown = false;
    _exitStarted = false;
    // Each level's screen reports its own video: the flag of an earlier level's claim does not carry over.
    _rvWatched = false;
    if (WinStreakAdvancementUI* w = WinStreakUI.Get()) w->Init(level);
    if (MatchChart* c = chart.Get()) {
        const LevelManager* lm = LevelManager::Instance();
        // Without a level there is no history to draw, so the chart's box is hidden too.
        c->gameObject().SetActive(lm != nullptr);
        if (lm) c->Show(lm->history);
    }
}

void LevelCompleteUi::OnOpen() {
    // Two IOpen routines side by side would each run ICoinReward and pay the level's coins, so an
    // earlier one is stopped first.
    StopRoutine(_opening);
    _opening = StartRoutine(IOpen());
}

void LevelCompleteUi::OnClose() {
    // These routines would otherwise go on showing controls and starting tweens after the close;
    // INoThanksLater, for one, acts 2.5 s after it was started.
    StopRoutine(_opening);
    StopRoutine(_noThanksLater);
    StopRoutine(_variant);
    if (MultiplierMeter* m = meter.Get()) m->Stop();
}

CoinContainerUi* LevelCompleteUi::Counter() const {
    GameUi* ui = GameUi::Instance();
    return ui ? ui->GetOrCreate<CoinContainerUi>() : nullptr;
}

// Runs the victory in order: sound, an interstitial if one is ready, the variant's animation,
// confetti, crowns, coins, then the meter and the buttons. ICoinReward is awaited because it
// decides showMultiplier, which every later step reads.
Routine LevelCompleteUi::IOpen() {
    clickedCoinMultiplierButton = false;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayLevelComplete();
    GameManager* gm = GameManager::Instance();
    // A tutorial win leaves out the interstitial but keeps the same 0.6 s wait.
    if (gm && gm->WasTutorial()) {
        co_await Wait(0.6);
    } else {
        co_await NextFrame();
        if (Tamber::IsInterstitialAvailable()) Tamber::ShowInterstitial({}, false, "level_complete");
        co_await Wait(0.6);
    }
    StopRoutine(_variant);
    // Started but not awaited, so the stars run alongside the confetti and the coins. The handle
    // lets OnClose stop it.
    _variant = StartRoutine(ShowVariantAnimation());
    co_await Wait(0.1);
    if (AudioManager* audio = AudioManager::Instance();
        audio && !RemoteConfigLoader::Get<RemoteConfigSettings>().prolongedWin)
        audio->PlayHandClap();
    if (UiConfetti* c = confetti.Get()) {
        // The last sibling is drawn on top, so the confetti falls in front of the content.
        c->transform().SetAsLastSibling();
        c->Play();
    }
    ShowCrownCollectionAnimation();
    co_await ICoinReward();
    if (showMultiplier) {
        co_await Wait(1);
        if (MultiplierMeter* m = meter.Get()) {
            m->gameObject().SetActive(true);
            m->Go();
        }
        // Raised together with the meter, a second after showMultiplier was decided.
        // _OnGreenButtonClicked starts a video only when both are set.
        _rvMultiplierShown = true;
        Tamber::OnRewardedVideoButtonShown("coin_multiplier");
    }
    if (gm) gm->AttemptAppReview();
    ShowLevelTextAnimation();
    // Without an offer the same button is a plain Continue, so it loses its video mark.
    if (UiRect* ad = adButtonContent.Get()) ad->gameObject().SetActive(showMultiplier);
    ShowClaimButtons(showMultiplier);
    if (showMultiplier) {
        StopRoutine(_noThanksLater);
        _noThanksLater = StartRoutine(INoThanksLater());
    }
}

// The level's coins: the base, the streak's bonus, into the balance and the counter.
Routine LevelCompleteUi::ICoinReward() {
    CoinContainerUi* counter = Counter();
    GameManager* gm = GameManager::Instance();
    // Read before the balance changes: the counter starts at this old value and ends at fromCoins
    // + total.
    const int fromCoins = gm ? gm->Coins() : 0;
    if (counter) {
        counter->transform().SetAsLastSibling();
        counter->Show(true, true, 0.2f);
        counter->SetAmount(fromCoins);
    }
    co_await Wait(1);
    const int base = CalculateCoinsEarned();
    const int total =
        EndLevelRewards::TotalWithStreak(base, gm ? gm->CurrentWinStreakGoldMultiplier() : 1.0f);
    const int bonus = total - base;
    coinsEarned = base;
    _bonus = bonus;
    if (UiLabel* l = rewardText.Get())
        l->SetText(LocManager::Get("Generic.Reward") + ": <sprite=0> " + std::to_string(base));
    if (UiLabel* l = rewardBonusWinStreakText.Get())
        l->SetText(bonus >= 1 ? LocManager::Format("Result.WinStreakBonus", bonus) : std::string());
    // The balance changes before the animation starts, so the coins are paid even when the screen
    // closes while they are still flying.
    if (gm) gm->ChangeCoinBalance(total);
    // The streak's bonus is included, so the meter multiplies the whole sum and not just the base.
    _totalCoinsEarned = total;
    if (counter)
        counter->AnimateAmound(counter->PointOf(rewardText ? rewardText->rect() : nullptr), fromCoins,
                               fromCoins + total);
    const MultiplierMeter* m = meter.Get();
    // Sent after the balance change, so current_coins already contains coins_earned.
    AnalyticsManager::SendEvent(AnalyticsData("finish_menu")
                                    .Add("level_number", gm ? gm->LevelProgress() : 0)
                                    .Add("game_count", AnalyticsManager::GameCount())
                                    .Add("current_coins", gm ? gm->Coins() : 0)
                                    .Add("coins_earned", total)
                                    .Add("multiplier_value", m ? m->GetMultiplier() : 2.0f)
                                    .Add("rv_watched", _rvWatched));
    // The offer needs both a large enough total and a ready video. It is decided once per level,
    // so a video that becomes ready later does not change the buttons.
    showMultiplier = total >= EndLevelRewards::kMinimumCoinsForMultiplier &&
                     ZUManager::IsADReady(kMultiplierPlacement, true);
}

void LevelCompleteUi::ShowClaimButtons(bool offered) {
    // The "auto_start" cohort gets the row with the menu button beside the claim; everyone else
    // gets the single green button.
    const bool row = Tamber::GetPlayerCohort() == "auto_start";
    if (UiButton* b = button.Get()) b->gameObject().SetActive(!row);
    if (MenuButtonLayout* l = menuButtonHandler.Get()) {
        l->SetActive(row, row && offered);
        if (row && offered) l->OnMultiplierShowed(_totalCoinsEarned);
    }
    // The running text is given the same sum that Claim multiplies.
    if (!row && offered)
        if (RVClaimButton* c = claim.Get()) c->ProcessMultiplierTextLoop(_totalCoinsEarned);
}

Routine LevelCompleteUi::INoThanksLater() {
    co_await Wait(2.5);
    // A claim tapped during the wait has set buttonClicked, and the No Thanks handler would then
    // refuse the tap, so the button is not brought up.
    if (!buttonClicked)
        if (UiButton* b = noThanksButton.Get()) b->gameObject().SetActive(true);
}

// One button with two meanings: without a shown offer it leaves by the reward path, with one it
// starts the video. buttonClicked is raised before either, so further taps on the claim, menu or
// No Thanks buttons are ignored while the video runs.
void LevelCompleteUi::_OnGreenButtonClicked() {
    if (buttonClicked || _exitStarted) return;
    buttonClicked = true;
    Click();
    if (!showMultiplier || !_rvMultiplierShown) {
        ExitByRewardPath();
        return;
    }
    clickedCoinMultiplierButton = true;
    Claim();
}

void LevelCompleteUi::Claim() {
    MultiplierMeter* m = meter.Get();
    // The needle is stopped before GetMultiplier is read below, so the player is paid for the
    // place where it came to rest.
    if (m) m->Stop();
    if (RVClaimButton* c = claim.Get()) c->StopTextLoop();
    if (UiButton* b = button.Get()) b->interactable = false;
    GameManager* gm = GameManager::Instance();
    // The balance, the multiplier and the extra coins are fixed here and copied into the callback,
    // so nothing that changes during the video alters the sum paid.
    const int currentCoins = gm ? gm->Coins() : 0;
    const float multiplier = m ? m->GetMultiplier() : 1.0f;
    // ICoinReward has already paid the plain total, so only the difference is due: if the meter
    // turns 100 into 300, extra is 200, and a watched video brings _totalCoinsEarned to 300.
    const int extra = EndLevelRewards::CoinsFromMeter(multiplier, _totalCoinsEarned) - _totalCoinsEarned;
    Ref<LevelCompleteUi> self = this;
    Tamber::ShowRewardedVideo(
        [self, currentCoins, extra, multiplier](bool success) {
            LevelCompleteUi* s = self.Get();
            if (!s) return;
            CoinContainerUi* counter = s->Counter();
            GameManager* flow = GameManager::Instance();
            // A failed video pays nothing, but the way out still goes on: the claim button is off
            // and buttonClicked is set, so the player would otherwise be stuck here.
            if (!success) {
                if (counter) counter->SetAmount(currentCoins);
                s->_rvWatched = false;
                s->ExitByRewardPath();
                return;
            }
            // It may be up already if the claim was tapped more than 2.5 s after the offer
            // appeared.
            if (UiButton* b = s->noThanksButton.Get()) b->gameObject().SetActive(false);
            s->_rvWatched = true;
            s->_totalCoinsEarned += extra;
            if (counter)
                counter->AnimateAmound({0, 200}, currentCoins, currentCoins + extra, true, 0.2f, 0.25f);
            if (flow) flow->ChangeCoinBalance(extra);
            AnalyticsManager::SendEvent(AnalyticsData("rv_coins_multiplier")
                                            .Add("level_number", flow ? flow->LevelProgress() : 0)
                                            .Add("game_count", AnalyticsManager::GameCount())
                                            .Add("current_coins", flow ? flow->Coins() : 0)
                                            .Add("coins_earned", static_cast<float>(extra))
                                            .Add("multiplier_value", multiplier));
            s->StopRoutine(s->_exitLater);
            // Two seconds outlast the last coin's flight (at most 1.6 s) and the label's count,
            // which ends after 1.65 s.
            s->_exitLater = s->StartRoutine(s->IExitLater(2));
        },
        kMultiplierPlacement);
}

Routine LevelCompleteUi::IExitLater(float seconds) {
    co_await Wait(seconds);
    ExitByRewardPath();
}

void LevelCompleteUi::_OnNoThanksClicked() {
    if (buttonClicked || _exitStarted) return;
    buttonClicked = true;
    Click();
    if (MultiplierMeter* m = meter.Get()) m->Stop();
    // This way skips ExitByRewardPath, and with it the mini-game, so the flag that method would
    // raise is raised here.
    _exitStarted = true;
    SkinOfferStep();
    // The bridge's "level_win" placement would show here; the bridge glue of this build has none.
}

void LevelCompleteUi::_OnMenuButtonClicked() {
    if (buttonClicked || _exitStarted) return;
    buttonClicked = true;
    _exitStarted = true;
    Click();
    // Leaving for the menu takes neither the mini-game nor the skin offer step; the screens go
    // first, then the game flow is told.
    ResultSequence::HideResultScreens();
    if (GameManager* gm = Flow()) gm->OnMenuButtonPressed();
}

void LevelCompleteUi::ExitByRewardPath() {
    // A tap, a failed video and IExitLater all lead here. The flag lets the first one through, so
    // the mini-game and the next level are started once.
    if (_exitStarted) return;
    _exitStarted = true;
    // The mini-game of the games played so far (this one counted): the tenth game opens the
    // every-ten-games placement.
    Ref<LevelCompleteUi> self = this;
    // The way on continues in the callback, so the next level waits until ShowMinigame reports
    // back.
    EconomyBridge::ShowMinigame(EndLevelRewards::WonGamePlacement(Tamber::GetGamesPlayedCount()), [self] {
        if (LevelCompleteUi* s = self.Get()) s->SkinOfferStep();
    });
}

void LevelCompleteUi::SkinOfferStep() {
    // The light skin shop's offer joins here with the shops; without it the way goes straight on.
    LastStep();
}

void LevelCompleteUi::LastStep() {
    // With power-ups off and the shop feedback on, the power shop would come first; it joins with the
    // power-ups. The next level.
    ResultSequence::HideResultScreens();
    if (GameManager* gm = Flow()) gm->OnContinueButtonPressed();
}

// The base has no animation of its own; it ends at once, so IOpen can start it without asking
// which variant is running.
Routine LevelCompleteUi::ShowVariantAnimation() {
    co_return;
}

void LevelCompleteUi::ShowLevelTextAnimation() {
    UiLabel* l = levelText.Get();
    if (!l) return;
    // The label's parent is the ribbon image, so title and ribbon are punched as one. The
    // campaign's Init hides that ribbon, which makes this the moment its title appears.
    UiRect* ribbon = l->rect()->parentRect();
    if (!ribbon) return;
    ribbon->gameObject().SetActive(true);
    _levelPunch.Kill();
    // A punch that was cut short leaves the scale somewhere in between; starting from exactly 1
    // keeps repeated punches from adding up.
    ribbon->transform().SetLocalScale(Vector3(1));
    _levelPunch = DOPunchScale(ribbon->transform(), Vector3(0.3f), 0.5f, 10, 1).SetUpdate(true);
}

void LevelCompleteUi::Shake(float delay) {
    UiRect* c = _content.Get();
    if (!c) return;
    Ref<UiRect> ref = c;
    // A raw pointer into this screen, usable in the tween because SetLink(this) below ties the
    // tween to the screen's life.
    RandomGenerator* random = &_shakeRandom;
    _shake.Kill();
    _shake = TweenFacility::Float(0, 1, 0.2f,
                                  [ref, random](float v) {
                                      UiRect* r = ref.Get();
                                      if (!r) return;
                                      // The circle shrinks as v grows: 100 units at v = 0, 50 at v
                                      // = 0.5. At v = 1 the position is written as exactly zero,
                                      // so Content ends where it belongs.
                                      const float strength = 100 * (1 - v);
                                      r->anchoredPosition =
                                          v >= 1 ? Vector2(0) : random->InsideUnitCircle() * strength;
                                  })
                 .SetDelay(delay)
                 .SetEase(Ease::Linear)
                 .SetUpdate(true)
                 .SetLink(this);
}

// Reads the outcome of ShowClaimButtons from whether the row is active. The two ids repeat those
// given in BuildScreen and have to change with them.
std::string LevelCompleteUi::ForwardButtonId() const {
    const MenuButtonLayout* row = menuButtonHandler.Get();
    if (row && row->gameObject().activeSelf()) return "result.claimrow";
    return "result.claim";
}

Json LevelCompleteUi::DumpState() const {
    const MultiplierMeter* m = meter.Get();
    // Three decimals are kept, so 0.33333 is written as 0.333 and tiny float differences do not
    // alter the dump.
    auto round = [](float v) { return Json(std::round(static_cast<double>(v) * 1000.0) / 1000.0); };
    return Json::FromMembers({{"level", _completedLevel},
                              {"base", coinsEarned},
                              {"bonus", _bonus},
                              {"total", _totalCoinsEarned},
                              {"multiplierOffered", showMultiplier},
                              {"meter", round(m ? m->t : 0)},
                              {"multiplier", round(m ? m->GetMultiplier() : 0)},
                              {"rvWatched", _rvWatched},
                              {"exitStarted", _exitStarted}});
}

// ---- the campaign variant ---------------------------------------------------------------------------------

Prefab CampaignModeLevelCompleteUi::Template() {
    return {"CampaignModeLevelCompleteUi",
            [](GameObject& go) { go.AddComponent<CampaignModeLevelCompleteUi>()->BuildScreen(); }};
}

void CampaignModeLevelCompleteUi::BuildVariant() {
    UiRect* c = content();
    UiRect* stars = UiRect::Create("Stars", c);
    stars->Place({0.5f, 1.0f}, {0, -360}, {600, 170});
    for (int i = 0; i < 3; ++i) {
        // Gives -190, 0 and 190 from left to right; the middle star also stands 16 units higher
        // than its neighbours.
        const float x = -190.0f + 190.0f * static_cast<float>(i);
        UiImage* empty = Picture(stars, "EmptyStar", "star_empty");
        empty->rect()->Place({0.5f, 0.5f}, {x, i == 1 ? 16.0f : 0.0f}, {160, 160});
        // Lies exactly over its empty star and is created after it, so it covers the empty one
        // when shown. Both lists fill from left to right, so an index means the same star in each.
        UiImage* full = Picture(stars, "FullStar", "star_filled");
        full->rect()->Place({0.5f, 0.5f}, {x, i == 1 ? 16.0f : 0.0f}, {160, 160});
        emptyStars.push_back(empty);
        fullStars.push_back(full);
    }
    starsContainer = stars;
    // The mascot: a trophy in its rays.
    UiRect* mascot = UiRect::Create("Bear", c);
    mascot->Place({0.5f, 1.0f}, {0, -545}, {150, 150});
    // Created before the trophy, so it is drawn behind it. The margins of -40 let the rays reach
    // past the 150-unit box to 230 units across.
    Picture(mascot, "Rays", "rays", Hex(0xFFE36A, 0.8f))->rect()->Stretch(-40, -40, -40, -40);
    Picture(mascot, "Trophy", "icon_emoji_events", kGold)->rect()->Stretch();
    bear = mascot;
}

void CampaignModeLevelCompleteUi::Init(int level) {
    LevelCompleteUi::Init(level);
    if (UiLabel* l = levelText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText(LocManager::Get("Result.LevelComplete"));
        // Hidden until ShowLevelTextAnimation, which IOpen calls after the coin reward.
        if (UiRect* ribbon = l->rect()->parentRect()) ribbon->gameObject().SetActive(false);
    }
    if (UiRect* b = bear.Get()) b->gameObject().SetActive(false);
    // Tweens left from the last level would go on scaling and colouring the stars that are being
    // reset here.
    for (Tween& t : _starTweens) t.Kill();
    _starTweens.clear();
    const bool starsOn = RemoteConfigLoader::Get<ProgressionStarsConfig>().enabled;
    if (UiRect* s = starsContainer.Get()) s->gameObject().SetActive(starsOn);
    for (auto& e : emptyStars)
        if (UiImage* i = e.Get()) i->gameObject().SetActive(true);
    for (auto& f : fullStars)
        if (UiImage* i = f.Get()) i->gameObject().SetActive(false);
    // The stars of the level just won, as the level worked them out (a replayed level or a battle does
    // not show the stars of the level before the campaign's current one).
    const LevelManager* lm = LevelManager::Instance();
    // -1 means stars are switched off, as opposed to 0 for none earned; ShowVariantAnimation tells
    // the two apart. The upper bound of 3 also keeps its index inside fullStars.
    _stars = starsOn ? std::clamp(lm && lm->GameFinished() ? lm->Outcome().stars : 0, 0, 3) : -1;
}

// Gives the base alone; ICoinReward applies the streak's multiplier for both variants.
int CampaignModeLevelCompleteUi::CalculateCoinsEarned() {
    return EndLevelRewards::GetWindReward();
}

// Init hides the mascot, so this both brings it in and punches it; the scale is reset first for
// the same reason as the ribbon's.
void CampaignModeLevelCompleteUi::PunchBear() {
    UiRect* b = bear.Get();
    if (!b) return;
    b->gameObject().SetActive(true);
    _bearPunch.Kill();
    b->transform().SetLocalScale(Vector3(1));
    _bearPunch = DOPunchScale(b->transform(), Vector3(0.5f), 0.2f, 10, 1).SetUpdate(true);
}

// Brings the earned stars in 0.3 s apart: each shrinks from five times its size in 0.2 s while it
// turns opaque in 0.05 s and its sound plays. With stars switched off the mascot comes at once.
Routine CampaignModeLevelCompleteUi::ShowVariantAnimation() {
    // The region's progress animation belongs to the world map and joins with it.
    if (_stars < 0) {
        PunchBear();
        co_return;
    }
    for (int i = 0; i < _stars; ++i) {
        UiImage* star = fullStars[static_cast<size_t>(i)].Get();
        if (!star) continue;
        const float delay = 0.3f * static_cast<float>(i);
        star->gameObject().SetActive(true);
        // Made transparent right away although the tweens wait for their delay; the third star
        // would otherwise stand there at five times its size for 0.6 s.
        star->color = Color(1, 1, 1, 0);
        star->transform().SetLocalScale(Vector3(5, 5, 1));
        _starTweens.push_back(DOScale(star->transform(), Vector3(1), 0.2f)
                                  .SetDelay(delay)
                                  .SetEase(Ease::InQuad)
                                  .SetUpdate(true));
        _starTweens.push_back(DOColor(star, Color(1, 1, 1, 1), 0.05f).SetDelay(delay).SetUpdate(true));
        _starTweens.push_back(TweenFacility::DelayedCall(
            delay,
            [] {
                if (AudioManager* audio = AudioManager::Instance()) audio->PlayStar();
            },
            true));
        Shake(delay + 0.1f);
    }
    // For three stars this waits 1.9 s: the last one starts at 0.6 s and has landed at 0.8 s, so
    // the mascot follows about a second later. With no stars the wait is 1 s.
    co_await Wait(1 + 0.3 * _stars);
    PunchBear();
}

void CampaignModeLevelCompleteUi::ShowCrownCollectionAnimation() {
    if (!RemoteConfigLoader::Get<RemoteConfigSettings>().crownCollection) return;
    GameUi* ui = GameUi::Instance();
    // Both counters share one C++ type, so the crown one is asked for by its screen class. The
    // cast relies on that name being registered with CoinContainerUi's template.
    auto* crowns =
        ui ? static_cast<CoinContainerUi*>(ui->GetOrCreateScreen(CoinContainerUi::kCrownScreenClass))
           : nullptr;
    if (!crowns) return;
    crowns->transform().SetAsLastSibling();
    crowns->Show(true, true, 0.2f);
    if (const GameManager* gm = GameManager::Instance()) crowns->SetAmount(gm->Crowns());
}

// ---- the other modes' variant ----------------------------------------------------------------------------

Prefab BattleModeLevelCompleteUi::Template() {
    return {"BattleModeLevelCompleteUi",
            [](GameObject& go) { go.AddComponent<BattleModeLevelCompleteUi>()->BuildScreen(); }};
}

void BattleModeLevelCompleteUi::Init(int level) {
    LevelCompleteUi::Init(level);
    if (UiLabel* l = levelText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        // The ribbon is not hidden here as it is in the campaign variant, so this title stands
        // from the start and ShowLevelTextAnimation merely punches it.
        l->SetText(LocManager::Get("Result.Victory"));
    }
}

int BattleModeLevelCompleteUi::CalculateCoinsEarned() {
    return EndLevelRewards::GetBattleModeReward();
}

// ---- the defeat screen ------------------------------------------------------------------------------------

Prefab GameOverUi::Template() {
    return {"GameOverUi", [](GameObject& go) { go.AddComponent<GameOverUi>()->Build(); }};
}

void GameOverUi::Build() {
    SetUpScreen();
    UiImage* shade = Backdrop(rect());
    // The shade starts at its final alpha; the defeat screen has no background fade as the victory
    // screen does.
    shade->color.a = LevelCompleteUi::kBackgroundAlpha;
    UiRect* c = UiRect::Create("Content", rect());
    c->Stretch();
    Ref<GameOverUi> self = this;

    levelText = Ribbon(c, -200);
    chart = MatchChart::Create(c, {900, 340});
    UiRect::Of(chart->gameObject())->Place({0.5f, 1.0f}, {0, -430}, {900, 340});

    // Keep the streak: its bonus, and the button paid by a video.
    UiImage* panel = Picture(c, "StreakPanel", "panel_dark");
    panel->type = UiImage::Type::Sliced;
    panel->rect()->Place({0.5f, 1.0f}, {0, -820}, {900, 420});
    UiRect* p = panel->rect();
    UiLabel* caption = LocLabel(p, "Caption", Loc("Result.StreakBonus"), kBody, kWhite);
    caption->rect()->Place({0.5f, 1.0f}, {0, -50}, {760, 56});
    UiImage* coin = Picture(p, "Coin", "coin");
    coin->rect()->Place({0.5f, 1.0f}, {-250, -130}, {72, 72});
    UiLabel* gold = UiStyle::TextLabel(p, "GoldBonus", "", kHeading, kGold);
    gold->rect()->Place({0.5f, 1.0f}, {-120, -130}, {200, 72});
    winStreakGoldBonus = gold;
    UiImage* up = Picture(p, "Floors", "icon_trending_up", kWhite);
    up->rect()->Place({0.5f, 1.0f}, {90, -130}, {72, 72});
    UiLabel* floors = UiStyle::TextLabel(p, "FloorBonus", "", kHeading, kWhite);
    floors->rect()->Place({0.5f, 1.0f}, {210, -130}, {160, 72});
    winStreakFloorBonus = floors;
    UiButton* keep = TextButton(p, "gameover.keepstreak", "button_gold", Loc("Result.KeepStreak"));
    keep->rect()->Place({0.5f, 0.0f}, {0, 40}, {640, 150});
    VideoMark(keep);
    keep->onClick.Add([self] {
        if (GameOverUi* s = self.Get()) s->_OnContinueKeepWinStreakButtonClicked();
    });
    // Init hides the whole streak panel through this button's parent, so the button has to stay a
    // direct child of the panel.
    winStreakKeepBonusButton = keep;

    UiButton* skip = TextButton(c, "gameover.skip", "button_secondary", Loc("Result.Skip"));
    skip->rect()->Place({0.5f, 1.0f}, {0, -1290}, {640, 150});
    VideoMark(skip);
    skip->onClick.Add([self] {
        if (GameOverUi* s = self.Get()) s->_Skip();
    });
    skipButton = skip;

    UiButton* retry = TextButton(c, "gameover.continue", "button_primary", Loc("Result.Retry"));
    retry->rect()->Place({0.5f, 1.0f}, {0, -1490}, {640, 160});
    retry->onClick.Add([self] {
        if (GameOverUi* s = self.Get()) s->_OnContinueButtonClicked();
    });
    continueButton = retry;
}

void GameOverUi::Init(int level) {
    _level = level;
    // Leave raises this and every button handler checks it, so a screen used again would stay dead
    // without the reset.
    _leaving = false;
    if (UiLabel* l = levelText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText(LocManager::Get("Result.LevelFailed"));
    }
    const auto& skip = RemoteConfigLoader::Get<SkipLevelConfig>();
    const auto& streak = RemoteConfigLoader::Get<WinStreakConfig>();
    const GameManager* gm = GameManager::Instance();
    const int current = gm ? gm->CurrentWinStreak() : 0;
    if (UiButton* b = skipButton.Get()) b->gameObject().SetActive(skip.IsEnabled && AdAvailable(skip.UseFS));
    // A streak of 0 leaves nothing to keep, so the panel stays hidden even with the tuning on and
    // an advertisement ready.
    const bool keep = streak.IsEnabled && AdAvailable(streak.UseFS) && current > 0;
    if (UiButton* b = winStreakKeepBonusButton.Get())
        if (UiRect* panel = b->rect()->parentRect()) panel->gameObject().SetActive(keep);
    // Paid for one defeat at a time: left set, it would keep the streak for nothing at the next
    // loss.
    _saveWinStreak = false;
    // Whole percents of the tuning shown whole (1.15 reads 115 %, not the 114 of a truncated float).
    if (UiLabel* l = winStreakGoldBonus.Get())
        l->SetText(fmt::format("{}%", std::lround((gm ? gm->CurrentWinStreakGoldMultiplier() : 1.0f) * 100)));
    if (UiLabel* l = winStreakFloorBonus.Get())
        l->SetText(fmt::format("+ {}", gm ? gm->CurrentWinStreakFloorBoost() : 0));
    if (MatchChart* c = chart.Get()) {
        const LevelManager* lm = LevelManager::Instance();
        c->gameObject().SetActive(lm != nullptr);
        if (lm) c->Show(lm->history);
    }
}

// Serves the Retry button and is also the last step of keeping the streak: the advertisement
// callbacks raise _saveWinStreak and then call this, which skips the reset. Both ways play on with
// s_HasRestart set.
void GameOverUi::_OnContinueButtonClicked() {
    if (_leaving) return;
    Click();
    if (!_saveWinStreak)
        if (GameManager* gm = GameManager::Instance()) gm->ResetWinStreak();
    // Power-ups and their shop join later: with none unlocked the level is played again.
    GameManager::s_HasRestart = true;
    Leave(false);
}

void GameOverUi::_OnContinueKeepWinStreakButtonClicked() {
    if (_leaving) return;
    Click();
    Ref<GameOverUi> self = this;
    // The interstitial's callback carries no result, so the streak is kept whenever it is called;
    // the rewarded video has to report success first.
    if (RemoteConfigLoader::Get<WinStreakConfig>().UseFS) {
        Tamber::ShowInterstitial(
            [self] {
                if (GameOverUi* s = self.Get()) {
                    s->_saveWinStreak = true;
                    s->_OnContinueButtonClicked();
                }
            },
            true, "continue_save_win_streak");
        return;
    }
    Tamber::ShowRewardedVideo(
        [self](bool success) {
            GameOverUi* s = self.Get();
            if (!s || !success) return;  // a video not watched changes nothing: every button stays
            s->_saveWinStreak = true;
            s->_OnContinueButtonClicked();
        },
        "continue_save_win_streak");
}

void GameOverUi::_Skip() {
    if (_leaving) return;
    Click();
    Ref<GameOverUi> self = this;
    // A skipped battle counts no second defeat: the loss that brought this screen was counted already.
    auto skip = [self] {
        if (GameOverUi* s = self.Get()) s->Leave(true);
    };
    if (RemoteConfigLoader::Get<SkipLevelConfig>().UseFS) {
        Tamber::ShowInterstitial(skip, true, "skip_level");
        return;
    }
    // Unlike the interstitial, which is handed skip directly, the video runs it only on success.
    // Otherwise _leaving stays false and every button can still be used.
    Tamber::ShowRewardedVideo(
        [skip](bool success) {
            if (success) skip();
        },
        "skip_level");
}

// The single way out of the defeat screen. It checks _leaving again, besides the button handlers,
// because an advertisement's callback can arrive after another button has already left.
void GameOverUi::Leave(bool skipped) {
    if (_leaving) return;
    _leaving = true;
    GameManager* gm = Flow();
    // The skip is counted before the screens go, so whoever watches them go sees the progress it made.
    if (gm && skipped) gm->OnLevelSkipped();
    ResultSequence::HideResultScreens();
    if (gm) gm->OnContinueButtonPressed();
}

Json GameOverUi::DumpState() const {
    const GameManager* gm = GameManager::Instance();
    // Looks at the whole hierarchy because Init hides the keep button by switching off its panel;
    // the button's own active flag would still read true.
    auto shown = [](const Ref<UiButton>& b) { return b && b->gameObject().activeInHierarchy(); };
    return Json::FromMembers({{"level", _level},
                              {"streak", gm ? gm->CurrentWinStreak() : 0},
                              {"keepStreakShown", shown(winStreakKeepBonusButton)},
                              {"skipShown", shown(skipButton)},
                              {"saveWinStreak", _saveWinStreak}});
}

}  // namespace lf
