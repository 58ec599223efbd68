// Tuning record SkipLevelConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The level-skip button.
#pragma once

namespace lf {

struct SkipLevelConfig {
    static constexpr const char* kRecordName = "SkipLevelConfig";
    bool IsEnabled = false;
    bool UseFS = false;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
    }
};

}  // namespace lf
