// The two screens that end a level.
//
// The victory screen (LevelCompleteUi; the campaign and battle-mode variants below) pays the level's
// coins with the win-streak bonus into the coin counter, offers to multiply them with the swinging meter
// for a rewarded video, shows the stars, the win-streak bar and the chart of the match, and then leads on:
// the reward mini-game of the placement the game count picks, the skin offer, and the next level.
// Buttons: "result.claim" (the green button: claim the multiplier, or continue), "result.nothanks" (comes
// 2.5 s after a multiplier offer), "result.claimrow" (the claim in the button row, for the "auto_start"
// cohort), "result.menu" (home).
//
// The defeat screen (GameOverUi) offers to play again ("gameover.continue"), to keep the win streak for a
// video ("gameover.keepstreak") and to skip the level for a video ("gameover.skip"), with the chart.
//
// The screens' flow (ResultSequence) calls Init with the finished level's number and shows them; Init
// reads the finished level itself (its stars and its match history) from LevelManager::Instance().
#pragma once

#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "ui/BaseScreenUi.h"

namespace lf {

class CoinContainerUi;
class GameManager;
class MatchChart;
class MenuButtonLayout;
class MultiplierMeter;
class RVClaimButton;
class UiButton;
class UiConfetti;
class UiImage;
class UiLabel;
class UiRect;
class WinStreakAdvancementUI;

class LevelCompleteUi : public BaseScreenUi {
public:
    static constexpr float kBackgroundAlpha = 0.7f;

    // ---- pieces ----------------------------------------------------------------------------------------
    Ref<UiLabel> rewardText, rewardBonusWinStreakText, noThanksText;
    Ref<UiImage> bg;
    Ref<UiConfetti> confetti;
    Ref<UiButton> button;  // the green button, with its RVClaimButton
    Ref<RVClaimButton> claim;
    Ref<UiRect> adButtonContent;  // the video mark on the green button
    Ref<UiButton> noThanksButton;
    Ref<MultiplierMeter> meter;
    Ref<MenuButtonLayout> menuButtonHandler;
    Ref<WinStreakAdvancementUI> WinStreakUI;
    Ref<MatchChart> chart;
    Ref<UiLabel> levelText;

    // ---- state -------------------------------------------------------------------------------------------
    bool showMultiplier = false;
    bool buttonClicked = false;
    bool clickedCoinMultiplierButton = false;
    int coinsEarned = 0;  // the base of the last reward
    int _completedLevel = 0;
    bool _rvMultiplierShown = false;
    int _totalCoinsEarned = 0;
    int _bonus = 0;
    bool _rvWatched = false;

    // Prepares the screen for the level just won (the opening sequence runs when it is shown).
    virtual void Init(int level);
    virtual int CalculateCoinsEarned() = 0;

    // Bound buttons.
    void _OnGreenButtonClicked();
    void _OnNoThanksClicked();
    void _OnMenuButtonClicked();

    // The button the simulator presses to move on (the green one, or the row's claim).
    std::string ForwardButtonId() const override;
    // {"level", "base", "bonus", "total", "multiplierOffered", "meter", "multiplier", "rvWatched",
    //  "exitStarted"}
    Json DumpState() const override;
    bool ExitStarted() const { return _exitStarted; }

protected:
    void OnOpen() override;
    void OnClose() override;
    // The variant's own pieces and animations.
    virtual void BuildVariant() {}
    virtual Routine ShowVariantAnimation();
    virtual void ShowCrownCollectionAnimation() {}
    virtual void ShowLevelTextAnimation();

    void BuildScreen();
    UiRect* content() const { return _content.Get(); }
    void Shake(float delay);

private:
    Routine IOpen();
    Routine ICoinReward();
    Routine INoThanksLater();
    Routine IExitLater(float seconds);
    void ShowClaimButtons(bool offered);
    void Claim();
    // The reward path: the economy mini-game, then the skin offer, then the last step.
    void ExitByRewardPath();
    void SkinOfferStep();
    void LastStep();
    CoinContainerUi* Counter() const;

    Ref<UiRect> _content;
    RoutineHandle _opening, _noThanksLater, _exitLater, _variant;
    Tween _bgFade, _levelPunch, _shake;
    bool _exitStarted = false;
    RandomGenerator _shakeRandom{3};
};

// The campaign's victory screen: the stars of the level, the mascot, the "level complete" text.
class CampaignModeLevelCompleteUi : public LevelCompleteUi {
public:
    static constexpr const char* kScreenClass = "CampaignModeLevelCompleteUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    Ref<UiRect> bear;
    Ref<UiRect> starsContainer;
    std::vector<Ref<UiImage>> emptyStars, fullStars;

    void Init(int level) override;
    int CalculateCoinsEarned() override;
    // Stars shown by the last opening (-1: the star tuning is off).
    int StarsShown() const { return _stars; }

protected:
    void BuildVariant() override;
    Routine ShowVariantAnimation() override;
    void ShowCrownCollectionAnimation() override;

private:
    void PunchBear();
    int _stars = -1;
    std::vector<Tween> _starTweens;
    Tween _bearPunch;
};

// The victory screen of every other mode (battle mode's leaderboard joins it with battle mode).
class BattleModeLevelCompleteUi : public LevelCompleteUi {
public:
    static constexpr const char* kScreenClass = "BattleModeLevelCompleteUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    void Init(int level) override;
    int CalculateCoinsEarned() override;
};

class GameOverUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "GameOverUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    Ref<UiLabel> levelText;
    Ref<UiButton> skipButton, winStreakKeepBonusButton, continueButton;
    Ref<UiLabel> winStreakGoldBonus, winStreakFloorBonus;
    Ref<MatchChart> chart;
    bool _saveWinStreak = false;

    void Init(int level);
    void _OnContinueButtonClicked();
    void _OnContinueKeepWinStreakButtonClicked();
    void _Skip();

    std::string ForwardButtonId() const override { return "gameover.continue"; }
    // {"level", "streak", "keepStreakShown", "skipShown", "saveWinStreak"}
    Json DumpState() const override;

private:
    void Build();
    void Leave(bool skipped);
    int _level = 0;
    bool _leaving = false;
};

}  // namespace lf
