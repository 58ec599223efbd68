// Tuning record RNGRewardsRemoteConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Weights of the reward groups (Jackpot, Great, Good, Standard) per kind of draw.
#pragma once

#include <vector>

namespace lf {

struct RNGRewardsRemoteConfig {
    static constexpr const char* kRecordName = "RNGRewardsRemoteConfig";
    std::vector<float> firstIterationDrawWeight{30, 50, 20, 0};
    std::vector<float> freeDrawWeight{0, 0, 40, 60};
    std::vector<float> normalDrawWeight{5, 20, 60, 15};
    std::vector<float> superDrawWeight{60, 40, 0, 0};

    template <class V>
    void Visit(V& v) {
        v("firstIterationDrawWeight", firstIterationDrawWeight);
        v("freeDrawWeight", freeDrawWeight);
        v("normalDrawWeight", normalDrawWeight);
        v("superDrawWeight", superDrawWeight);
    }
};

}  // namespace lf
