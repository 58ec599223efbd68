// A self-contained orbit camera: while the pointer is held it turns the camera around a target point,
// keeping it at DistanceToTarget. Used by scenes that show a model from all sides; no game code calls it.
#pragma once

#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lf {

class OrbitalCamera : public Component {
public:
    float minDistance = 10;
    float maxDistance = 13;
    Ref<Camera> cam;  // the camera moved; this object's own camera when not set

    float DistanceToTarget() const { return _distanceToTarget; }
    void SetDistanceToTarget(float d) { _distanceToTarget = d; }
    const Vector3& Target() const { return _target; }
    void SetTarget(const Vector3& t) { _target = t; }

    // Distance that shows a world of that many cells: 10 up to 5 cells, then growing toward maxDistance.
    void CalculateDistanceBasedOnWorldDimensions(int columns, int rows, int depths);
    // Re-applies the orbit pose with no movement (after Target or DistanceToTarget changed).
    void RefreshLocation();

    void Start() override;
    void Update() override;

private:
    Transform* CamTransform();
    // Turns by d (viewport units) around the target; vertical turns that would tip the camera over
    // are dropped and only the horizontal part is applied.
    void Orbit(Vector2 d);

    float _distanceToTarget = 10;
    Vector3 _target{0};
    Vector2 previousPosition{0};
    bool _pressed = false;
};

}  // namespace lf
