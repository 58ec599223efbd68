// Tuning record WinRewardDatas: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Coins of a won level (both bounds included).
#pragma once

namespace lf {

struct WinRewardDatas {
    static constexpr const char* kRecordName = "WinRewardDatas";
    int minimumCoinsEarned = 25;
    int maximumCoinsEarned = 75;
    int minimumBattleModeCoinsEarned = 75;
    int maximumBattleModeCoinsEarned = 150;

    template <class V>
    void Visit(V& v) {
        v("minimumCoinsEarned", minimumCoinsEarned);
        v("maximumCoinsEarned", maximumCoinsEarned);
        v("minimumBattleModeCoinsEarned", minimumBattleModeCoinsEarned);
        v("maximumBattleModeCoinsEarned", maximumBattleModeCoinsEarned);
    }
};

}  // namespace lf
