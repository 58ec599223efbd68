// The soak: many random matches over the shipped levels (random level, mode, level number, seed,
// tuning variant and player: the autoplay player, random drags, cuts and pointer events, or nobody),
// each played by the game's own code in a headless session, with the board's invariants checked while it
// runs and at its end, and a sample played twice that must give the same bytes. The soak program and
// its tests use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "util/GameTypes.h"

namespace lf {

struct SoakOptions {
    int matches = 200;
    uint64_t seed = 1;
    double maxSeconds = 90;   // the longest simulated time of one match (each draws 10 s up to this)
    int checkEvery = 30;      // frames between two invariant checks while a match runs
    int repeatEvery = 20;     // every n-th match is played a second time (0: never)
    int jobs = 1;             // processes sharing the matches
    std::optional<int> only;  // play this match alone (its plan depends only on seed and index)
    std::filesystem::path dataDir;  // the shipped data folder (empty: the one the game finds)
    std::filesystem::path workDir;  // actions and tuning files; a failed match's files stay there
};

// What one match plays, drawn from the run's seed and the match's index alone.
struct SoakMatch {
    int index = 0;
    std::string level;  // path of the level file
    EGameMode mode = EGameMode::CAMPAIGN;
    int levelNumber = 1;
    int seed = 1;
    std::string player;      // "autoplay", "random" or "idle"
    std::string tuningName;  // "shipped" or a variant's name
    double seconds = 60;
};

// What the checks need to know besides the state document.
struct SoakBoard {
    EGameMode mode = EGameMode::CAMPAIGN;
    bool finishWhenNoEnemy = false;   // FinishConditionFasterConfig on
    size_t levelBuildings = 0;        // buildings of the level file (the golden tower may come on top)
    // Whether the result is held against this board. Off for a state after the level ended: units
    // already walking still capture then (a finished level judges no more captures), so the board may
    // have moved on from the one that gave the result.
    bool judgeResult = true;
};

// Every broken invariant of a session state document (SimSession::State), one line each: numbers not
// finite, teams or types out of range, links to unknown or own buildings or more than three, scores
// below zero or over their maximum, unit counts that do not add up, and (with judgeResult) a result the
// board does not show or a board that shows a result the match did not give.
std::vector<std::string> SoakCheckState(const Json& state, const SoakBoard& board);

// The shipped level files the soak draws from (Level_0 and every file under campaign/, battle/, daily/).
std::vector<std::string> SoakLevels(const std::filesystem::path& dataDir);

SoakMatch SoakPlan(const SoakOptions& opts, const std::vector<std::string>& levels, int index);

// Plays the matches and returns the summary document:
//   {"matches", "seed", "wallSeconds", "simulatedSeconds", "frames", "checks", "results": {…},
//    "modes": {…}, "players": {…}, "tunings": {…}, "repeats": {"played", "identical"},
//    "slowestMatch": {"index", "wallSeconds"}, "failures": [{"index", "level", "mode", "seed", "player",
//    "tuning", "problem", "rerun"}…]}
// "rerun" is a simulator command line that plays the failed match again.
Json RunSoak(const SoakOptions& opts);

}  // namespace lf
