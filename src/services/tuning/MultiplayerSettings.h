// Tuning record MultiplayerSettings: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Battle mode switches.
#pragma once

namespace lf {

struct MultiplayerSettings {
    static constexpr const char* kRecordName = "MultiplayerSettings";
    bool checkPing = false;
    bool enableMegaMultiplayer = false;  // the catalogue serves its category with more players

    template <class V>
    void Visit(V& v) {
        v("checkPing", checkPing);
        v("enableMegaMultiplayer", enableMegaMultiplayer);
    }
};

}  // namespace lf
