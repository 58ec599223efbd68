// Destroys its object `time` seconds of game time after it starts (effects and notices that go away by
// themselves).
#pragma once

#include "platform/Component.h"

namespace lf {

class Destroyer : public Component {
public:
    float time = 0;

    void Start() override;
};

}  // namespace lf
