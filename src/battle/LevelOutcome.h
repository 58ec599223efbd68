// What a finished level hands to the game around it: the result and the figures the end-of-level steps
// need (progress, stars, streak, rewards, analytics). Built by the level controller when victory or
// defeat is decided.
#pragma once

#include "util/GameTypes.h"

namespace lf {

enum class LevelResult { Won, Lost };

struct LevelOutcome {
    LevelResult result = LevelResult::Won;
    EGameMode mode = EGameMode::CAMPAIGN;
    int levelNumber = 1;    // the number the level scene was made for
    int levelProgress = 0;  // the campaign progress the level was chosen at
    bool isTutorial = false;
    float totalTime = 0;  // seconds of play (real time)
    float ffTime = 0;     // seconds of it at a speed other than normal
    float totalInactivityTime = 0;
    int nbBuildingsLost = 0;
    int stars = -1;  // stars of a win when the star tuning is on, else -1
    int connections = 0;
    int cuts = 0;
    bool usedFreeze = false;
    bool usedGoldenTower = false;
    bool usedPower = false;
    bool usedFastForward = false;

    bool Won() const { return result == LevelResult::Won; }
};

}  // namespace lf
