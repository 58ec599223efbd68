// Drag-to-turn for previews.
#include "ui/DragObjectRotator.h"

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/ui/UiPointerArea.h"

namespace lf {

Vector2 DragObjectRotator::Scaled(Vector2 screenPosition) {
    // Both axes by the width, so a drag of the same length turns the same whichever way it goes.
    const float width = Camera::ScreenSize().x;
    return width > 0 ? screenPosition / width : Vector2(0);
}

void DragObjectRotator::BeginRotation(int finger, Vector2 screenPosition) {
    _isRotating = true;
    _finger = finger;
    // The first Update measures from the press point, so the object does not jump when grabbed.
    _mouseReference = Scaled(screenPosition);
}

void DragObjectRotator::OnMouseDown() {
    // Collider presses come from finger 0 (the mouse).
    if (Input::IsFingerDown(0)) BeginRotation(0, Input::FingerPosition(0));
}

void DragObjectRotator::Start() {
    BindArea();
}

void DragObjectRotator::Update() {
    if (!_isRotating) return;
    // Polling the finger ends the drag even if no release event arrives.
    if (!Input::IsFingerDown(_finger)) {
        _isRotating = false;
        return;
    }
    const Vector2 now = Scaled(Input::FingerPosition(_finger));
    _mouseOffset = now - _mouseReference;
    // Right and up add up, while equal right and down movements cancel. A drag of 108 pixels right
    // on a 1080 wide screen gives 0.1, so a turn of -0.1 * sensitivity degrees.
    _rotation.y = -(_mouseOffset.x + _mouseOffset.y) * sensitivity;
    Transform& t = transform();
    // Multiplying on the right turns the object about its own axes, on top of its current
    // rotation.
    t.SetLocalRotation(t.localRotation() * EulerDegrees(_rotation.x, _rotation.y, _rotation.z));
    // Moving the reference makes each offset one frame's movement; otherwise the whole drag would
    // be applied again every frame.
    _mouseReference = now;
}

void DragObjectRotator::OnDisable() {
    // Otherwise a finger still down on re-enabling would apply all the movement made meanwhile at
    // once.
    _isRotating = false;
}

void DragObjectRotator::BindArea() {
    UiPointerArea* area = pressArea.Get();
    // Calling again with the same area adds no second pair of listeners.
    if (!area || _boundArea == area) return;
    _boundArea = area;
    Ref<DragObjectRotator> self = this;
    _downListener = area->onDown.Add([self](const UiPointer& p) {
        if (DragObjectRotator* s = self.Get()) s->BeginRotation(p.finger, p.position);
    });
    _upListener = area->onUp.Add([self](const UiPointer&) {
        if (DragObjectRotator* s = self.Get()) s->EndRotation();
    });
}

void DragObjectRotator::OnDestroy() {
    // Uses the area the listeners were added to, since pressArea may have been reassigned.
    if (UiPointerArea* area = _boundArea.Get()) {
        area->onDown.Remove(_downListener);
        area->onUp.Remove(_upListener);
    }
}

}  // namespace lf
