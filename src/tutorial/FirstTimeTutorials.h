// The first-time tutorial popups of a level: when a building of a kind the player has not met yet
// registers (an attack, defence or attack-and-defence tower, a mystery or a flying building), the level's
// next play start first shows that kind's popup once, marks it seen, and starts play when it closes.
#pragma once

namespace lf {

class Building;
class LevelManager;

class FirstTimeTutorials {
public:
    // Listens to every level from now on (once per process; a second call does nothing).
    static void Install();
    // The rule for one building of a level (what Install runs for each registration).
    static void OnBuildingRegistered(LevelManager& level, const Building& building);
};

}  // namespace lf
