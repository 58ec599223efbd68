// Remote tuning: every tuning record the game reads, each a plain struct whose member initialisers are the
// built-in defaults, and RemoteConfigLoader, which fetches one instance of each record at start-up from the
// SDK facade (Tamber::GetItemOrDefault: the shipped data/DefaultJsons tuning plus any override) and hands it
// to every reader.
//
//   if (RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled) …
//
// Get<T>() never fails: before the first load (or for a record the tuning does not hold) it gives an
// instance with the constructor defaults. Every record names its tuning member (kRecordName) and lists its
// fields with Visit, so the same declaration reads the tuning and writes it back (Json.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Json.h"
#include "platform/Routine.h"
#include "platform/Tamber.h"

namespace lf {

// ---------------------------------------------------------------------------------------------------------
// Records loaded by RemoteConfigLoader, in its load order.
// ---------------------------------------------------------------------------------------------------------

// General feature switches.
struct RemoteConfigSettings {
    static constexpr const char* kRecordName = "RemoteConfigSettings";
    bool coinsOnLevels = false;
    bool crownCollection = false;
    bool mapProgression = false;
    bool OnboardingButtonPopup = false;
    bool OnboardingSmall = false;
    bool prolongedWin = false;
    bool newProgressionLevels = false;
    bool newProgressionLevels2 = false;
    bool newLevels100 = false;
    bool puShopFeedback = false;
    bool fakeMultiplayer = false;
    bool StoryMode = false;
    bool dailyChallenge = false;
    int dailyChallengeHearts = 3;
    bool dailyChallengeAllowFreezeRv = false;
    bool deactivateDepthInGamePlay = false;

    template <class V>
    void Visit(V& v) {
        v("coinsOnLevels", coinsOnLevels);
        v("crownCollection", crownCollection);
        v("mapProgression", mapProgression);
        v("OnboardingButtonPopup", OnboardingButtonPopup);
        v("OnboardingSmall", OnboardingSmall);
        v("prolongedWin", prolongedWin);
        v("newProgressionLevels", newProgressionLevels);
        v("newProgressionLevels2", newProgressionLevels2);
        v("newLevels100", newLevels100);
        v("puShopFeedback", puShopFeedback);
        v("fakeMultiplayer", fakeMultiplayer);
        v("StoryMode", StoryMode);
        v("dailyChallenge", dailyChallenge);
        v("dailyChallengeHearts", dailyChallengeHearts);
        v("dailyChallengeAllowFreezeRv", dailyChallengeAllowFreezeRv);
        v("deactivateDepthInGamePlay", deactivateDepthInGamePlay);
    }
};

// Battle mode switches.
struct MultiplayerSettings {
    static constexpr const char* kRecordName = "MultiplayerSettings";
    bool checkPing = false;
    bool enableMegaMultiplayer = false;  // the catalogue serves its category with more players

    template <class V>
    void Visit(V& v) {
        v("checkPing", checkPing);
        v("enableMegaMultiplayer", enableMegaMultiplayer);
    }
};

// End-of-level multiplier video.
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

// Timed full-screen advertisements during play.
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

// The fast-forward button.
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

// Power-ups.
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

// The golden tower's boost.
struct GoldenTowerConfig {
    static constexpr const char* kRecordName = "GoldenTowerConfig";
    bool IsEnabled = false;
    bool UseFS = false;  // false: a rewarded video, not an interstitial, accompanies the boost
    float BoostSpawnRate = 2;
    float BoostDuration = 5;          // seconds
    std::vector<int> ExcludedLevels;  // level numbers without a golden tower

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
        v("BoostSpawnRate", BoostSpawnRate);
        v("BoostDuration", BoostDuration);
        v("ExcludedLevels", ExcludedLevels);
    }
};

// Remote order of the campaign catalogue.
struct LevelOrderConfig {
    static constexpr const char* kRecordName = "LevelOrderConfig";
    bool IsEnabled = false;
    bool Use100Levels = false;
    std::string OrderedLevels;  // comma-separated one-based catalogue positions

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("Use100Levels", Use100Levels);
        v("OrderedLevels", OrderedLevels);
    }
};

// Units per growth tick (and the divisor of each unit's value).
struct MultiplyArmyConfig {
    static constexpr const char* kRecordName = "MultiplyArmyConfig";
    int Multiplier = 1;
    int SafeMultiplier() const { return Multiplier > 1 ? Multiplier : 1; }

    template <class V>
    void Visit(V& v) {
        v("Multiplier", Multiplier);
    }
};

// Start-floor upgrades.
struct IncrementalConfig {
    static constexpr const char* kRecordName = "IncrementalConfig";
    bool enabled = false;
    int startFloorsMinimumGameCount = 5;
    // Price of buying level i + 1 from level i: coins when above 0, a rewarded video when 0 or below.
    std::vector<int> startFloorsCost{250,  -1, 500,  -1, 1000,  -1, 2000,  -1,
                                     4000, -1, 8000, -1, 16000, -1, 32000, -1};
    std::vector<int> startFloorsAmount{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    bool canDowngradeToFs = true;
    bool fsAlwaysReplacesRV = false;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("startFloorsMinimumGameCount", startFloorsMinimumGameCount);
        v("startFloorsCost", startFloorsCost);
        v("startFloorsAmount", startFloorsAmount);
        v("canDowngradeToFs", canDowngradeToFs);
        v("fsAlwaysReplacesRV", fsAlwaysReplacesRV);
    }
};

// Victory as soon as no enemy building is left (neutral ones may remain).
struct FinishConditionFasterConfig {
    static constexpr const char* kRecordName = "FinishConditionFasterConfig";
    bool IsEnabled = false;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
    }
};

// The level-skip button.
struct SkipLevelConfig {
    static constexpr const char* kRecordName = "SkipLevelConfig";
    bool IsEnabled = false;
    bool UseFS = false;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
    }
};

// Win streak boosts.
struct WinStreakConfig {
    static constexpr const char* kRecordName = "WinStreakConfig";
    bool IsEnabled = false;
    bool UseFS = false;
    int StartWinStreakAtLevel = 5;
    std::vector<int> ScoreBoostPerWin;  // percent, by streak
    std::vector<int> FloorBoostPerWin;  // score points added at start, by streak

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
        v("StartWinStreakAtLevel", StartWinStreakAtLevel);
        v("ScoreBoostPerWin", ScoreBoostPerWin);
        v("FloorBoostPerWin", FloorBoostPerWin);
    }
};

// Environmental hazards.
struct EnvironmentHazardConfig {
    static constexpr const char* kRecordName = "EnvironmentHazardConfig";
    bool IsEnabled = false;
    bool UseFS = false;
    float SecondsBetweenHazards = 20;
    float UIWarningSeconds = 7;
    std::vector<int> IceTornadoLevels;
    std::vector<int> MeteorLevels;
    std::vector<int> ThunderLevels;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("UseFS", UseFS);
        v("SecondsBetweenHazards", SecondsBetweenHazards);
        v("UIWarningSeconds", UIWarningSeconds);
        v("IceTornadoLevels", IceTornadoLevels);
        v("MeteorLevels", MeteorLevels);
        v("ThunderLevels", ThunderLevels);
    }
};

// Stars per level and campaign sections.
struct ProgressionStarsConfig {
    static constexpr const char* kRecordName = "ProgressionStarsConfig";
    bool enabled = false;
    int firstLockLevel = 10;
    int nbLevelsBetweenLock = 5;
    float maximumTimeForStar1 = 420;
    float maximumTimeForStar2 = 180;
    float maximumTimeForStar3 = 60;
    int maxNbBuildingsLostForStar1 = 1;
    int maxNbBuildingsLostForStar2 = -1;
    int maxNbBuildingsLostForStar3 = -1;
    std::vector<int> amountOfStarsToUnlockSection{10, 7, 10, 12};
    bool canDowngradeToFs = false;
    bool fsAlwaysReplacesRV = false;

    // The section holding `currentLevel`: first = its first level, second = its lock level.
    std::pair<int, int> GetLevelsSectionBounds(int currentLevel) const;
    // Stars needed to unlock the section that starts at `sectionlevel`.
    int GetUnlockStarsForSection(int sectionlevel) const;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("firstLockLevel", firstLockLevel);
        v("nbLevelsBetweenLock", nbLevelsBetweenLock);
        v("maximumTimeForStar1", maximumTimeForStar1);
        v("maximumTimeForStar2", maximumTimeForStar2);
        v("maximumTimeForStar3", maximumTimeForStar3);
        v("maxNbBuildingsLostForStar1", maxNbBuildingsLostForStar1);
        v("maxNbBuildingsLostForStar2", maxNbBuildingsLostForStar2);
        v("maxNbBuildingsLostForStar3", maxNbBuildingsLostForStar3);
        v("amountOfStarsToUnlockSection", amountOfStarsToUnlockSection);
        v("canDowngradeToFs", canDowngradeToFs);
        v("fsAlwaysReplacesRV", fsAlwaysReplacesRV);
    }
};

// Reward airships.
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

// Building skins.
struct BuildingSkinsConfig {
    static constexpr const char* kRecordName = "BuildingSkinsConfig";
    bool IsEnabled = false;
    int SkinCost = 1000;
    bool SkinOnNeutralBuildings = false;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("SkinCost", SkinCost);
        v("SkinOnNeutralBuildings", SkinOnNeutralBuildings);
    }
};

// The newer customization screen.
struct NewShopConfig {
    static constexpr const char* kRecordName = "NewShopConfig";
    bool IsEnabled = false;
    int FreeCoinValue = 100;
    bool EnableFreeSkinRV = true;

    template <class V>
    void Visit(V& v) {
        v("IsEnabled", IsEnabled);
        v("FreeCoinValue", FreeCoinValue);
        v("EnableFreeSkinRV", EnableFreeSkinRV);
    }
};

// The light skin shop offer.
struct LightSkinShopConfig {
    static constexpr const char* kRecordName = "LightSkinShopConfig";
    bool enabled = false;
    int nbCards = 1;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("nbCards", nbCards);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Records their users fetch themselves with Tamber::GetItemOrDefault<T>() (not loaded by the loader).
// ---------------------------------------------------------------------------------------------------------

// The offline blocker.
struct FlightModeConfig {
    static constexpr const char* kRecordName = "FlightModeConfig";
    bool FlightModeEnabled = true;
    int AllowedGames = 1;
    bool InGamePopupEnabled = true;
    bool ShowNoAdsButton = true;
    float CheckConnectionInterval = 3;
    float AutoReconnectInterval = 1;

    template <class V>
    void Visit(V& v) {
        v("FlightModeEnabled", FlightModeEnabled);
        v("AllowedGames", AllowedGames);
        v("InGamePopupEnabled", InGamePopupEnabled);
        v("ShowNoAdsButton", ShowNoAdsButton);
        v("CheckConnectionInterval", CheckConnectionInterval);
        v("AutoReconnectInterval", AutoReconnectInterval);
    }
};

// The rendering quality tuner.
struct QualityTunerConfig {
    static constexpr const char* kRecordName = "QualityTunerConfig";
    bool enabled = false;
    float framerateCheckWindowSeconds = 5;
    float delayAfterInit = 10;
    float minDelayBetweenSwitches = 10;
    float upperFPSThreshold = 55;
    float lowerFPSThreshold = 25;
    float maxFrameRatioUnderLowerThreshold = 0.2f;
    float maxFrameRatioOverUpperThreshold = 0.8f;
    int maxQualityLevel = 2;
    int minQualityLevel = 0;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("framerateCheckWindowSeconds", framerateCheckWindowSeconds);
        v("delayAfterInit", delayAfterInit);
        v("minDelayBetweenSwitches", minDelayBetweenSwitches);
        v("upperFPSThreshold", upperFPSThreshold);
        v("lowerFPSThreshold", lowerFPSThreshold);
        v("maxFrameRatioUnderLowerThreshold", maxFrameRatioUnderLowerThreshold);
        v("maxFrameRatioOverUpperThreshold", maxFrameRatioOverUpperThreshold);
        v("maxQualityLevel", maxQualityLevel);
        v("minQualityLevel", minQualityLevel);
    }
};

// The prize wheel.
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

// Weights of the reward groups (Jackpot, Great, Good, Standard) per kind of draw.
struct RNGRewardsRemoteConfig {
    static constexpr const char* kRecordName = "RNGRewardsRemoteConfig";
    std::vector<float> firstIterationDrawWeight{30, 50, 20, 0};
    std::vector<float> freeDrawWeight{0, 0, 40, 60};
    std::vector<float> normalDrawWeight{5, 20, 60, 15};
    std::vector<float> superDrawWeight{60, 40, 0, 0};

    template <class V>
    void Visit(V& v) {
        v("firstIterationDrawWeight", firstIterationDrawWeight);
        v("freeDrawWeight", freeDrawWeight);
        v("normalDrawWeight", normalDrawWeight);
        v("superDrawWeight", superDrawWeight);
    }
};

// Which reward mini-game each placement opens (parallel lists).
struct RNGMinigamesRemoteConfig {
    static constexpr const char* kRecordName = "RNGMinigamesRemoteConfig";
    struct PlacementInfo {
        std::string id;
        int drawType = 0;
    };
    std::vector<std::string> placement;
    std::vector<std::string> minigame;
    std::vector<int> sessionCountRequirement;
    std::vector<int> gameCountRequirement;
    std::vector<int> drawType;

    template <class V>
    void Visit(V& v) {
        v("placement", placement);
        v("minigame", minigame);
        v("sessionCountRequirement", sessionCountRequirement);
        v("gameCountRequirement", gameCountRequirement);
        v("drawType", drawType);
    }
};

// Coins of a won level (both bounds included).
struct WinRewardDatas {
    static constexpr const char* kRecordName = "WinRewardDatas";
    int minimumCoinsEarned = 25;
    int maximumCoinsEarned = 75;
    int minimumBattleModeCoinsEarned = 75;
    int maximumBattleModeCoinsEarned = 150;

    template <class V>
    void Visit(V& v) {
        v("minimumCoinsEarned", minimumCoinsEarned);
        v("maximumCoinsEarned", maximumCoinsEarned);
        v("minimumBattleModeCoinsEarned", minimumBattleModeCoinsEarned);
        v("maximumBattleModeCoinsEarned", maximumBattleModeCoinsEarned);
    }
};

// Remote skin price lists.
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

// Remote overrides of the power-up shop data, each entry "powerId=integer".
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

// Remote swaps of campaign catalogue entries, each "a=b" (zero-based positions).
struct LevelOrderRs {
    static constexpr const char* kRecordName = "LevelOrderRs";
    std::vector<std::string> levelOrder;

    template <class V>
    void Visit(V& v) {
        v("levelOrder", levelOrder);
    }
};

// ---------------------------------------------------------------------------------------------------------
// The loader.
// ---------------------------------------------------------------------------------------------------------

// A hand-edited settings record for development runs (replaces the remote switches when useDebug is on).
struct ScriptableRemoteConfigSettings {
    lf::RemoteConfigSettings RemoteConfigSettings;
};

// Created in the first scene and kept for the whole run. Loads every record once the SDK has initialised
// (or after the emergency delay, whichever comes first) and raises OnInitFinishedEvent. The records are
// static: any code reads them with Get<T>() at the moment of use.
class RemoteConfigLoader : public Component {
public:
    static constexpr const char* kTypeName = "RemoteConfigLoader";

    // Raised after every load, in subscription order. A subscriber added after a load waits for the next.
    static inline Event<> OnInitFinishedEvent;
    // True once the records have been loaded; never goes back to false (except through Reset, for tests).
    static bool IsInitialized();

    // The loaded record of type T, or an instance with the defaults before the first load. A reload
    // replaces the record; a reference taken earlier still reads the old (kept alive) values.
    // Records the loader does not load itself (FlightModeConfig, QualityTunerConfig, …) are fetched from
    // the SDK on first use after the load, and fetched again by every later load.
    template <class T>
    static const T& Get() {
        if (const T* t = Slot<T>::current.get()) return *t;
        if (IsInitialized()) {
            Fetch<T>();
            RegisterRefetch([] { Fetch<T>(); });
            return *Slot<T>::current;
        }
        static const T defaults{};
        return defaults;
    }
    // Replaces the held record of type T (development overrides and tests).
    template <class T>
    static void Set(T value) {
        Store(std::make_shared<const T>(std::move(value)));
    }

    // Fetches every record from the SDK (RemoteSettings and MultiplayerSettings first, then the others in
    // their declared order), marks the loader initialised and raises OnInitFinishedEvent.
    static void InitializeABTest();
    // The SDK's "initialisation finished" notification: stops the emergency wait and loads the records.
    void OnTamberInitFinished();

    // Tests: forget every record, the initialised flag and the event's listeners.
    static void Reset();

    // Development override: with useDebug on and a holder present, its switches replace the remote ones
    // (StoryMode keeps the remote value).
    bool useDebug = false;
    std::optional<ScriptableRemoteConfigSettings> _scriptableRemoteConfigSettings;

    void Awake() override;
    void OnDestroy() override;

private:
    template <class T>
    struct Slot {
        static inline std::shared_ptr<const T> current;
    };
    template <class T>
    static void Store(std::shared_ptr<const T> next) {
        if (Slot<T>::current)
            Retire(Slot<T>::current);
        else
            RegisterReset([] { Slot<T>::current.reset(); });
        Slot<T>::current = std::move(next);
    }
    static void Retire(std::shared_ptr<const void> old);
    static void RegisterReset(std::function<void()> reset);
    static void RegisterRefetch(std::function<void()> refetch);
    template <class T>
    static void Fetch() {
        Store(std::make_shared<const T>(Tamber::GetItemOrDefault<T>()));
    }

    Routine EmergencyDelay();
    void LoadFromThisLoader();

    RoutineHandle _emergencyDelay;
    int _sdkListener = 0;
    static inline RemoteConfigLoader* s_active = nullptr;
};

// The camera switch of deactivateDepthInGamePlay: checks the setting once when created.
class CameraDepthDeactivator : public Component {
public:
    void Awake() override;
    bool depthTextureDisabled = false;  // read by the renderer
};

}  // namespace lf
