// Tuning record RNGMinigamesRemoteConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Which reward mini-game each placement opens (parallel lists).
#pragma once

#include <vector>
#include <string>

namespace lf {

struct RNGMinigamesRemoteConfig {
    static constexpr const char* kRecordName = "RNGMinigamesRemoteConfig";
    struct PlacementInfo {
        std::string id;
        int drawType = 0;
    };
    std::vector<std::string> placement;
    std::vector<std::string> minigame;
    std::vector<int> sessionCountRequirement;
    std::vector<int> gameCountRequirement;
    std::vector<int> drawType;

    template <class V>
    void Visit(V& v) {
        v("placement", placement);
        v("minigame", minigame);
        v("sessionCountRequirement", sessionCountRequirement);
        v("gameCountRequirement", gameCountRequirement);
        v("drawType", drawType);
    }
};

}  // namespace lf
