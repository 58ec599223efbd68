// The four power-ups as the player holds them: their definitions (one per power-up, keyed by id, in the
// registry order the bar and the shop show), their saved bookkeeping (unlock flag, charges, the last use
// and the number of uses), the cooldown after a use measured on the wall clock, and which buildings each
// one may be played on.
//
// The registry is built from the definitions the first time it is asked for, and again only when the
// tuning is reloaded; with PowerUpsConfig.IsEnabled off it is empty. The saved keys are those of
// PrefsKeys (power-up id + "_Unlock", "_Current", "_Maximum", "_lastUseTimestamp", "_numberUse").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Prefab.h"
#include "platform/Time.h"
#include "services/tuning/PowerUpsConfig.h"
#include "util/GameTypes.h"

namespace lf {

class Building;

using PowerUpType = PowerUpsConfig::Type;

// "METEOR", "GROW", "FREEZE", "SHIELD" ("UNKNOWN" for anything else); and back (UNKNOWN when unknown).
const char* PowerUpTypeName(PowerUpType type);
PowerUpType PowerUpTypeFromName(std::string_view name);

// Which buildings a power-up may be aimed at.
enum class PowerUpTarget : int {
    None = 0,     // neutral buildings only
    All = 1,      // any building
    Player = 2,   // the player's buildings
    Enemies = 3,  // the opponents' buildings
};

// What the power shop sells (it only matters while power-ups are off, when the registry is empty).
struct PuShopDatas {
    int cost = 0;
    int quantityPurchased = 0;
    int quantityAtStart = 0;
    int maximumQuantity = 0;
    int levelRequiredToUnlock = 0;
    int rvShopPuQuantity = 0;
};

class PowerUpData {
public:
    PowerUpType type = PowerUpType::UNKNOWN;
    std::string powerId;         // key in the registry and in the saved keys
    std::string powerNameLocID;  // localization key of its name
    std::string powerIcon;       // the button's icon sprite
    PowerUpTarget target = PowerUpTarget::All;
    Prefab powerUp;  // the effect template: its object carries a PowerUpBase
    TutorialStep tutorial = TutorialStep::NONE;
    bool fullTuto = false;
    PuShopDatas defaultShopDatas;
    PuShopDatas currentShopDatas;

    // ---- the registry ----------------------------------------------------------------------------------
    // Every active power-up, in registry order (ascending unlock level, then definition order).
    static const std::vector<PowerUpData*>& Power();
    static PowerUpData* Find(std::string_view powerId);
    static PowerUpData* FindByType(PowerUpType type);
    // Saves the unlock flag of every power-up now due at this campaign level; `unlockedNow` gets those.
    // True when anything was unlocked.
    static bool CheckUnlockedPower(int levelProgress, std::vector<PowerUpData*>& unlockedNow);
    // The unlocked power-ups; true when there is at least one.
    static bool CheckAvailablePower(std::vector<PowerUpData*>& available);
    // The definitions the registry is built from: the game's four (BuiltInDefinitions) unless replaced
    // (tests replace them).
    static std::vector<PowerUpData> Definitions();
    static std::vector<PowerUpData> BuiltInDefinitions();
    static void SetDefinitionsOverride(std::function<std::vector<PowerUpData>()> definitions);
    // Forgets the registry (tests and the simulator between runs); the next access builds it again.
    static void ResetRegistry();

    // ---- saved state -------------------------------------------------------------------------------
    bool IsUnlocked() const;  // the saved flag
    void SetUnlocked(bool unlocked) const;
    int Quantity() const;
    void SetQuantity(int quantity) const;  // clamped to 0 .. MaximumQuantity
    int MaximumQuantity() const;
    void SetMaximumQuantity(int maximum) const;  // always 1 while power-ups are on
    bool IsInfinit() const;
    bool CanBuy() const;
    int NumberUse() const;
    bool Tutorial() const { return tutorial != TutorialStep::NONE; }
    bool IsFullTuto() const { return fullTuto; }
    // Unlocked by the tuning at this campaign level.
    bool IsUnlockedAt(int levelProgress) const;

    // ---- cooldown --------------------------------------------------------------------------------------
    // Whole seconds until the next use (0 while power-ups are off, or when ready). The wait never grows
    // when the clock is set back: it is held where it was and counts down from there.
    int TimeLeftBeforeUse() const;
    // After a use: the last use is now, one more use counted, the ready notification rescheduled.
    void UpdateUseTimer() const;
    // Ends the cooldown (a rewarded video, a reward) and reschedules the ready notification.
    void ForceTimerRefresh() const;

    // ---- playing ---------------------------------------------------------------------------------------
    // The effect accepts the building and the building is of the target class.
    bool CanActivateOnBuilding(const Building& building) const;
    // A new copy of the effect, played on the building (with a forced strength when above 0). Returns
    // the effect object.
    GameObject* PlayPower(Building& building, int forcedStrength = -1) const;

    // ---- helpers -----------------------------------------------------------------------------------
    // "45s", "04:59", "1h05m".
    static std::string FormatTime(int seconds);
    // 100-nanosecond intervals since 0001-01-01 UTC.
    static int64_t UtcTicks(DateTime t);
    // The campaign level the power-ups are judged at: the running level's, else the saved progress.
    static int CurrentLevelProgress();

private:
    // The last reading of the wait, to hold it when the clock goes back.
    mutable int64_t _lastReadTicks = 0;
    mutable int _lastReadLeft = -1;
};

}  // namespace lf
