// Camera poses: capture, apply at once, and animate over one second.
#include "util/GameTypes.h"

#include "platform/Camera.h"
#include "platform/Tween.h"

namespace lf {

CameraSettings CameraSettings::From(const Camera& camera) {
    CameraSettings s;
    s.pos = camera.transform().position();
    s.rot = camera.transform().rotation();
    s.fov = camera.fieldOfView;
    return s;
}

void CameraSettings::SetToSetting(Camera& camera) const {
    camera.transform().SetPosition(pos);
    camera.transform().SetRotation(rot);
    camera.fieldOfView = fov;
}

void CameraSettings::AnimateToSetting(Camera& camera, std::function<void()> onComplete) const {
    DOMove(camera.transform(), pos, 1.0f);
    DORotateQuaternion(camera.transform(), rot, 1.0f);
    Camera* cam = &camera;
    Tween fovTween = TweenFacility::To([cam] { return cam->fieldOfView; },
                                       [cam](float v) { cam->fieldOfView = v; }, fov, 1.0f)
                         .SetLink(cam);
    // The three run side by side for the same second; the callback follows the last one.
    if (onComplete) fovTween.OnComplete(std::move(onComplete));
}

}  // namespace lf
