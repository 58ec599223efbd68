// Scaling by the screen's aspect ratio.
#include "ui/AspectRatioScaler.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/GameObject.h"

namespace lf {

bool AspectRatioScaler::ScaleFor(Vector2 screenSize, Vector3& scale) const {
    // Equal ratios would divide by zero below.
    if (minRatio == maxRatio) return false;
    if (screenSize.y <= 0) return false;
    const float ratio = screenSize.x / screenSize.y;
    // With the default fields, 1080 x 1920 gives ratio 0.5625, t 0.25 and scale 0.9375.
    const float t = std::clamp((ratio - minRatio) / (maxRatio - minRatio), 0.0f, 1.0f);
    scale = minScale + (maxScale - minScale) * t;
    return true;
}

void AspectRatioScaler::Apply() {
    Vector3 scale;
    // On false, scale was never written, so the transform must stay untouched.
    if (ScaleFor(Camera::ScreenSize(), scale)) transform().SetLocalScale(scale);
}

void AspectRatioScaler::Start() {
    Apply();
}

}  // namespace lf
