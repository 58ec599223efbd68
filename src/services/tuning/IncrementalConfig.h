// Tuning record IncrementalConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Start-floor upgrades.
#pragma once

#include <vector>

namespace lf {

struct IncrementalConfig {
    static constexpr const char* kRecordName = "IncrementalConfig";
    bool enabled = false;
    int startFloorsMinimumGameCount = 5;
    // Price of buying level i + 1 from level i: coins when above 0, a rewarded video when 0 or below.
    std::vector<int> startFloorsCost{250,  -1, 500,  -1, 1000,  -1, 2000,  -1,
                                     4000, -1, 8000, -1, 16000, -1, 32000, -1};
    std::vector<int> startFloorsAmount{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    bool canDowngradeToFs = true;
    bool fsAlwaysReplacesRV = false;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("startFloorsMinimumGameCount", startFloorsMinimumGameCount);
        v("startFloorsCost", startFloorsCost);
        v("startFloorsAmount", startFloorsAmount);
        v("canDowngradeToFs", canDowngradeToFs);
        v("fsAlwaysReplacesRV", fsAlwaysReplacesRV);
    }
};

}  // namespace lf
