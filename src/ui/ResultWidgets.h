// Small pieces the HUD and the result screens are built from: a burst of confetti, the chart of a match,
// the swinging multiplier meter, the rewarded-video buttons, and the win-streak bar.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Tween.h"

namespace lf {

class MatchHistory;
class UiButton;
class UiImage;
class UiLabel;
class UiRect;

// A burst of paper pieces falling over a box (the level's end). Made once with its pieces, played as often
// as asked; it never catches the pointer. Its randomness is its own, so playing it changes no draw of the
// game's.
class UiConfetti : public Component {
public:
    static UiConfetti* Create(UiRect* parent, int pieces = 48);
    void Play();
    bool IsPlaying() const;

    void OnDestroy() override;

private:
    std::vector<Ref<UiImage>> _pieces;
    std::vector<Tween> _tweens;
    RandomGenerator _random{7};
};

// ---- the multiplier meter -------------------------------------------------------------------------------

// A needle that swings along a row of labels ("x2" … "x5" … "x2"); where it stops gives the multiplier
// (EndLevelRewards::MeterMultiplier). Go starts it, Stop freezes it; it runs on game time.
class MultiplierMeter : public Component {
public:
    static constexpr float kAngularSpeed = 4.5f;  // radians of swing phase per second

    std::vector<Ref<UiLabel>> multipliers;  // along the track, first to last
    Ref<UiRect> arrow;
    float t = 0;  // the needle along the track: 0 at the first label, 1 at the last

    // A meter with its labels on a track `width` wide.
    static MultiplierMeter* Create(UiRect* parent, float width);
    void Go();
    void Stop();
    bool IsRunning() const { return _routine.IsRunning(); }
    float GetMultiplier() const;
    // Puts the needle back at the start (a new screen's meter has not run yet).
    void ResetNeedle();
    // Places the needle and colours the label under it (the routine does this every frame).
    void Apply();

private:
    Routine ISwing();
    RoutineHandle _routine;
    float _phase = 0;
};

// ---- rewarded-video buttons
// ---------------------------------------------------------------------------------

enum class RVButtonStatusEnum { Idle = 0, RVLoading = 1, RVShowing = 2, RVError = 3 };

// The button every offer paid by a rewarded video uses: a press shows the video (or an interstitial when
// told so), waits with a spinner while none is ready, gives up after reattemptNb checks with a short error
// mark, and tells its owner the outcome through onRVCompleteCallBack (not after giving up). A free button
// grants at once. Put it on the object of the UiButton it listens to.
class RVButton : public Component {
public:
    Ref<UiButton> button;
    std::string rvType;  // the placement
    std::function<void(bool)> onRVCompleteCallBack;
    std::function<void()> onAdStartedCallBack;
    bool isFree = false;
    bool fsAlwaysReplacesRV = false;
    bool canDowngradeToFs = false;
    float loadingImageScale = 1;
    Vector2 loadingImageAchor{0.5f, 0.5f};
    float loadingImageRotationSpeed = 0.5f;  // degrees per second
    float reattemptDelay = 0.25f;
    int reattemptNb = 8;
    float errorStateDuration = 0.5f;
    float delayToConfirmButtonShown = 0.25f;

    RVButtonStatusEnum status() const { return _status; }
    int currentReattempt() const { return _currentReattempt; }
    bool IsSpinnerShown() const;
    bool IsErrorShown() const;

    void OnClick();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowVideo(bool interstitial, const std::string& placement);
    void Complete(bool success);
    void SwitchOn(bool on);
    Routine IWait();

    RVButtonStatusEnum _status = RVButtonStatusEnum::Idle;
    Ref<UiImage> _buttonLoadingRV;
    Ref<UiRect> _error;
    int _currentReattempt = 0;
    RoutineHandle _wait;
    float _RVShownConfirmCountdown = 0;
    bool _RVButtonShownEventSent = false;
    int _clickListener = 0;
};

// The claim button of the multiplier: while its label routine runs, its label reads "Claim +N" with N
// what the meter would make of the coins; otherwise "Continue".
class RVClaimButton : public Component {
public:
    Ref<UiLabel> buttonText;
    Ref<MultiplierMeter> _meter;
    int _coinsEarned = 0;

    void Init(MultiplierMeter* meter) { _meter = meter; }
    void ProcessMultiplierTextLoop(int coinsEarned);
    void StopTextLoop();
    int CalculateCoinsFromMeter() const;
    void UpdateLoc();

private:
    Routine ITextLoop(std::string claim);
    RoutineHandle _loop;
};

// The second place of the claim button, inside a row of menu buttons (for the "auto_start" cohort).
class MenuButtonLayout : public Component {
public:
    Ref<RVClaimButton> _rvClaimButton;
    Ref<UiRect> _rvAdContent;  // marks the button as paid by a video

    void SetActive(bool rowShown, bool adShown);
    void OnMultiplierShowed(int coinsEarned);
    void Init(MultiplierMeter* meter);
    void UpdateLoc();
};

// ---- the win-streak bar
// -------------------------------------------------------------------------------------

// One step of the bar: the floors and the gold bonus of that many wins in a row, filled when reached.
class WinStreakAdvancementSlotUI : public Component {
public:
    Ref<UiLabel> floorRewardText, goldRewardText;
    Ref<UiImage> fillImage;
    Ref<UiRect> selectedImage;
    Ref<UiConfetti> selectedPS;

    void Init(int floorReward, float goldReward, bool isSelected);
    void AnimateFill(int delay);
    bool IsSelectedShown() const;
    float Fill() const;

private:
    Tween _fill, _delay;
};

// The three steps of one, two and three wins in a row, on the victory screen.
class WinStreakAdvancementUI : public Component {
public:
    Ref<WinStreakAdvancementSlotUI> slot1, slot2, slot3;

    static WinStreakAdvancementUI* Create(UiRect* parent);
    // Shown when the streak tuning is on and the finished level's number reaches its first level.
    void Init(int finishedLevel);
    // The slot that fills this time (0 for none).
    int AnimatedSlot() const { return _animated; }

private:
    Tween _grow;
    int _animated = 0;
};

// ---- the chart of a match
// -----------------------------------------------------------------------------------

// Each team's share of all units over the match as stacked columns (the player's at the bottom), with the
// match time, the player's captures and units sent under it. Drawn from images of the UI toolkit; the
// columns are made once.
class MatchChart : public Component {
public:
    static constexpr int kColumns = 60;

    static MatchChart* Create(UiRect* parent, Vector2 size);
    void Show(const MatchHistory& history);
    // The shares drawn in one column (BLUE first), for tests.
    std::vector<float> ColumnShares(int column) const;
    int ColumnsUsed() const { return _used; }
    const UiLabel* timeText() const { return _time.Get(); }
    const UiLabel* capturesText() const { return _captures.Get(); }
    const UiLabel* unitsText() const { return _units.Get(); }

private:
    std::vector<std::array<Ref<UiImage>, 4>> _cells;
    std::vector<std::array<float, 4>> _shares;
    Ref<UiRect> _plot;
    Vector2 _plotSize{0};
    Ref<UiLabel> _time, _captures, _units;
    int _used = 0;
};

}  // namespace lf
