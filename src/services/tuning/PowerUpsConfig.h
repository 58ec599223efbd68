// Tuning record PowerUpsConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Power-ups.
#pragma once

#include <vector>
#include <string>

namespace lf {

struct PowerUpsConfig {
    static constexpr const char* kRecordName = "PowerUpsConfig";
    enum class Type : int { UNKNOWN = 0, METEOR = 1, GROW = 2, FREEZE = 3, SHIELD = 4 };

    bool IsEnabled = false;
    bool UseClickInsteadOfDragDrop = true;
    bool MeteorActive = true;
    int MeteorUnlockAtLevel = 1;
    std::vector<float> MeteorRefreshTimeSeconds{300};
    int MeteorDamage = 10;
    bool GrowBoostActive = true;
    int GrowBoostUnlockAtLevel = 2;
    std::vector<float> GrowBoostRefreshTimeSeconds{400};
    int GrowScoreToAdd = 20;
    bool FreezeActive = true;
    int FreezeUnlockAtLevel = 3;
    std::vector<float> FreezeRefreshTimeSeconds{600};
    int FreezeDuration = 15;
    bool ShieldActive = true;
    int ShieldUnlockAtLevel = 4;
    std::vector<float> ShieldRefreshTimeSeconds{250};
    int ShieldDuration = 15;
    std::string NotificationTitle = "PowerUps ready";
    std::string NotificationDescription = "All your power ups are available!";

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseClickInsteadOfDragDrop", UseClickInsteadOfDragDrop);
        v("MeteorActive", MeteorActive);
        v("MeteorUnlockAtLevel", MeteorUnlockAtLevel);
        v("MeteorRefreshTimeSeconds", MeteorRefreshTimeSeconds);
        v("MeteorDamage", MeteorDamage);
        v("GrowBoostActive", GrowBoostActive);
        v("GrowBoostUnlockAtLevel", GrowBoostUnlockAtLevel);
        v("GrowBoostRefreshTimeSeconds", GrowBoostRefreshTimeSeconds);
        v("GrowScoreToAdd", GrowScoreToAdd);
        v("FreezeActive", FreezeActive);
        v("FreezeUnlockAtLevel", FreezeUnlockAtLevel);
        v("FreezeRefreshTimeSeconds", FreezeRefreshTimeSeconds);
        v("FreezeDuration", FreezeDuration);
        v("ShieldActive", ShieldActive);
        v("ShieldUnlockAtLevel", ShieldUnlockAtLevel);
        v("ShieldRefreshTimeSeconds", ShieldRefreshTimeSeconds);
        v("ShieldDuration", ShieldDuration);
        v("NotificationTitle", NotificationTitle);
        v("NotificationDescription", NotificationDescription);
    }
};

}  // namespace lf
