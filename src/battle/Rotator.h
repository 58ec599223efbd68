// Spins its object about its own axes: every frame the object turns by `rotation` (degrees per second,
// per axis) times the frame time. Coins and crowns spin with it.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace lf {

class Rotator : public Component {
public:
    Vector3 rotation{0};

    void Update() override;
};

}  // namespace lf
