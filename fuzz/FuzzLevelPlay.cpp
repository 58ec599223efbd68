// Fuzz target: a level file built by the real loader in a headless level scene and played for a few
// seconds by its bots (the simulator's session). This reaches what parsing alone cannot: positions,
// scales and scores the battle then computes with.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/sim/SimRun.h"
#include "levels/LevelLayout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lf::fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lf;
    // Large documents only make the run slow (hundreds of buildings are a benchmark, not a new case).
    if (size > 16 * 1024) return 0;
    SimLevelSource level{std::string(reinterpret_cast<const char*>(data), size), "fuzz.json"};
    SimOptions opts;
    opts.seconds = 3;
    opts.seed = 1;
    SimSession session;
    std::string error;
    if (session.Begin(opts, level, &error)) {
        const int frames = static_cast<int>(opts.seconds / opts.dt);
        for (int i = 0; i < frames && !session.Finished(); ++i) session.Step();
        (void)session.State();
    }
    session.End();
    return 0;
}
