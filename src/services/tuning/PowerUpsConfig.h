// Tuning record PowerUpsConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Power-ups.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace lf {

// Holds the switches, unlock levels and cooldown lists of four power-ups, and answers questions
// about them by Type. IsActive is the gate: IsUnlocked and RefreshTimeInSeconds both consult it
// before using a power-up's own values, while GetUnlockLevel does not. The queries keep no state,
// so the caller supplies the campaign level and the count of earlier uses.
struct PowerUpsConfig {
    static constexpr const char* kRecordName = "PowerUpsConfig";
    enum class Type : int { UNKNOWN = 0, METEOR = 1, GROW = 2, FREEZE = 3, SHIELD = 4 };

    bool IsEnabled = false;
    bool UseClickInsteadOfDragDrop = true;
    bool MeteorActive = true;
    int MeteorUnlockAtLevel = 1;
    // Cooldowns indexed by earlier uses; with a single entry, every use waits the same 300
    // seconds.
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

    // Whether a power-up exists at all: never while the feature is off, nor for UNKNOWN.
    bool IsActive(Type type) const {
        // The master switch comes first, since the individual flags default to true and would
        // otherwise report power-ups as active while the feature is off.
        if (!IsEnabled) return false;
        switch (type) {
            case Type::METEOR:
                return MeteorActive;
            case Type::GROW:
                return GrowBoostActive;
            case Type::FREEZE:
                return FreezeActive;
            case Type::SHIELD:
                return ShieldActive;
            default:
                return false;
        }
    }
    // Active and due at this campaign level.
    bool IsUnlocked(Type type, int currentLevel) const {
        // The IsActive test also keeps UNKNOWN out: its unlock level of 0 would pass the
        // comparison at any level from 0 up. With the feature on and the defaults, FREEZE is
        // locked at level 2 and unlocked at 3.
        return IsActive(type) && currentLevel >= GetUnlockLevel(type);
    }
    // The first campaign level with the power-up (0 for UNKNOWN).
    int GetUnlockLevel(Type type) const {
        // Reads the level whatever the switches say: METEOR gives 1 by default even with IsEnabled
        // false.
        switch (type) {
            case Type::METEOR:
                return MeteorUnlockAtLevel;
            case Type::GROW:
                return GrowBoostUnlockAtLevel;
            case Type::FREEZE:
                return FreezeUnlockAtLevel;
            case Type::SHIELD:
                return ShieldUnlockAtLevel;
            default:
                return 0;
        }
    }
    // Seconds of cooldown after a use, by the number of uses before it (the last entry repeats); 0 for
    // an inactive type or an empty list.
    int RefreshTimeInSeconds(Type type, int numberPreviousUse) const {
        if (!IsActive(type)) return 0;
        const std::vector<float>* list = nullptr;
        switch (type) {
            case Type::METEOR:
                list = &MeteorRefreshTimeSeconds;
                break;
            case Type::GROW:
                list = &GrowBoostRefreshTimeSeconds;
                break;
            case Type::FREEZE:
                list = &FreezeRefreshTimeSeconds;
                break;
            case Type::SHIELD:
                list = &ShieldRefreshTimeSeconds;
                break;
            default:
                // IsActive has already turned away other types, but this return guarantees that
                // list is not null below.
                return 0;
        }
        // Must precede the clamp: an empty list would make last -1, below the lower bound of 0,
        // which std::clamp does not allow.
        if (list->empty()) return 0;
        const int last = static_cast<int>(list->size()) - 1;
        // With a list of {300, 600}, 0 earlier uses give 300, and 1 or 5 give 600; a negative
        // count is treated as 0. The cast drops fractions, so 0.9 becomes 0.
        return static_cast<int>((*list)[static_cast<size_t>(std::clamp(numberPreviousUse, 0, last))]);
    }

    // Not const, because visitors receive writable references. The helper methods read the fields
    // on each call, so values written here take effect at once.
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
