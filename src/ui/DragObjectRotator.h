// Turns a preview object (a skin on the shop's pedestal) about its y axis while the player drags across
// it. The press lands on the object's collider (OnMouseDown) or, for a preview shown inside a screen, on
// the `pressArea` box that shows it. While the finger stays down, every frame turns the object by
// −(dx + dy) × `sensitivity` degrees, dx and dy being the finger's travel since the last frame divided by
// the screen width; lifting the finger stops it.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lf {

class UiPointerArea;

class DragObjectRotator : public Component {
public:
    float sensitivity = 50;
    // A box of a screen that takes the press for this object (optional).
    Ref<UiPointerArea> pressArea;

    bool IsRotating() const { return _isRotating; }
    // Starts turning with the finger that pressed, at its position (screen pixels).
    void BeginRotation(int finger, Vector2 screenPosition);
    void EndRotation() { _isRotating = false; }

    void OnMouseDown() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static Vector2 Scaled(Vector2 screenPosition);
    void BindArea();

    Vector2 _mouseReference{0};
    Vector2 _mouseOffset{0};
    Vector3 _rotation{0};
    bool _isRotating = false;
    int _finger = 0;
    Ref<UiPointerArea> _boundArea;
    int _downListener = 0;
    int _upListener = 0;
};

}  // namespace lf
