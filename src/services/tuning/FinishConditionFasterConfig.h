// Tuning record FinishConditionFasterConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Victory as soon as no enemy building is left (neutral ones may remain).
#pragma once

namespace lf {

struct FinishConditionFasterConfig {
    static constexpr const char* kRecordName = "FinishConditionFasterConfig";
    bool IsEnabled = false;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
    }
};

}  // namespace lf
