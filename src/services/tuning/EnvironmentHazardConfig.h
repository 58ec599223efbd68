// Tuning record EnvironmentHazardConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Environmental hazards.
#pragma once

#include <vector>

namespace lf {

struct EnvironmentHazardConfig {
    static constexpr const char* kRecordName = "EnvironmentHazardConfig";
    bool IsEnabled = false;
    bool UseFS = false;
    float SecondsBetweenHazards = 20;
    float UIWarningSeconds = 7;
    // The three level lists start empty, so the defaults name no level for any hazard, even with
    // IsEnabled set.
    std::vector<int> IceTornadoLevels;
    std::vector<int> MeteorLevels;
    std::vector<int> ThunderLevels;

    // V must accept a bool, a float and a vector of int, each by reference; the string is the
    // field's key, independent of the member's name.
    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
        v("SecondsBetweenHazards", SecondsBetweenHazards);
        v("UIWarningSeconds", UIWarningSeconds);
        v("IceTornadoLevels", IceTornadoLevels);
        v("MeteorLevels", MeteorLevels);
        v("ThunderLevels", ThunderLevels);
    }
};

}  // namespace lf
