// Spins its object: every frame it turns by `eulerAngles` × `speed` × the frame time, in degrees, about
// its own axes (game time, so it stands still while the game is paused).
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace lf {

class Rotate : public Component {
public:
    float speed = 0;
    Vector3 eulerAngles{0};

    void Update() override;
};

}  // namespace lf
