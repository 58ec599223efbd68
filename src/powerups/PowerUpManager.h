// Entry points of the power-up framework used by the level: the power-up tutorial events and the
// level-start call. The power-up feature fills them in; in this build nothing raises the events and
// OnLevelStarted does nothing.
#pragma once

#include "platform/Event.h"
#include "util/SingletonMB.h"

namespace lf {

class PowerUpManager : public SingletonMB<PowerUpManager> {
public:
    static constexpr const char* kTypeName = "PowerUpManager";

    // Raised when the power-up tutorial opens and when it is done (the level pauses growth and bots).
    static inline Event<> OnPowerUpTutorialShowed;
    static inline Event<> OnPowerUpTutorialComplete;

    void OnLevelStarted() {}  // does nothing in this build
};

}  // namespace lf
