// Tuning record SkinPricesDatas: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Remote skin price lists.
#pragma once

#include <vector>

namespace lf {

struct SkinPricesDatas {
    static constexpr const char* kRecordName = "SkinPricesDatas";
    std::vector<int> pricesWeapons;
    std::vector<int> pricesShields;
    std::vector<int> pricesHeads;

    template <class V>
    void Visit(V& v) {
        v("pricesWeapons", pricesWeapons);
        v("pricesShields", pricesShields);
        v("pricesHeads", pricesHeads);
    }
};

}  // namespace lf
