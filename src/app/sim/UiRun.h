// The simulator's --ui run: boots as the desktop game boots (the boot scene, "Main", the game flow's first
// screen or level) with the screen set, steps it at the fixed step for --seconds, applies the UI actions
// (tap, forward, key) and the pointer actions, and reports what was shown. The screenshot mode steps the
// same session and draws it.
#pragma once

#include <memory>

#include "app/sim/SimOptions.h"
#include "app/sim/SimRun.h"

namespace lf {

// 0 a finished run; 3 a tuning or actions file that cannot be used (out.error says why).
int SimRunUi(const SimOptions& opts, SimResult& out);

// The --ui run a frame at a time.
class UiSession {
public:
    UiSession();
    ~UiSession();
    // Resets the world and boots the game; false (and *error) for a tuning or actions file that cannot be
    // used.
    bool Begin(const SimOptions& opts, std::string* error);
    void Step();  // one frame of opts.dt, with the actions that are due
    double Time() const;
    // The run's outputs so far (time, frames, result, state, events, screens).
    void Collect(SimResult& out) const;
    void End();  // tears the world down

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lf
