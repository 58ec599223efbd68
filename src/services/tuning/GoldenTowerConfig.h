// Tuning record GoldenTowerConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The golden tower's boost.
#pragma once

#include <vector>

namespace lf {

struct GoldenTowerConfig {
    static constexpr const char* kRecordName = "GoldenTowerConfig";
    bool IsEnabled = false;
    bool UseFS = false;  // false: a rewarded video, not an interstitial, accompanies the boost
    float BoostSpawnRate = 2;
    float BoostDuration = 5;          // seconds
    std::vector<int> ExcludedLevels;  // level numbers without a golden tower

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
        v("BoostSpawnRate", BoostSpawnRate);
        v("BoostDuration", BoostDuration);
        v("ExcludedLevels", ExcludedLevels);
    }
};

}  // namespace lf
