// Tuning record NewShopConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The newer customization screen.
#pragma once

namespace lf {

struct NewShopConfig {
    static constexpr const char* kRecordName = "NewShopConfig";
    bool IsEnabled = false;
    int FreeCoinValue = 100;
    bool EnableFreeSkinRV = true;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("FreeCoinValue", FreeCoinValue);
        v("EnableFreeSkinRV", EnableFreeSkinRV);
    }
};

}  // namespace lf
