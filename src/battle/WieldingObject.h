// A unit's sword or shield holder: remembers its rest pose once and flies off to the ground when the
// unit loses the weapon.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Tween.h"

namespace lf {

class WieldingObject : public Component {
public:
    Vector3 rot1{0};  // bounds of the random spin of the fly-out (Euler degrees)
    Vector3 rot2{0};
    bool savedStarting = false;
    Vector3 startingPos{0};
    Vector3 startingLocalScale{1};
    Quaternion startingRotation{1, 0, 0, 0};
    Transform* startingParent = nullptr;  // the unit's own child transform: lives as long as this object
    Sequence seq;

    // Saves the rest pose the first time, then resets to it (active, parent, pose).
    void Init();
    // Resets, detaches from the unit and jumps to the ground 1 to 2 units away; hidden 1 s after landing.
    void FlyOut();
    void OnDestroy() override;

private:
    void ResetToRest();
};

}  // namespace lf
