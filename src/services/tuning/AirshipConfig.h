// Tuning record AirshipConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Reward airships.
#pragma once

namespace lf {

// Holds the airship tuning as plain values and hands each field, by name and reference, to a
// visitor through Visit. The five reward weights add up to 1 by default (0.4 + 0.2 + 0.2 + 0.1 +
// 0.1), but nothing here enforces that for other values.
struct AirshipConfig {
    static constexpr const char* kRecordName = "AirshipConfig";
    bool enabled = false;
    int minDelayBetweenDrops = 10;
    int inactiveTimeToStartDrop = 2;
    int numberOfFreeAirshipsStart = 5;
    int numberOfAirshipsBetweenFS = 3;
    float rewardWeight_coins = 0.4f;
    float rewardWeight_growth = 0.2f;
    float rewardWeight_freeze = 0.2f;
    float rewardWeight_meteor = 0.1f;
    float rewardWeight_shield = 0.1f;
    int rewardAmount_coins = 50;

    // Each field goes out as a mutable reference, so a visitor may overwrite it. A new field needs
    // its own line here or visitors never see it.
    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("minDelayBetweenDrops", minDelayBetweenDrops);
        v("inactiveTimeToStartDrop", inactiveTimeToStartDrop);
        v("numberOfFreeAirshipsStart", numberOfFreeAirshipsStart);
        v("numberOfAirshipsBetweenFS", numberOfAirshipsBetweenFS);
        v("rewardWeight_coins", rewardWeight_coins);
        v("rewardWeight_growth", rewardWeight_growth);
        v("rewardWeight_freeze", rewardWeight_freeze);
        v("rewardWeight_meteor", rewardWeight_meteor);
        v("rewardWeight_shield", rewardWeight_shield);
        v("rewardAmount_coins", rewardAmount_coins);
    }
};

}  // namespace lf
