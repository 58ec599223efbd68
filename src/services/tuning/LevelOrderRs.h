// Tuning record LevelOrderRs: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Remote swaps of campaign catalogue entries, each "a=b" (zero-based positions).
#pragma once

#include <vector>
#include <string>

namespace lf {

struct LevelOrderRs {
    static constexpr const char* kRecordName = "LevelOrderRs";
    std::vector<std::string> levelOrder;

    template <class V>
    void Visit(V& v) {
        v("levelOrder", levelOrder);
    }
};

}  // namespace lf
