// Power-up definitions, registry, saved bookkeeping and cooldowns.
#include "powerups/PowerUpData.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Log.h"
#include "powerups/PowerUpEffects.h"
#include "services/NotificationManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpShopDatas.h"

namespace lf {

namespace {

// Keeps the one registry of power-up definitions and answers questions about their saved state.
// Power() compares the address of the loaded tuning with the one the registry was built from and
// calls Build when they differ; Build applies the shop tables, sorts by unlock level, drops
// inactive and duplicate entries and registers a cooldown callback for each entry kept. Charges,
// unlock flags and use times live in saved preferences, not in the definitions. UpdateUseTimer
// stores the moment of a use, from which TimeLeftBeforeUse works out the wait.
const PowerUpsConfig& Config() {
    return RemoteConfigLoader::Get<PowerUpsConfig>();
}

constexpr int64_t kTicksPerSecond = 10'000'000;
// 0001-01-01 to 1970-01-01 in ticks.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// `owned` holds the definitions and `order` points to them in the same sequence. Each definition
// has its own heap allocation, so its address survives growth of the vectors and the move from
// `owned` to `retired`; the notification callbacks rely on that.
struct Registry {
    std::vector<std::unique_ptr<PowerUpData>> owned;
    std::vector<PowerUpData*> order;
    // Definitions of earlier builds stay alive: screens may still point at them until they are rebuilt.
    std::vector<std::unique_ptr<PowerUpData>> retired;
    const PowerUpsConfig* builtFrom = nullptr;
    bool built = false;
    std::function<std::vector<PowerUpData>()> definitions;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

PuShopDatas Shop(int cost, int start, int maximum, int level, int rv) {
    PuShopDatas d;
    d.cost = cost;
    d.quantityPurchased = 1;
    d.quantityAtStart = start;
    d.maximumQuantity = maximum;
    d.levelRequiredToUnlock = level;
    d.rvShopPuQuantity = rv;
    return d;
}

PowerUpData Define(PowerUpType type, const char* id, const char* nameKey, const char* icon,
                   PowerUpTarget target, Prefab effect, TutorialStep tutorial, PuShopDatas shop) {
    PowerUpData d;
    d.type = type;
    d.powerId = id;
    d.powerNameLocID = nameKey;
    d.powerIcon = icon;
    d.target = target;
    d.powerUp = std::move(effect);
    d.tutorial = tutorial;
    d.defaultShopDatas = shop;
    d.currentShopDatas = shop;
    return d;
}

// Every entry "id=value" of a shop table whose id is this power-up's sets the field (the last one wins);
// a value that is not an integer is skipped with a warning and the earlier value kept.
void Override(const std::vector<std::string>& table, const std::string& powerId, const char* field,
              int& value) {
    for (const std::string& entry : table) {
        const size_t eq = entry.find('=');
        // The text before '=' must be the whole id: for the id Meteor, "Meteor=120" sets the
        // field, while "Met=120", "Meteors=120" and an entry without '=' are passed over silently.
        if (eq == std::string::npos || entry.compare(0, eq, powerId) != 0 || eq != powerId.size()) continue;
        const char* begin = entry.data() + eq + 1;
        const char* end = entry.data() + entry.size();
        int parsed = 0;
        auto [p, ec] = std::from_chars(begin, end, parsed);
        // from_chars stops at the first character it cannot use and does not skip leading spaces,
        // so the whole value must have been read: "120" passes, while "120x", " 120", an empty
        // value and a number too large for int are refused.
        if (ec != std::errc() || p != end || begin == end) {
            Log::Warningf("PowerUpShopDatas.{}: '{}' is not an integer; kept {}", field, entry, value);
            continue;
        }
        value = parsed;
    }
}

void ApplyShopOverrides(PowerUpData& d) {
    d.currentShopDatas = d.defaultShopDatas;
    const auto& t = RemoteConfigLoader::Get<PowerUpShopDatas>();
    PuShopDatas& s = d.currentShopDatas;
    Override(t.cost, d.powerId, "cost", s.cost);
    Override(t.quantityPurchased, d.powerId, "quantityPurchased", s.quantityPurchased);
    Override(t.quantityAtStart, d.powerId, "quantityAtStart", s.quantityAtStart);
    Override(t.maximumQuantity, d.powerId, "maximumQuantity", s.maximumQuantity);
    Override(t.levelRequiredToUnlock, d.powerId, "levelRequiredToUnlock", s.levelRequiredToUnlock);
    Override(t.rvShopPuQuantity, d.powerId, "rvShopPuQuantity", s.rvShopPuQuantity);
}

// Old definitions move to `retired` and their notification callbacks are cleared before new ones
// are registered. Overrides come before the sort, since the sort key may be an overridden level.
void Build(Registry& r) {
    for (auto& d : r.owned) r.retired.push_back(std::move(d));
    r.owned.clear();
    r.order.clear();
    NotificationManager::ClearPowerUps();
    const PowerUpsConfig& cfg = Config();

    std::vector<PowerUpData> loaded = PowerUpData::Definitions();
    for (PowerUpData& d : loaded) ApplyShopOverrides(d);
    // The sort key is the tuning's own unlock level while power-ups are on, otherwise the shop
    // level after overrides.
    auto unlockLevel = [&](const PowerUpData& d) {
        return cfg.IsEnabled ? cfg.GetUnlockLevel(d.type) : d.currentShopDatas.levelRequiredToUnlock;
    };
    std::stable_sort(loaded.begin(), loaded.end(), [&](const PowerUpData& a, const PowerUpData& b) {
        return unlockLevel(a) < unlockLevel(b);
    });
    for (PowerUpData& d : loaded) {
        if (!cfg.IsActive(d.type)) continue;
        // `order` holds just the entries accepted so far, so of two active definitions with one id
        // the one sorted first stays, never the one with the higher unlock level.
        if (PowerUpData::Find(d.powerId)) {
            Log::Warning(d.powerId + " already exist!");
            continue;
        }
        r.owned.push_back(std::make_unique<PowerUpData>(std::move(d)));
        PowerUpData* added = r.owned.back().get();
        r.order.push_back(added);
        NotificationManager::RegisterPowerUp(added->powerId, [added] { return added->TimeLeftBeforeUse(); });
    }
    NotificationManager::RefreshNotification();
}

}  // namespace

const char* PowerUpTypeName(PowerUpType type) {
    switch (type) {
        case PowerUpType::METEOR:
            return "METEOR";
        case PowerUpType::GROW:
            return "GROW";
        case PowerUpType::FREEZE:
            return "FREEZE";
        case PowerUpType::SHIELD:
            return "SHIELD";
        default:
            return "UNKNOWN";
    }
}

PowerUpType PowerUpTypeFromName(std::string_view name) {
    for (PowerUpType t : {PowerUpType::METEOR, PowerUpType::GROW, PowerUpType::FREEZE, PowerUpType::SHIELD})
        if (name == PowerUpTypeName(t)) return t;
    return PowerUpType::UNKNOWN;
}

// ---- the registry --------------------------------------------------------------------------------------

std::vector<PowerUpData> PowerUpData::Definitions() {
    if (TheRegistry().definitions) return TheRegistry().definitions();
    return BuiltInDefinitions();
}

std::vector<PowerUpData> PowerUpData::BuiltInDefinitions() {
    return {
        Define(PowerUpType::METEOR, "Meteor", "PowerUp.Meteor", "icon_whatshot", PowerUpTarget::Enemies,
               Meteorite::Template(), TutorialStep::POWERUP_METEOR, Shop(100, 1, 3, 1, 1)),
        Define(PowerUpType::GROW, "Grow", "PowerUp.Grow", "icon_trending_up", PowerUpTarget::Player,
               LevelUp::Template(), TutorialStep::POWERUP_DOUBLE, Shop(100, 1, 3, 2, 1)),
        Define(PowerUpType::FREEZE, "Freeze", "PowerUp.Freeze", "icon_ac_unit", PowerUpTarget::Enemies,
               Freeze::Template(), TutorialStep::POWERUP_FREEZE, Shop(150, 1, 3, 3, 1)),
        Define(PowerUpType::SHIELD, "Shield", "PowerUp.Shield", "icon_shield", PowerUpTarget::Player,
               Shield::Template(), TutorialStep::POWERUP_SHIELD, Shop(150, 1, 3, 4, 1)),
    };
}

void PowerUpData::SetDefinitionsOverride(std::function<std::vector<PowerUpData>()> definitions) {
    TheRegistry().definitions = std::move(definitions);
    ResetRegistry();
}

void PowerUpData::ResetRegistry() {
    Registry& r = TheRegistry();
    for (auto& d : r.owned) r.retired.push_back(std::move(d));
    r.owned.clear();
    r.order.clear();
    r.built = false;
    r.builtFrom = nullptr;
    NotificationManager::ClearPowerUps();
}

const std::vector<PowerUpData*>& PowerUpData::Power() {
    Registry& r = TheRegistry();
    // Built once per loaded tuning: a switched-off feature leaves it empty without building it again
    // on every access.
    const PowerUpsConfig* current = &Config();
    if (!r.built || r.builtFrom != current) {
        // Both marks are set before Build runs, so a call to Power() made during the build would
        // get the list as far as it is filled instead of starting a second build.
        r.built = true;
        r.builtFrom = current;
        Build(r);
    }
    return r.order;
}

// Looks through the list as it stands and never builds it, because Build itself calls this to
// detect duplicates; FindByType goes through Power() and does build.
PowerUpData* PowerUpData::Find(std::string_view powerId) {
    for (PowerUpData* d : TheRegistry().order)
        if (d->powerId == powerId) return d;
    return nullptr;
}

PowerUpData* PowerUpData::FindByType(PowerUpType type) {
    for (PowerUpData* d : Power())
        if (d->type == type) return d;
    return nullptr;
}

bool PowerUpData::CheckUnlockedPower(int levelProgress, std::vector<PowerUpData*>& unlockedNow) {
    unlockedNow.clear();
    const PowerUpsConfig& cfg = Config();
    for (PowerUpData* d : Power()) {
        if (d->IsUnlocked()) continue;
        // Either rule is enough: the tuning's, while power-ups are on, or the shop level. With a
        // shop level of 2, progress 2 makes a power-up due even where the tuning would still say
        // no.
        const bool due = (cfg.IsEnabled && cfg.IsUnlocked(d->type, levelProgress)) ||
                         levelProgress >= d->currentShopDatas.levelRequiredToUnlock;
        if (!due) continue;
        d->SetUnlocked(true);
        unlockedNow.push_back(d);
    }
    return !unlockedNow.empty();
}

bool PowerUpData::CheckAvailablePower(std::vector<PowerUpData*>& available) {
    available.clear();
    for (PowerUpData* d : Power())
        if (d->IsUnlocked()) available.push_back(d);
    return !available.empty();
}

// ---- saved state ---------------------------------------------------------------------------------------

bool PowerUpData::IsUnlocked() const {
    return PrefsKeys::PowerUpUnlock(powerId).Get() == 1;
}

void PowerUpData::SetUnlocked(bool unlocked) const {
    PrefsKeys::PowerUpUnlock(powerId).Set(unlocked ? 1 : 0);
}

int PowerUpData::Quantity() const {
    return PrefsKeys::PowerUpCurrent(powerId, Config().IsEnabled ? 1 : currentShopDatas.quantityAtStart)
        .Get();
}

void PowerUpData::SetQuantity(int quantity) const {
    const int maximum = MaximumQuantity();
    // The upper bound is raised to at least 0 because std::clamp needs its low bound not above its
    // high one. With a maximum of 3, 5 is saved as 3 and -1 as 0.
    PrefsKeys::PowerUpCurrent(powerId, 1).Set(std::clamp(quantity, 0, std::max(0, maximum)));
}

int PowerUpData::MaximumQuantity() const {
    return PrefsKeys::PowerUpMaximum(powerId, Config().IsEnabled ? 1 : currentShopDatas.maximumQuantity)
        .Get();
}

void PowerUpData::SetMaximumQuantity(int maximum) const {
    PrefsKeys::PowerUpMaximum(powerId, 1).Set(Config().IsEnabled ? 1 : maximum);
}

bool PowerUpData::IsInfinit() const {
    return false;
}

bool PowerUpData::CanBuy() const {
    return !Config().IsEnabled;
}

int PowerUpData::NumberUse() const {
    return PrefsKeys::PowerUpNumberUse(powerId).Get();
}

bool PowerUpData::IsUnlockedAt(int levelProgress) const {
    return Config().IsUnlocked(type, levelProgress);
}

// ---- cooldown ------------------------------------------------------------------------------------------

int64_t PowerUpData::UtcTicks(DateTime t) {
    // Dividing nanoseconds by 100 gives ticks: one second after the 1970 epoch adds 1,000,000,000
    // / 100 = 10,000,000.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return kUnixEpochTicks + ns / 100;
}

// Reading has side effects: the result is remembered for the next call, and the saved use time may
// be rewritten when the clock has gone back.
int PowerUpData::TimeLeftBeforeUse() const {
    const PowerUpsConfig& cfg = Config();
    if (!cfg.IsEnabled) return 0;
    const StringPrefKey key = PrefsKeys::PowerUpLastUseTimestamp(powerId);
    const std::string saved = key.Get();
    int64_t usedAt = 0;  // missing or unreadable: long ago
    {
        const char* end = saved.data() + saved.size();
        auto [p, ec] = std::from_chars(saved.data(), end, usedAt);
        if (ec != std::errc() || p != end) usedAt = 0;
    }
    const int64_t now = UtcTicks(Clock::Now());
    // NumberUse() is 1 after the first use, so the index of the latest use is one less.
    const int refresh = cfg.RefreshTimeInSeconds(type, NumberUse() - 1);
    // Seconds since the use, truncated; the subtraction cannot overflow for any saved value above 0.
    const int64_t elapsed = usedAt <= 0 ? INT64_MAX / kTicksPerSecond : (now - usedAt) / kTicksPerSecond;
    int64_t left = std::max<int64_t>(0, static_cast<int64_t>(refresh) - elapsed);

    // The clock went back since the use or since the last reading: the wait stays where it was (the
    // full cooldown at most) and counts down from now.
    bool heldBack = false;
    // The saved use lies in the future: with a refresh of 300 s and a use 1000 s ahead, elapsed is
    // -1000 and left 1300, cut to 300. This needs no earlier reading, so it also works after a
    // restart.
    if (left > refresh) {
        left = refresh;
        heldBack = true;
    }
    // A smaller step back shows only against the last reading: with 100 s left of 300 and the
    // clock moved back 50 s, left would be 150 and is held at 100. A _lastReadLeft of -1 means
    // there is no reading to compare with.
    if (_lastReadLeft >= 0 && now < _lastReadTicks && left > _lastReadLeft) {
        left = _lastReadLeft;
        heldBack = true;
    }
    // The saved time is moved to fit the new clock: holding 100 of 300 s stores now minus 200 s,
    // so the next reading counts down from 100 instead of starting from the old time again.
    if (heldBack && left > 0) key.Set(std::to_string(now - (refresh - left) * kTicksPerSecond));
    _lastReadTicks = now;
    _lastReadLeft = static_cast<int>(left);
    return static_cast<int>(left);
}

void PowerUpData::UpdateUseTimer() const {
    if (!Config().IsEnabled) return;
    PrefsKeys::PowerUpLastUseTimestamp(powerId).Set(std::to_string(UtcTicks(Clock::Now())));
    const IntPrefKey uses = PrefsKeys::PowerUpNumberUse(powerId);
    // The count must be raised before the notification is refreshed, since TimeLeftBeforeUse picks
    // the cooldown by it.
    uses.Set(uses.Get() + 1);
    // Drops the reading from before the use; otherwise, after the clock went back, an old reading
    // of 0 would cut the new wait to nothing.
    _lastReadLeft = -1;
    NotificationManager::RefreshNotification();
}

void PowerUpData::ForceTimerRefresh() const {
    // A saved 0 reads as a use long ago, so the wait is 0. The use count stays, and later
    // cooldowns go on from it.
    PrefsKeys::PowerUpLastUseTimestamp(powerId).Set("0");
    _lastReadLeft = -1;
    NotificationManager::RefreshNotification();
}

// ---- playing -------------------------------------------------------------------------------------------

bool PowerUpData::CanActivateOnBuilding(const Building& b) const {
    // The effect's own rule comes first, then the team: Freeze refuses a building already frozen
    // even when it is an enemy's.
    if (!PowerUpBase::AllowedToActivate(type, b)) return false;
    switch (target) {
        case PowerUpTarget::None:
            return b.team == BuildingTeam::NONE;
        case PowerUpTarget::All:
            return true;
        case PowerUpTarget::Player:
            return b.team == BuildingTeam::BLUE;
        case PowerUpTarget::Enemies:
            return IsEnemyTeam(b.team);
    }
    return false;
}

GameObject* PowerUpData::PlayPower(Building& building, int forcedStrength) const {
    GameObject* go = Instantiate(powerUp);
    PowerUpBase* effect = go ? go->GetComponent<PowerUpBase>() : nullptr;
    if (!effect) {
        Log::Errorf("PowerUpData {}: the effect template '{}' has no PowerUpBase", powerId, powerUp.name);
        if (go) GameObject::Destroy(go);
        return nullptr;
    }
    effect->SetForcedStrength(forcedStrength);
    effect->PlayEffect(&building);
    return go;
}

// ---- helpers -------------------------------------------------------------------------------------------

std::string PowerUpData::FormatTime(int t) {
    // From an hour on, seconds are dropped: 3959 gives 3959 / 3600 = 1 and 359 / 60 = 5, hence
    // 1h05m. Below that, 299 gives 04:59.
    if (t < 60) return fmt::format("{}s", t);
    if (t < 3600) return fmt::format("{:02}:{:02}", t / 60, t % 60);
    return fmt::format("{}h{:02}m", t / 3600, (t % 3600) / 60);
}

int PowerUpData::CurrentLevelProgress() {
    if (const LevelManager* lm = LevelManager::Instance()) return lm->context.levelProgress;
    return PrefsKeys::CurrentLevel.Get();
}

}  // namespace lf
