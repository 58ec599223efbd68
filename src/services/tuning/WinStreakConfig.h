// Tuning record WinStreakConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Win streak boosts.
#pragma once

#include <vector>

namespace lf {

struct WinStreakConfig {
    static constexpr const char* kRecordName = "WinStreakConfig";
    bool IsEnabled = false;
    bool UseFS = false;
    int StartWinStreakAtLevel = 5;
    std::vector<int> ScoreBoostPerWin;  // percent, by streak
    std::vector<int> FloorBoostPerWin;  // score points added at start, by streak

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
        v("StartWinStreakAtLevel", StartWinStreakAtLevel);
        v("ScoreBoostPerWin", ScoreBoostPerWin);
        v("FloorBoostPerWin", FloorBoostPerWin);
    }
};

}  // namespace lf
