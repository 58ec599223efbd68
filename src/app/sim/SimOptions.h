// Command line of the headless simulator, one field per flag, and its parser.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Tamber.h"
#include "ai/AutoplayModel.h"
#include "util/GameTypes.h"

namespace lf {

struct SimOptions {
    std::string levelFile;                 // --level FILE (required unless --campaign / --tournament)
    double seconds = 300;                  // --seconds T: longest simulated time
    double dt = 1.0 / 60.0;                // --dt D: fixed frame step
    int seed = 1;                          // --seed N: shared random generator seed
    EGameMode mode = EGameMode::CAMPAIGN;  // --mode campaign|battle|daily
    int levelNumber = 1;                   // --level-number N: the game flow's level progress
    std::string tuningFile;                // --tuning FILE: tuning records applied over the shipped ones
    std::string actionsFile;               // --actions FILE: timed player actions
    bool noBots = false;                   // --no-bots: the level's bot records are not created
    bool continueAfterEnd = false;         // --continue-after-end: keep running after victory or defeat
    std::string stateOut;                  // --state-out FILE (standard output when empty)
    std::string eventsOut;                 // --events-out FILE (no events written when empty)

    // Flags whose runs other parts of the program carry out.
    std::string prefsDir;                   // --prefs-dir DIR: PreferenceStore folder (else in memory)
    std::optional<int> campaign;            // --campaign N: play N campaign levels through the game flow
    bool autoplay = false;                  // --autoplay [MODEL]: the player's side is played by the computer
    AutoplayModel autoplayModel = AutoplayModel::EXPERT;  // MODEL: expert (the default), regular or newcomer
    std::optional<int> tournament;          // --tournament N
    std::optional<float> battleDifficulty;  // --battle-difficulty V

    // The screens.
    bool ui = false;         // --ui: boot as the desktop game does (boot scenes, first screen) instead of one level
    std::string lang;        // --lang CODE: the language of the texts (else the environment's)
    std::string now;         // --now YYYY-MM-DDTHH:MM:SS: the local clock at start
    std::string uiOut;       // --ui-out FILE: the screens shown at the end of the run
    // --videos complete|fail|none: what rewarded videos do (this edition: always watched to the end)
    Tamber::VideoAnswer videos = Tamber::VideoAnswer::Completed;
};

// Parses argv (without argv[0]). On a bad argument returns nothing and sets *error to a one-line
// message; "--help" gives nothing with *error empty.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string* error);

// The usage text printed for --help and after a bad argument.
const char* SimUsage();

}  // namespace lf
