// Entry points of a scripted onboarding level (a scene object). The onboarding feature fills them in;
// in this build no level carries one and both calls do nothing.
#pragma once

#include "platform/Component.h"

namespace lf {

class Onboarding : public Component {
public:
    void StartOnboarding() {}  // does nothing in this build
    void EndOnboarding() {}    // does nothing in this build
};

}  // namespace lf
