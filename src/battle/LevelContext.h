// What the game around a level tells the level controller before play: the mode and numbers the level
// was chosen with, and the few values the battle's rules take from outside (the player's start bonus,
// the camera pose handed over from the home scene). The game flow fills it in the level request; a
// level built alone (tests, tools) keeps the defaults.
#pragma once

#include <memory>

#include "util/GameTypes.h"

namespace lf {

struct LevelContext {
    EGameMode mode = EGameMode::CAMPAIGN;
    int levelNumber = 1;       // LevelNumber of the scene (the HUD label, stars, streak threshold)
    int levelProgress = 0;     // the campaign progress when the level was chosen (publisher tracking)
    bool isTutorial = false;   // tutorial levels show no banner and lay no coin line
    int playerStartBonus = 0;  // score added to every player building at its start (win streak floors)
    // Floors every player building grows one by one a second after play starts (the start-floor
    // upgrade); the level runs that growth while IncrementalConfig is on.
    int startFloors = 0;
    LevelDescription description;
    // The camera pose shared with the home scene: the level camera flies in from it and stores its own.
    // Empty: no hand-over (the camera stays where the level put it).
    std::shared_ptr<CameraSettings> cameraHandOver;
};

}  // namespace lf
