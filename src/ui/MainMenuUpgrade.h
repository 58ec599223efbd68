// The start-floor upgrade button of the main menu ("main.upgrade"): it shows the floors owned ("+2 fl")
// and the next price, in coins ("500<sprite=0/>", a tap pays at once) or a video (the video icon, a tap
// plays a rewarded video), and "MAX" at the top level, where it no longer reacts. A coin price the
// player cannot pay shakes the price and flashes it red. The rules and the saved level are the economy's
// StartFloorsUpgrade; this is only the button.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Tween.h"

namespace lf {

class UiButton;
class UiImage;
class UiLabel;
class UiRect;

class IncrementalController : public Component {
public:
    static constexpr const char* INCREMENTAL_STARTFLOORS_LEVEL_KEY = "INCREMENTAL_STARTFLOORS_LEVEL";

    Ref<UiRect> IncreaseStartFloors_Container;
    Ref<UiButton> IncreaseStartFloors_RVButton;
    Ref<UiImage> IncreaseStartFloors_rvCostGameObj;
    Ref<UiLabel> IncreaseStartFloors_AmountText;
    Ref<UiLabel> IncreaseStartFloors_CostText;
    Ref<UiImage> IncreaseStartFloors_banner;
    Ref<UiImage> IncreaseStartFloors_FX;

    // Builds the button under parent (the controller sits on its container).
    static IncrementalController* Create(UiRect* parent);

    int StartFloorsLevel() const;
    int StartFloorsAmount() const;
    // The button is marked free: a tap completes at once (a coin price); else a tap plays a video.
    bool IsFree() const { return _free; }

    // A tap: a coin price completes at once, a video price plays the rewarded video first.
    void OnTapped();
    // The end of a purchase (the video's result, or true for a coin price).
    void IncreaseStartFloors_RVCallback(bool completed);
    void IncreaseStartFloors_RefreshButtonLook();
    void IncreaseStartFloors_CannotPurchaseAnim();

    void OnDestroy() override;

private:
    void IncreaseStartFloors_LevelUp();
    bool _free = true;
    Tween _costAnim;
    Color _costColor{1, 1, 1, 1};
};

}  // namespace lf
