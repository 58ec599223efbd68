// Tuning record PowerUpShopDatas: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Remote overrides of the power-up shop data, each entry "powerId=integer".
#pragma once

#include <vector>
#include <string>

namespace lf {

struct PowerUpShopDatas {
    static constexpr const char* kRecordName = "PowerUpShopDatas";
    std::vector<std::string> cost;
    std::vector<std::string> quantityPurchased;
    std::vector<std::string> quantityAtStart;
    std::vector<std::string> maximumQuantity;
    std::vector<std::string> levelRequiredToUnlock;
    std::vector<std::string> rvShopPuQuantity;

    template <class V>
    void Visit(V& v) {
        v("cost", cost);
        v("quantityPurchased", quantityPurchased);
        v("quantityAtStart", quantityAtStart);
        v("maximumQuantity", maximumQuantity);
        v("levelRequiredToUnlock", levelRequiredToUnlock);
        v("rvShopPuQuantity", rvShopPuQuantity);
    }
};

}  // namespace lf
