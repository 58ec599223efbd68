// Orbit camera: pointer drags turn the camera around its target.
#include "battle/OrbitalCamera.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Input.h"

namespace lf {

namespace {

Vector2 PointerViewport() {
    const Vector2 size = Camera::ScreenSize();
    const Vector2 p = Input::FingerPosition(0);
    return {size.x > 0 ? p.x / size.x : 0, size.y > 0 ? p.y / size.y : 0};
}

}  // namespace

Transform* OrbitalCamera::CamTransform() {
    if (Camera* c = cam.Get()) return &c->transform();
    if (Camera* c = GetComponent<Camera>()) return &c->transform();
    return &transform();
}

void OrbitalCamera::Start() {
    if (!cam) cam = GetComponent<Camera>();
}

void OrbitalCamera::CalculateDistanceBasedOnWorldDimensions(int columns, int rows, int depths) {
    const int m = std::max({columns, rows, depths});
    if (m <= 5)
        _distanceToTarget = 10;
    else
        _distanceToTarget = std::min(maxDistance, minDistance + (maxDistance - minDistance) * (m - 5) / 3.0f);
}

void OrbitalCamera::RefreshLocation() {
    Orbit({0, 0});
}

void OrbitalCamera::Orbit(Vector2 d) {
    Transform* t = CamTransform();
    const Vector3 oldPos = t->position();
    const Quaternion oldRot = t->rotation();
    auto apply = [&](float dx, float dy) {
        t->SetPosition(_target);
        Quaternion r = t->rotation();
        r = r * glm::angleAxis(glm::radians(dy * 180.0f), Vector3(1, 0, 0));   // about its own x axis
        r = glm::angleAxis(glm::radians(dx * -180.0f), Vector3(0, 1, 0)) * r;  // about the world up axis
        t->SetRotation(glm::normalize(r));
        t->SetPosition(_target - t->forward() * _distanceToTarget);
    };
    apply(d.x, d.y);
    if (t->up().y < 0) {
        // Upside down: go back and keep only the horizontal turn.
        t->SetPosition(oldPos);
        t->SetRotation(oldRot);
        apply(d.x, 0);
    }
}

void OrbitalCamera::Update() {
    // A finger on the UI turns nothing behind it.
    const bool down = Input::IsFingerDown(0) && !Input::IsFingerClaimed(0);
    if (down && !_pressed) previousPosition = PointerViewport();
    _pressed = down;
    if (!down) return;
    const Vector2 current = PointerViewport();
    Orbit(previousPosition - current);
    previousPosition = current;
}

}  // namespace lf
