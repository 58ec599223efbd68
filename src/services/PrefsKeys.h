// The one index of every PreferenceStore key the game writes: its name, type, default and owning feature.
// Features read and write their keys through these typed handles, never through a string of their own, so
// two features cannot collide on a name and the save tool (lumenfall-prefs) can describe every stored key.
//
//   int level = PrefsKeys::CurrentLevel.Get();     // the default when the key is missing
//   PrefsKeys::Coins.Set(120);                     // committed at once
//   PrefsKeys::Seen(TutorialStep::CUT).Set(1);     // keys made of parts
//
// The advertising SDK keeps its own keys (Tamber*), which are not listed here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PreferenceStore.h"
#include "util/GameTypes.h"

namespace lf {

struct IntPref {
    const char* name;
    int32_t defaultValue;
    int32_t Get() const { return PreferenceStore::GetInt(name, defaultValue); }
    int32_t Get(int32_t otherDefault) const { return PreferenceStore::GetInt(name, otherDefault); }
    void Set(int32_t v) const { PreferenceStore::SetInt(name, v); }
    bool Exists() const { return PreferenceStore::HasKey(name); }
};
struct FloatPref {
    const char* name;
    float defaultValue;
    float Get() const { return PreferenceStore::GetFloat(name, defaultValue); }
    float Get(float otherDefault) const { return PreferenceStore::GetFloat(name, otherDefault); }
    void Set(float v) const { PreferenceStore::SetFloat(name, v); }
    bool Exists() const { return PreferenceStore::HasKey(name); }
};
struct StringPref {
    const char* name;
    const char* defaultValue;
    std::string Get() const { return PreferenceStore::GetString(name, defaultValue); }
    std::string Get(std::string_view otherDefault) const {
        return PreferenceStore::GetString(name, otherDefault);
    }
    void Set(std::string_view v) const { PreferenceStore::SetString(name, v); }
    bool Exists() const { return PreferenceStore::HasKey(name); }
};
// A key made of parts (power-up id + "_Current", ...): the handle owns the composed name.
struct IntPrefKey {
    std::string name;
    int32_t defaultValue;
    int32_t Get() const { return PreferenceStore::GetInt(name, defaultValue); }
    int32_t Get(int32_t otherDefault) const { return PreferenceStore::GetInt(name, otherDefault); }
    void Set(int32_t v) const { PreferenceStore::SetInt(name, v); }
    bool Exists() const { return PreferenceStore::HasKey(name); }
};
struct StringPrefKey {
    std::string name;
    std::string defaultValue;
    std::string Get() const { return PreferenceStore::GetString(name, defaultValue); }
    std::string Get(std::string_view otherDefault) const {
        return PreferenceStore::GetString(name, otherDefault);
    }
    void Set(std::string_view v) const { PreferenceStore::SetString(name, v); }
    bool Exists() const { return PreferenceStore::HasKey(name); }
};

namespace PrefsKeys {

// ---- game flow (progress, balances, streak, onboarding, haptics) ----------------------------------------
inline constexpr IntPref CurrentLevel{"CurrentLevel", 0};
inline constexpr IntPref HighestLevelProgress{"HighestLevelProgress", 1};
inline constexpr IntPref Coins{"Coins", 0};
inline constexpr IntPref Crowns{"Crowns", 0};
inline constexpr IntPref CurrentWinStreak{"CurrentWinStreak", 0};  // never stored below 0
inline constexpr IntPref OnboardingEnded{"ONBOARDING_ENDED", 0};
inline constexpr IntPref HapticsActive{"HapticsActive", 0};  // read by the game flow, written by settings

// ---- regions and stars ---------------------------------------------------------------------------------
inline constexpr IntPref CurrentRegion{"CurrentRegion", 0};
inline constexpr StringPref ProgressionStarsData{"WorldMapManager.ProgressionStarsData", ""};

// ---- upgrades -------------------------------------------------------------------------------------------
inline constexpr IntPref IncrementalStartFloorsLevel{"INCREMENTAL_STARTFLOORS_LEVEL", 0};

// ---- battle mode ----------------------------------------------------------------------------------------
// The default is the authored start value of the difficulty data; callers pass it to Get.
inline constexpr FloatPref BattleModeValue{"BattleModeValue", 0.0f};
inline constexpr StringPref PlayerPseudo{"PlayerPseudo", "Player"};
inline constexpr IntPref PlayerFlagIndex{"PlayerFlagIndex", 0};

// ---- daily challenge ------------------------------------------------------------------------------------
inline constexpr IntPref DCLastDayPlayed{"DC.LastDayPlayed", 0};
inline constexpr IntPref DCHeartsLeft{"DC.HeartsLeft", 3};  // the default is the day's maximum hearts
inline constexpr StringPref DCReward{"DC.Reward", ""};
inline constexpr IntPref DCCompleted{"DC.Completed", 0};
inline constexpr StringPref DCBossHead{"DC.BossHead", ""};
inline constexpr StringPref DCBossSword{"DC.BossSword", ""};
inline constexpr StringPref DCBossShield{"DC.BossShield", ""};

// ---- rewards --------------------------------------------------------------------------------------------
inline constexpr IntPref NbAirshipsCollected{"NbAirshipsCollected", 0};
inline constexpr StringPref DailyCoinsLastClaimed{"DAILY_COINS_LastClaimed", "0"};
inline constexpr StringPref DailyRewardLastCollect{"DAILY_REWARD_LASTCOLLECT", ""};

// ---- audio and settings ---------------------------------------------------------------------------------
inline constexpr FloatPref MusicVolume{"MusicVolume", 0.5f};
inline constexpr FloatPref SFXVolume{"SFXVolume", 0.5f};
inline constexpr IntPref ZuSound{"SOUNFKEY", 1};
inline constexpr IntPref ZuVibration{"VIRBATIONKEY", 1};
// The default is the platform's current quality level; callers pass it to Get.
inline constexpr IntPref QualityLevel{"Brixel.GameOps.QualityTuner.QualityLevel", 0};
inline constexpr IntPref GDPR{"GDPR", 0};

// ---- settings of the desktop and of this build (not of the phone game) ------------------------------
inline constexpr StringPref LanguageOverride{"LanguageOverride", ""};  // a language code; empty: the device's
inline constexpr IntPref WindowMode{"WindowMode", 0};                  // 1: full screen, 0: a window
inline constexpr IntPref ColorBlindPalette{"ColorBlindPalette", 0};    // 1: the colour-blind team colours

// ---- keys made of parts -----------------------------------------------------------------------------------
// category: "Head", "Body", "Sword", "Shield" or "Building"; the default is the category's default item.
StringPrefKey Customization(std::string_view category, std::string_view defaultItem);
StringPrefKey OwnedCustomization(std::string_view category, std::string_view defaultItem);
// powerUpId: the power-up's id. Defaults of _Current and _Maximum depend on the power-up config: pass them.
IntPrefKey PowerUpUnlock(std::string_view powerUpId);
IntPrefKey PowerUpCurrent(std::string_view powerUpId, int32_t defaultValue);
IntPrefKey PowerUpMaximum(std::string_view powerUpId, int32_t defaultValue);
StringPrefKey PowerUpLastUseTimestamp(std::string_view powerUpId);
IntPrefKey PowerUpNumberUse(std::string_view powerUpId);
// "Seen" + the step's enumeration name, e.g. "SeenBATTLE_MODE".
IntPrefKey Seen(TutorialStep step);
const char* TutorialStepName(TutorialStep step);

}  // namespace PrefsKeys

// ---- the index as data, for the save tool and the debug screen --------------------------------------------

// One entry of the index. A key made of parts has prefix/suffix around a variable part (empty for fixed
// keys); `defaultText` is the default as text ("" when it depends on other data, see `note`).
struct PrefKeyInfo {
    std::string prefix;
    std::string suffix;  // for fixed keys prefix is the whole name and suffix is empty
    bool isPattern = false;
    PrefType type = PrefType::Int;
    std::string defaultText;
    std::string owner;
    std::string note;  // what the value holds
    // The range a number key keeps to, where the index states one (both ends included): the save tool
    // refuses values outside it.
    std::optional<double> minValue;
    std::optional<double> maxValue;

    std::string DisplayName() const;  // "CurrentLevel", "<powerUpId>_Current", …
    bool Matches(std::string_view key) const;
};

// Every key of the index, fixed keys first, in index order.
const std::vector<PrefKeyInfo>& AllPrefKeys();
// The entry a stored key belongs to (exact names before patterns), or nothing for an unknown key.
std::optional<PrefKeyInfo> DescribePrefKey(std::string_view key);

}  // namespace lf
