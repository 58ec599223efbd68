// The bar of power buttons at the bottom of a level: one round button per power-up of the registry, with
// its icon, a lock plate and the unlock level while it is locked, the cooldown's time while it recharges
// (and a video mark when a rewarded video can end the wait). A tap uses the power-up on every eligible
// building; while the tuning takes drags instead, the icon is dragged onto one building.
//
// The bar fades in one second after play starts (when at least one power-up is unlocked) and only
// takes touches once fully shown. Button ids: "power.METEOR", "power.GROW", "power.FREEZE",
// "power.SHIELD".
//
// The screen stays shown for the whole run so that levels without power-ups add no screen events; what
// is on it comes and goes with the levels (Init / Hide).
#pragma once

#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "platform/ValueCurve.h"
#include "powerups/PowerUpData.h"
#include "ui/BaseScreenUi.h"

namespace lf {

class Building;
class CanvasGroup;
class UiButton;
class UiImage;
class UiLabel;
class UiPointerArea;
class UiRect;
struct UiPointer;

// One power button.
class PowerButton : public Component {
public:
    Ref<UiImage> _Icon;
    Ref<UiPointerArea> _DragHandler;
    Ref<UiImage> _TimerIcon;
    Ref<UiLabel> _TimerText;
    Ref<UiImage> _AdIcon;
    Ref<UiImage> _LockBg;
    Ref<UiImage> _LockIcon;
    Ref<UiLabel> _LockIconText;
    Ref<UiLabel> _NameText;
    Ref<UiButton> _Button;
    float _TimeBeforeNextUpdate = 0;

    const PowerUpData* PuDatas() const { return _PuDatas; }
    void SetDatas(const PowerUpData* data);
    // Redraws the icon, the lock and the timer now.
    void ForceDataUpdate();
    // The timer part alone (what the button refreshes every 0.15 s).
    void UpdateTimer();

    void Update() override;

private:
    friend class PowerUpBarUi;
    void OnClicked();
    void OnBeginDrag(const UiPointer& p);
    void OnDrag(const UiPointer& p);
    void OnEndDrag(const UiPointer& p);
    Building* BuildingUnder(Vector2 screen) const;
    const PowerUpData* _PuDatas = nullptr;
    bool _dragging = false;
};

class PowerUpBarUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "PowerUpBarUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    float _FadingSpeed = 1;
    ValueCurve _FadingCurve = ValueCurve::EaseInOut(0, 0, 0.5f, 1);
    float _BannerMargin = 200;  // room for the banner advertisement under the bar

    // Makes one button per power-up of the registry (again when the registry changed) and fades the
    // bar in after a second, or leaves it transparent when nothing is unlocked.
    void Init();
    // Transparent, untouchable.
    void Hide();
    void UpdateAllButton();
    PowerButton* GetButton(const std::string& powerId) const;
    // The bar's own fade (0 hidden .. 1 shown and usable).
    float BarAlpha() const;
    bool IsBarInteractive() const;
    bool ShowsSomething() const override { return BarAlpha() > 0; }

    void OnDestroy() override;

private:
    void Build();
    void MakeButtons();
    Routine IFadeIn();
    Ref<UiRect> _PuContainer;
    Ref<CanvasGroup> _barGroup;
    std::vector<Ref<PowerButton>> _PowerButtons;
    std::vector<const PowerUpData*> _shown;  // the registry the buttons were made from
    RoutineHandle _fade;
};

}  // namespace lf
