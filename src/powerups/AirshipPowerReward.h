// An airship's power reward: the power's icon rises over the place the airship was caught, and half a
// second later the power's effect is played, with the reward's own strength, on every building it can be
// played on. Nothing is taken from the player's power-ups.
#pragma once

#include "platform/Component.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "powerups/PowerUpData.h"

namespace lf {

class AirshipPowerReward : public Component {
public:
    static constexpr const char* kTypeName = "AirshipPowerReward";
    PowerUpType powerUpData = PowerUpType::UNKNOWN;  // the power, by its type
    int forcedStrength = -1;

    // The reward template of a power ("airship_reward_" + the type), played with this strength.
    static Prefab Template(PowerUpType type, int forcedStrength);
    // The airship rewards of the four powers with their strengths, for every level from now on.
    static void RegisterWithAirships();
    // The power's definition: the registry's, or the built-in one while power-ups are off.
    static const PowerUpData* DataOf(PowerUpType type);
    // Plays the power on every building it may be played on; returns how many.
    static int PlayOnEveryBuilding(PowerUpType type, int forcedStrength);

    void Start() override;

private:
    Routine IRun();
};

}  // namespace lf
