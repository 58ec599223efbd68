// Tuning record LightSkinShopConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The light skin shop offer.
#pragma once

namespace lf {

struct LightSkinShopConfig {
    static constexpr const char* kRecordName = "LightSkinShopConfig";
    bool enabled = false;
    int nbCards = 1;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("nbCards", nbCards);
    }
};

}  // namespace lf
