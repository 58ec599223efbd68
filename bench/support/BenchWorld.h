// What the battle benchmarks share: a fresh world, the files in bench/data, and a level started as the
// game flow starts one.
#pragma once

#include <string>

#include "levels/LevelRequest.h"
#include "levels/LevelScene.h"

namespace lf::bench {

inline constexpr double kDt = 1.0 / 60.0;

// A new engine and an empty in-memory store, the tuning, game speed, shared flow state, power-up
// registry and notifications as a fresh start has them, the shared random generator seeded with 1.
void FreshWorld();
// A file of bench/data, whole.
std::string ReadBenchFile(const std::string& name);
// Builds the level scene of `request` and presses play two frames later, as the game flow does (with
// no game flow: the level does not ask for one).
LevelScene StartLevel(const LevelRequest& request);
// The same for a level document.
LevelScene StartLevel(const std::string& levelData);

}  // namespace lf::bench
