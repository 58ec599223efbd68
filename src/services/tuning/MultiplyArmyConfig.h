// Tuning record MultiplyArmyConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Units per growth tick (and the divisor of each unit's value).
#pragma once

namespace lf {

struct MultiplyArmyConfig {
    static constexpr const char* kRecordName = "MultiplyArmyConfig";
    int Multiplier = 1;
    int SafeMultiplier() const { return Multiplier > 1 ? Multiplier : 1; }

    template <class V>
    void Visit(V& v) {
        v("Multiplier", Multiplier);
    }
};

}  // namespace lf
