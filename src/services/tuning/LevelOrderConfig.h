// Tuning record LevelOrderConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Remote order of the campaign catalogue.
#pragma once

#include <string>

namespace lf {

struct LevelOrderConfig {
    static constexpr const char* kRecordName = "LevelOrderConfig";
    bool IsEnabled = false;
    bool Use100Levels = false;
    std::string OrderedLevels;  // comma-separated one-based catalogue positions

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("Use100Levels", Use100Levels);
        v("OrderedLevels", OrderedLevels);
    }
};

}  // namespace lf
