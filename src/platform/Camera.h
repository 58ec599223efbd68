// A perspective camera. Coordinates follow the game's convention: x right, y up, z forward
// (left-handed), screen points in pixels from the bottom-left corner.
#pragma once

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace lf {

struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float d) const { return origin + direction * d; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.53f, 0.75f, 0.93f, 1};

    // The screen the camera draws to; the app sets the window size, the simulator a virtual
    // 1080 x 1920 portrait screen.
    static void SetScreenSize(Vector2 size) { screenSize_ = size; }
    static Vector2 ScreenSize() { return screenSize_; }
    float aspect() const { return screenSize_.y > 0 ? screenSize_.x / screenSize_.y : 1.0f; }

    Matrix4 ViewMatrix() const;        // world to camera (left-handed, +z forward)
    Matrix4 ProjectionMatrix() const;  // camera to clip, depth -1..1

    Ray ScreenPointToRay(Vector2 screenPoint) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;    // z = distance along the view
    Vector3 WorldToViewportPoint(const Vector3& world) const;  // x, y in 0..1

    static Camera* main();  // the camera tagged "MainCamera", else the first one
    static void SetMain(Camera* c) { main_ = c; }

private:
    static inline Vector2 screenSize_{1080, 1920};
    static inline Ref<Camera> main_;
};

}  // namespace lf
