// The airship's tap target: while an airship crosses the sky a button (id "airship") rides over it, with a
// "Tap me!" invitation until the first airship was ever caught; the rewards rise on this screen.
//
// Like the power bar, the screen stays shown for the run; the target on it comes and goes.
#pragma once

#include "economy/AirshipController.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "ui/BaseScreenUi.h"

namespace lf {

class UiButton;
class UiLabel;
class UiRect;

class AirshipUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "AirshipUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    // A level: the target follows this level's airships (none: nothing shows).
    void Init(AirshipController* controller);
    bool IsTargetShown() const;
    bool ShowsSomething() const override { return IsTargetShown(); }

    void LateUpdate() override;

private:
    void Build();
    Ref<UiButton> _target;
    Ref<UiRect> _touchMe;  // the invitation's pill
    Ref<AirshipController> _controller;
};

}  // namespace lf
