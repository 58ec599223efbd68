// The screen over a level in play: the level's title, the bar of each team's share of all units on the map
// (with a crown over the leader in battle mode), the back button, the time-limited freeze offer paid with
// a rewarded video, the places of the power-up bar, the hazard banner and the fast-forward button, and the
// flourishes of a won level (the title turning to "COMPLETE!", confetti, the big centred banner, the
// crown-collection hint).
//
// The level feeds the bar every frame through its team totals (LevelManager::TeamScoresUpdated); the
// screens' flow (ResultSequence) initialises and shows the HUD when the game flow starts a level, and
// raises the freeze offer. Buttons: "hud.back" (opens the pause overlay), "hud.freeze".
#pragma once

#include <map>

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "ui/BaseScreenUi.h"
#include "util/GameTypes.h"

namespace lf {

class LevelManager;
class UiButton;
class UiConfetti;
class UiImage;
class UiLabel;
class UiRect;

class HudUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "HudUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    static constexpr float kFillSpeed = 15;      // the animated fills close this share of the gap per second
    static constexpr float kCrownFollow = 0.2f;  // the crown moves this share of the way each frame
    static constexpr float kFreezeOfferSeconds = 15;
    static constexpr float kFreezeVideoDelay = 2;  // game seconds between the press and the video

    // ---- the bar's state (readable by tests) ----------------------------------------------------------
    float blueFillTarget = 1, redFillTarget = 1, greenFillTarget = 1, yellowFillTarget = 1;
    float firstPlayerFillStartValue = 0, firstPlayerFillEndValue = 0;  // the leader's segment (battle mode)
    bool animateRed = false, animateGreen = false;

    // Sets up the title and the bar for a level: the title "Level N" (the daily challenge's own title in
    // that mode, none in battle mode), the bar unless the level is the first one (0) or an onboarding
    // level.
    void Init(int level);
    // Each team's summed score and the total over all owned buildings (neutral ones excluded).
    void UpdateFill(const std::map<BuildingTeam, int>& scores, int totalCount);

    // The freeze offer: shown only when a video is ready for it; it counts down for 15 s and goes.
    void ShowFreezeButton(bool show);
    bool IsFreezeButtonShowing() const;
    // A won level: the title says "COMPLETE!", the bar goes, confetti; with the crown text, the hint to
    // collect the crowns.
    void ShowLevelComplete(bool showCrownText);
    void ShowCenteredLevelComplete(bool show);
    void PlayConfetti();

    // Bound buttons.
    void _OnFreezeButtonPressed();
    void _OnBackButtonPressed();

    // ---- reads --------------------------------------------------------------------------------------------
    float FillAmount(BuildingTeam team) const;
    float CrownAnchorX() const;
    bool IsBarShown() const;
    const UiLabel* levelText() const { return _levelText.Get(); }
    bool IsCrownHintShown() const;
    bool IsCenteredLevelCompleteShown() const;
    // The places later pieces fill: the power-up bar, the hazard banner, the fast-forward button.
    UiRect* powerUpBarSlot() const { return _powerUpBar.Get(); }
    UiRect* hazardInfoSlot() const { return _hazardInfo.Get(); }
    UiRect* fastForwardSlot() const { return _fastForward.Get(); }

    // {"bar": shown, "fills": [blue, red, green, yellow], "targets": [...], "freezeOffer": shown}
    Json DumpState() const override;

    void Update() override;
    void OnDestroy() override;

protected:
    void OnOpen() override;

private:
    void Build();
    Routine IFreezeVideo(Ref<LevelManager> level);
    UiImage* FillOf(BuildingTeam team) const;

    Ref<UiLabel> _levelText;
    Ref<UiRect> _bar;
    Ref<UiImage> _blueFill, _redFill, _greenFill, _yellowFill;
    Ref<UiImage> _freezeTimer;
    Ref<UiButton> _freezeButton;
    Ref<UiRect> _freezeOffer;
    Ref<UiLabel> _movieCountDown;
    Ref<UiRect> _collectCrownsInstructionContainer;
    Ref<UiConfetti> _confetti;
    Ref<UiRect> _centeredLevelComplete;
    Ref<UiRect> _battleModeCrown;
    Ref<UiRect> _powerUpBar, _hazardInfo, _fastForward;
    EGameMode _mode = EGameMode::CAMPAIGN;
    Tween _freezeFill, _freezeColor, _centeredPunch;
    RoutineHandle _freezeVideo;
};

}  // namespace lf
