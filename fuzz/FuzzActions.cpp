// Fuzz target: the simulator's actions reader (--actions). A file it accepts must give actions in time
// order with finite, non-negative times and finite ground points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/sim/SimRun.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lf::fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto actions = lf::ParseActionsText(text, "fuzz_actions.json", &error);
    if (!actions) {
        lf::fuzz::Check(error.rfind("fuzz_actions.json", 0) == 0, "a refusal does not name the file");
        return 0;
    }
    double last = 0;
    for (const lf::SimAction& a : *actions) {
        lf::fuzz::Check(std::isfinite(a.t) && a.t >= 0 && a.t >= last, "action times out of order or range");
        last = a.t;
        for (const lf::Vector3& p : a.points)
            lf::fuzz::Check(std::isfinite(p.x) && std::isfinite(p.z) && p.y == 0, "a ground point off the ground");
    }
    return 0;
}
