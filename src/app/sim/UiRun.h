// The simulator's --ui run: boots as the desktop game boots (the boot scene, "Main", the game flow's first
// screen or level) with the screen set, steps it at the fixed step for --seconds, applies the UI actions
// (tap, key) and the pointer actions, and reports what was shown.
#pragma once

#include "app/sim/SimOptions.h"
#include "app/sim/SimRun.h"

namespace lf {

// 0 a finished run; 3 a tuning or actions file that cannot be used (out.error says why).
int SimRunUi(const SimOptions& opts, SimResult& out);

}  // namespace lf
