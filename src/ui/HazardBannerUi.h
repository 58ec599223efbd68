// The warning banner at the top of a level with a hazard: in the last seconds before each strike it pops
// in with the hazard's name, picture and the seconds left, and offers the protection (button
// "hazard.protect", paid by a rewarded video) that spares the player's buildings from the tornado and the
// storm. It shrinks away when the strike begins.
//
// Like the power bar, the screen stays shown for the run; the banner on it comes and goes.
#pragma once

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Tween.h"
#include "powerups/HazardManager.h"
#include "ui/BaseScreenUi.h"

namespace lf {

class UiButton;
class UiImage;
class UiLabel;
class UiRect;

class HazardBannerUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "HazardBannerUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    enum class VisibilityState { SHOWING = 0, VISIBLE = 1, HIDING = 2, HIDDEN = 3 };

    // A level starts: the banner follows this level's hazard manager, hidden until the warning.
    void Init(HazardManager* manager);
    void ShowBanner(HazardType type);
    void HideBanner();
    void OnProtectionClicked();
    VisibilityState State() const { return _visibilityState; }
    bool ShowsSomething() const override { return _visibilityState != VisibilityState::HIDDEN; }
    // Hidden at once (the level ended or went).
    void Clear();

    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void ShowProtectionButton();
    Ref<UiRect> Content;
    Ref<UiButton> ProtectionButton;
    Ref<UiLabel> HazardText;
    Ref<UiImage> HazardTypeImage;
    Ref<UiLabel> _countdown;
    Ref<UiImage> _pill;
    Ref<HazardManager> _manager;
    VisibilityState _visibilityState = VisibilityState::HIDDEN;
    Tween _scale;
    Tween _buttonScale;
};

}  // namespace lf
