// Tuning record BuildingSkinsConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Building skins.
#pragma once

namespace lf {

struct BuildingSkinsConfig {
    static constexpr const char* kRecordName = "BuildingSkinsConfig";
    bool IsEnabled = false;
    int SkinCost = 1000;
    bool SkinOnNeutralBuildings = false;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("SkinCost", SkinCost);
        v("SkinOnNeutralBuildings", SkinOnNeutralBuildings);
    }
};

}  // namespace lf
