// Tuning record EndGameMultiplierRVConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// End-of-level multiplier video.
#pragma once

namespace lf {

struct EndGameMultiplierRVConfig {
    static constexpr const char* kRecordName = "EndGameMultiplierRVConfig";
    bool UseFS = false;
    int MinimalCoinToShow = 50;

    template <class V>
    void Visit(V& v) {
        v("UseFS", UseFS);
        v("MinimalCoinToShow", MinimalCoinToShow);
    }
};

}  // namespace lf
