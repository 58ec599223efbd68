// The press-down look of two-layer buttons.
#include "ui/CustomButton.h"

#include "platform/GameObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"

namespace lf {

void CustomButton::OnEnable() {
    BindButton();
    if (!RecordRest()) return;
    // A button switched off mid-press comes back up.
    _move.Kill();
    top->anchoredPosition = _topRestPosition;
}

bool CustomButton::RecordRest() {
    UiRect* t = top.Get();
    if (!t) return false;
    // Once: a button switched off mid-press must not take the sunk place for its rest. A button built in
    // code gets its boxes after it was added (and enabled), so the first press may be the one to record.
    if (!_initialized) {
        _topRestPosition = t->anchoredPosition;
        _initialized = true;
    }
    return true;
}

void CustomButton::Down() {
    if (!Interactible || !RecordRest()) return;
    if (UiRect* b = bottom.Get()) MoveTop(b->anchoredPosition);
}

void CustomButton::Up() {
    if (!Interactible || !RecordRest()) return;
    MoveTop(_topRestPosition);
}

void CustomButton::MoveTop(Vector2 to) {
    UiRect* t = top.Get();
    if (!t) return;
    _move.Kill();
    // Real time: the pause overlay's buttons press while the game stands still.
    _move = DOAnchorPos(t, to, kMoveSeconds).SetUpdate(true);
}

void CustomButton::BindButton() {
    if (_button) return;
    UiButton* button = gameObject().GetComponent<UiButton>();
    if (!button) return;
    _button = button;
    Ref<CustomButton> self = this;
    _downListener = button->onDown.Add([self] {
        if (CustomButton* s = self.Get()) s->Down();
    });
    _upListener = button->onUp.Add([self] {
        if (CustomButton* s = self.Get()) s->Up();
    });
}

void CustomButton::OnDestroy() {
    _move.Kill();
    if (UiButton* button = _button.Get()) {
        button->onDown.Remove(_downListener);
        button->onUp.Remove(_upListener);
    }
}

}  // namespace lf
