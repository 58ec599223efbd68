// The fast-forward button at the bottom right of a level (id "fastforward"): its price in coins until it
// is bought for the level, lit while the level runs fast with speed lines across the screen, and a pulse
// while the player is clearly winning and can pay. A press without enough coins shakes the price.
//
// Like the power bar, the screen stays shown for the run; the button on it comes and goes.
#pragma once

#include <vector>

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Tween.h"
#include "powerups/FastForwardController.h"
#include "ui/BaseScreenUi.h"

namespace lf {

class UiButton;
class UiImage;
class UiLabel;
class UiRect;

class FastForwardButtonUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "FastForwardButtonUi";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    // A level: the button follows this level's fast-forward controller.
    void Init(FastForwardController* controller);
    void Clear();
    bool IsButtonShown() const;
    bool ShowsSomething() const override { return IsButtonShown(); }

    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void Refresh();
    void PlayRefusal();
    Ref<UiRect> _content;
    Ref<UiButton> _button;
    Ref<UiImage> _icon;
    Ref<UiLabel> _price;
    Ref<UiImage> _pricePill;
    std::vector<Ref<UiImage>> _speedLines;
    Ref<FastForwardController> _controller;
    int _changedListener = 0;
    int _refusedListener = 0;
    Sequence _refusal;
    float _pulse = 0;
    float _lines = 0;
};

}  // namespace lf
