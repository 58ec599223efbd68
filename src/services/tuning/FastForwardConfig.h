// Tuning record FastForwardConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The fast-forward button.
#pragma once

namespace lf {

struct FastForwardConfig {
    static constexpr const char* kRecordName = "FastForwardConfig";
    bool enabled = false;
    float fastForwardSpeed = 5;
    bool useFastForwardCallToAction = true;
    int priceInCoins = 30;
    int minimumLevel = 5;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("fastForwardSpeed", fastForwardSpeed);
        v("useFastForwardCallToAction", useFastForwardCallToAction);
        v("priceInCoins", priceInCoins);
        v("minimumLevel", minimumLevel);
    }
};

}  // namespace lf
