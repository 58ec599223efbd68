// Scales an object by the shape of the screen, once, when it starts: between `minScale` on screens as
// narrow as `minRatio` (width / height) and `maxScale` on ones as wide as `maxRatio`, kept at the nearer
// end beyond them. Tall phones get a bigger menu piece than squat tablets.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace lf {

class AspectRatioScaler : public Component {
public:
    float maxRatio = 0.75f;
    float minRatio = 0.5f;
    Vector3 maxScale{0.75f, 0.75f, 0.75f};
    Vector3 minScale{1, 1, 1};

    // The scale for a screen of that size; false when the scaler leaves the object alone (equal ratios,
    // or a screen with no height).
    bool ScaleFor(Vector2 screenSize, Vector3& scale) const;
    void Apply();

    void Start() override;
};

}  // namespace lf
