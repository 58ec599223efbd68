// Tuning record RNGWheelRemoteConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The prize wheel.
#pragma once

namespace lf {

struct RNGWheelRemoteConfig {
    static constexpr const char* kRecordName = "RNGWheelRemoteConfig";
    bool firstSpinFree = true;
    bool onlyOneSpin = false;
    bool canDowngradeToFS = true;
    bool fsAlwaysReplacesRV = false;

    template <class V>
    void Visit(V& v) {
        v("firstSpinFree", firstSpinFree);
        v("onlyOneSpin", onlyOneSpin);
        v("canDowngradeToFS", canDowngradeToFS);
        v("fsAlwaysReplacesRV", fsAlwaysReplacesRV);
    }
};

}  // namespace lf
