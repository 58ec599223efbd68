// Puts the power-up layer into every level: the level's power-up object (its PowerUpManager, hazards
// and fast forward) made when the level controller wakes, and the level's play start and end steps that
// reach them. The game flow installs it once; tests and tools that build levels alone may too.
#pragma once

namespace lf {

class GameObject;
class LevelManager;

class PowerUpsFeature {
public:
    // Listens to every level from now on (once per process; a second call does nothing). A level already
    // awake takes part too.
    static void Install();
    static bool Installed();
    // Makes the power-up object for one level and hooks it to the level's steps (what Install runs for
    // each new level).
    static GameObject* AttachTo(LevelManager& level);
};

}  // namespace lf
