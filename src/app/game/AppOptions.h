// Command line of the desktop game.
//   lumenfall [--level FILE] [--windowed WxH] [--data-dir DIR] [--fullscreen] [--msaa N] [--no-audio]
//   lumenfall --screenshot OUT.png --level FILE --at SECONDS [--actions FILE] [--tuning FILE] [--size WxH]
//             [--seed N]
//   lumenfall --screenshot OUT.png --game [--data-dir DIR] [--autoplay] --at SECONDS [--actions FILE] ...
//   lumenfall --bench-frames N --level FILE [--at SECONDS]   (offscreen frame timing, printed as JSON)
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lf {

struct AppOptions {
    std::string levelFile;  // --level FILE: play (or shoot) this level file instead of the campaign
    int windowWidth = 540;  // --windowed WxH (portrait 9:16 by default)
    int windowHeight = 960;
    bool fullscreen = false;  // --fullscreen
    bool windowModeGiven = false;  // --windowed or --fullscreen was given (else the saved window mode)
    std::string dataDir;      // --data-dir DIR: where saved progress is kept
    int msaa = 4;             // --msaa N: multisample count (0 or 1: off)
    bool msaaGiven = false;   // --msaa was given (else software GL runs without multisampling)
    bool audio = true;        // --no-audio
    bool verbose = false;     // --verbose: info lines (renderer, first frame time) on standard error
    std::string lang;         // --lang CODE: the texts' language (else the environment's)

    std::string screenshot;   // --screenshot OUT.png: render one moment offscreen and exit
    double at = 0;            // --at SECONDS: the moment (simulated seconds after the level starts)
    std::string actionsFile;  // --actions FILE: timed player actions, as the simulator reads them
    std::string tuningFile;   // --tuning FILE: tuning records over the shipped ones (simulator format)
    int shotWidth = 540;      // --size WxH of the screenshot
    int shotHeight = 960;
    int seed = 1;  // --seed N
    // --screenshot --game: the moment is taken from the game as it starts (boot scenes, the game flow and
    // its screens, the saved progress of --data-dir) instead of one level file; --autoplay lets the
    // computer play the player's side.
    bool game = false;
    bool autoplay = false;
    int levelNumber = 1;  // --level-number N: the level's number (power-ups, hazards, fast forward by level)
    int benchFrames = 0;  // --bench-frames N: time N rendered frames offscreen and exit

    // Checking the window without a person (under Xvfb, say):
    std::string mouseScript;  // --mouse-script FILE: lines "SECONDS down|move|up X Y" (window points)
    std::string captureFile;  // --capture OUT.png: save the window's picture at --capture-at ...
    double captureAt = 1;     // --capture-at SECONDS (real seconds after start), then quit
};

// Parses argv without argv[0]. Nothing (and *error set) on a bad argument; "--help" gives nothing
// with *error empty.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string* error);
const char* AppUsage();

}  // namespace lf
