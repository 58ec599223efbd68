// A two-layer button that sinks when pressed: the `top` box slides onto the `bottom` box while the finger
// is down and back up when it is lifted. The two boxes are siblings with the same anchors, so a box's
// anchored position is its place. On an object with a UiButton, the button's press and release drive it.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Tween.h"

namespace lf {

class UiButton;
class UiRect;

class CustomButton : public Component {
public:
    static constexpr float kMoveSeconds = 0.15f;

    Ref<UiRect> top;
    Ref<UiRect> bottom;
    bool Interactible = true;

    // Bound to the press: slides `top` onto `bottom`.
    void Down();
    // Bound to the release: slides `top` back to where it rests.
    void Up();

    // Where `top` rests (recorded the first time the button is enabled with its boxes, or pressed).
    Vector2 RestPosition() const { return _topRestPosition; }

    void OnEnable() override;
    void OnDestroy() override;

private:
    bool RecordRest();  // false without a `top`
    void MoveTop(Vector2 to);
    void BindButton();

    Vector2 _topRestPosition{0};
    bool _initialized = false;
    Tween _move;
    Ref<UiButton> _button;
    int _downListener = 0;
    int _upListener = 0;
};

}  // namespace lf
