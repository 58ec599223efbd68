// Entry point of the HUD's fast-forward button used by a level: told when the level ends (won or lost).
// The fast-forward feature fills it in; in this build OnLevelComplete does nothing.
#pragma once

#include "platform/Component.h"

namespace lf {

class FastForwardController : public Component {
public:
    void OnLevelComplete() {}  // does nothing in this build
};

}  // namespace lf
