// What the level controller knows of a computer opponent: it can be started and stopped. The bots
// themselves (their scripts and brains) sit above the battle and register through AddBot.
#pragma once

#include "platform/Component.h"

namespace lf {

class LevelBot : public Component {
public:
    // Starts the bot's routine (again: a running one is replaced).
    virtual void Init() = 0;
    // Halts it.
    virtual void Stop() = 0;
};

}  // namespace lf
