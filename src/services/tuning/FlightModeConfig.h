// Tuning record FlightModeConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The offline blocker.
#pragma once

namespace lf {

struct FlightModeConfig {
    static constexpr const char* kRecordName = "FlightModeConfig";
    bool FlightModeEnabled = true;
    int AllowedGames = 1;
    bool InGamePopupEnabled = true;
    bool ShowNoAdsButton = true;
    float CheckConnectionInterval = 3;
    float AutoReconnectInterval = 1;

    template <class V>
    void Visit(V& v) {
        v("FlightModeEnabled", FlightModeEnabled);
        v("AllowedGames", AllowedGames);
        v("InGamePopupEnabled", InGamePopupEnabled);
        v("ShowNoAdsButton", ShowNoAdsButton);
        v("CheckConnectionInterval", CheckConnectionInterval);
        v("AutoReconnectInterval", AutoReconnectInterval);
    }
};

}  // namespace lf
