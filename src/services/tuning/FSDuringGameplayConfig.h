// Tuning record FSDuringGameplayConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Timed full-screen advertisements during play.
#pragma once

namespace lf {

struct FSDuringGameplayConfig {
    static constexpr const char* kRecordName = "FSDuringGameplayConfig";
    bool IsEnabled = false;
    float SecondsBetweenAds = 60;
    int DontShowAdBeforeLevel = 5;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("SecondsBetweenAds", SecondsBetweenAds);
        v("DontShowAdBeforeLevel", DontShowAdBeforeLevel);
    }
};

}  // namespace lf
