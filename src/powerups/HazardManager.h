// Entry point of the environmental hazards (a scene object of the level). The hazard feature fills it
// in; in this build Init does nothing.
#pragma once

#include "platform/Component.h"

namespace lf {

class HazardManager : public Component {
public:
    void Init() {}  // does nothing in this build
};

}  // namespace lf
