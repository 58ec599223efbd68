// Using power-ups in a level.
#include "powerups/PowerUpManager.h"

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/Wallet.h"
#include "platform/Haptics.h"
#include "platform/Tamber.h"
#include "services/AnalyticsManager.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpsConfig.h"

namespace lf {

namespace {

// Turns a tap or a drag into power-up effects on buildings and books each use. Tap and Drop run a
// chain of checks in which the first failure names the refusal, then play the effect on the chosen
// buildings, and Use takes the stock, updates the timer and raises PowerUsed. A drag is a
// sequence: BeginDrag sets _dragging, DragOver moves _dragTarget, and EndDrag or CancelDrag clears
// both through ClearMarks. Tuning is fetched again for each check, so no copy of it is kept here.
const PowerUpsConfig& Config() {
    return RemoteConfigLoader::Get<PowerUpsConfig>();
}

// Null before play starts and once the game has finished, so callers need one null check to rule
// out both a missing level and one not in play.
LevelManager* PlayingLevel() {
    LevelManager* lm = LevelManager::Instance();
    return lm && lm->IsPlayStarted() && !lm->GameFinished() ? lm : nullptr;
}

}  // namespace

const char* PowerUseResultName(PowerUseResult result) {
    switch (result) {
        case PowerUseResult::Used:
            return "used";
        case PowerUseResult::Locked:
            return "locked";
        case PowerUseResult::CoolingDown:
            return "cooling down";
        case PowerUseResult::NoTarget:
            return "no target";
        case PowerUseResult::DragOff:
            return "drag is off";
        case PowerUseResult::TapOff:
            return "tap is off";
        case PowerUseResult::NotPlaying:
            return "not playing";
        case PowerUseResult::NotEligible:
            return "not eligible";
        case PowerUseResult::Unknown:
            return "unknown power-up";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new result is left without a name.
    return "";
}

// The events are static and outlive each manager, so listeners stay subscribed across levels until
// this drops them all at once.
void PowerUpManager::ResetListeners() {
    PowerUsed.Clear();
    PowerRefused.Clear();
    PowerUnlocked.Clear();
    TimerReset.Clear();
}

// Takes the drag marks off the buildings, which would otherwise stay lit if the manager went away
// in the middle of a drag.
void PowerUpManager::OnDestroySpecific() {
    ClearMarks();
}

void PowerUpManager::OnLevelStarted() {
    PowerUpData::CheckUnlockedPower(PowerUpData::CurrentLevelProgress(), _unlockedAtStart);
    // Listeners are called only when something was unlocked, and they receive a reference to the
    // member itself, not a copy.
    if (!_unlockedAtStart.empty()) PowerUnlocked.Invoke(_unlockedAtStart);
}

// Raises the event before returning, so listeners hear of the refusal before the caller does.
// Returning the reason lets each check leave in one statement.
PowerUseResult PowerUpManager::Refuse(PowerUpType type, PowerUseResult why) {
    PowerRefused.Invoke(type, why);
    return why;
}

// ---- tap -----------------------------------------------------------------------------------------------

PowerUseResult PowerUpManager::Tap(PowerUpType type) {
    PowerUpData* data = PowerUpData::FindByType(type);
    if (!data) return Refuse(type, PowerUseResult::Unknown);
    if (!data->IsUnlockedAt(PowerUpData::CurrentLevelProgress())) return Refuse(type, PowerUseResult::Locked);
    if (data->TimeLeftBeforeUse() > 0) {
        // The result stays CoolingDown even if the video is watched to the end: this tap is not
        // replayed, and the player has to tap again.
        OfferVideoReset(*data);
        return Refuse(type, PowerUseResult::CoolingDown);
    }
    if (!Config().UseClickInsteadOfDragDrop) return Refuse(type, PowerUseResult::TapOff);
    LevelManager* lm = PlayingLevel();
    if (!lm) return Refuse(type, PowerUseResult::NotPlaying);

    // Every eligible building at once, in registry order (decided before any effect lands).
    std::vector<Building*> struck;
    for (const Ref<Building>& ref : lm->buildings())
        if (Building* b = ref.Get(); b && data->CanActivateOnBuilding(*b)) struck.push_back(b);
    if (struck.empty()) return Refuse(type, PowerUseResult::NoTarget);
    // Runs as a second pass because playing an effect inside the search could change which later
    // buildings are eligible.
    for (Building* b : struck) data->PlayPower(*b);
    Haptics::Medium();
    Use(*data, std::move(struck), false);
    return PowerUseResult::Used;
}

// ---- drag ----------------------------------------------------------------------------------------------

bool PowerUpManager::CanDrag() {
    // Tap mode blocks dragging only while power-ups are enabled. With IsEnabled off, dragging is
    // allowed even if UseClickInsteadOfDragDrop is set.
    return !Config().IsEnabled || !Config().UseClickInsteadOfDragDrop;
}

bool PowerUpManager::CanUse(const PowerUpData& data) {
    // With power-ups switched off in the tuning, neither the unlock level nor the cooldown holds a
    // drag back.
    if (!Config().IsEnabled) return true;
    return data.IsUnlockedAt(PowerUpData::CurrentLevelProgress()) && data.TimeLeftBeforeUse() <= 0;
}

bool PowerUpManager::BeginDrag(PowerUpType type) {
    PowerUpData* data = PowerUpData::FindByType(type);
    LevelManager* lm = PlayingLevel();
    if (!data || !lm || !CanDrag() || !CanUse(*data)) return false;
    Haptics::Light();
    _dragging = data;
    // Sets the mark to true or false on each building, so one left over from an earlier drag is
    // overwritten.
    for (const Ref<Building>& ref : lm->buildings())
        if (Building* b = ref.Get()) b->SetSelectionAvailable(data->CanActivateOnBuilding(*b));
    _dragTarget.Reset();
    return true;
}

void PowerUpManager::DragOver(Building* building) {
    if (!_dragging) return;
    if (building && _dragging->CanActivateOnBuilding(*building)) {
        // Staying over the same building changes nothing. Moving from building A to building B
        // takes the snap mark off A before B gets it, so one target is marked at a time.
        if (building == _dragTarget.Get()) return;
        if (Building* old = _dragTarget.Get()) old->SetSnapAvailable(false);
        _dragTarget = building;
        building->SetSnapAvailable(true);
        return;
    }
    if (Building* old = _dragTarget.Get()) old->SetSnapAvailable(false);
    _dragTarget.Reset();
}

PowerUseResult PowerUpManager::EndDrag(Building* building) {
    // Copied first because ClearMarks sets _dragging to null. Without a drag in progress the
    // result is NotEligible and no PowerRefused is raised.
    PowerUpData* data = _dragging;
    ClearMarks();
    if (!data) return PowerUseResult::NotEligible;
    // Eligibility and play are tested again at the lift, since the building or the level may have
    // changed since the last DragOver.
    if (!building || !data->CanActivateOnBuilding(*building) || !PlayingLevel())
        return Refuse(data->type, PowerUseResult::NotEligible);
    Haptics::Medium();
    data->PlayPower(*building);
    Use(*data, {building}, true);
    return PowerUseResult::Used;
}

void PowerUpManager::CancelDrag() {
    ClearMarks();
}

void PowerUpManager::ClearMarks() {
    _dragging = nullptr;
    if (Building* old = _dragTarget.Get()) old->SetSnapAvailable(false);
    _dragTarget.Reset();
    // Asks for the level itself, not PlayingLevel, so the marks also come off after the game has
    // finished.
    if (LevelManager* lm = LevelManager::Instance())
        for (const Ref<Building>& ref : lm->buildings())
            if (Building* b = ref.Get()) b->SetSelectionAvailable(false);
}

// BeginDrag answers only true or false, so the checks are made here first to give the caller the
// exact reason. The drag then begins, moves and ends within this one call.
PowerUseResult PowerUpManager::Drop(PowerUpType type, Building* building) {
    PowerUpData* data = PowerUpData::FindByType(type);
    if (!data) return Refuse(type, PowerUseResult::Unknown);
    if (!CanDrag()) return Refuse(type, PowerUseResult::DragOff);
    if (!data->IsUnlockedAt(PowerUpData::CurrentLevelProgress())) return Refuse(type, PowerUseResult::Locked);
    if (data->TimeLeftBeforeUse() > 0) return Refuse(type, PowerUseResult::CoolingDown);
    if (!PlayingLevel()) return Refuse(type, PowerUseResult::NotPlaying);
    BeginDrag(type);
    DragOver(building);
    return EndDrag(building);
}

// ---- use and the video reset ---------------------------------------------------------------------------

void PowerUpManager::Use(const PowerUpData& data, std::vector<Building*> struck, bool byDrag) {
    // Read before the stock is lowered, so analytics gets the balance from before the use: with 3
    // in stock the event says 3 and 2 is stored. An infinite power-up keeps its quantity.
    const int balance = data.Quantity();
    AnalyticsManager::SendEvent(AnalyticsData("power_used")
                                    .Add("level_number", PowerUpData::CurrentLevelProgress())
                                    .Add("game_count", AnalyticsManager::GameCount())
                                    .Add("power_type", data.powerId)
                                    .Add("power_balance", balance));
    if (!data.IsInfinit()) data.SetQuantity(balance - 1);
    data.UpdateUseTimer();
    PowerUseReport report;
    report.type = data.type;
    report.powerId = data.powerId;
    report.byDrag = byDrag;
    // The report carries ids instead of pointers, so a listener may keep it after the buildings
    // are gone.
    for (Building* b : struck) report.buildingIds.push_back(b->id);
    PowerUsed.Invoke(report);
}

void PowerUpManager::OfferVideoReset(const PowerUpData& data) {
    if (!Tamber::IsRewardedVideoAvailable()) return;
    // The callback captures the data and not the manager, so it does not depend on this manager
    // still existing when the video ends. The data itself must live until then.
    const PowerUpData* d = &data;
    Tamber::ShowRewardedVideo(
        [d](bool completed) {
            if (completed) d->ForceTimerRefresh();
            const Wallet* wallet = Wallet::Instance();
            AnalyticsManager::SendEvent(AnalyticsData("power_bought")
                                            .Add("level_number", PowerUpData::CurrentLevelProgress())
                                            .Add("game_count", AnalyticsManager::GameCount())
                                            .Add("power_type", d->powerId)
                                            .Add("power_balance", 0)
                                            .Add("current_coins", wallet ? wallet->Coins() : 0)
                                            .Add("rv_watched", completed)
                                            .Add("fs_watched", false));
            // Raised for an abandoned video too, so listeners must look at the flag before
            // treating the cooldown as over.
            TimerReset.Invoke(*d, completed);
        },
        "power_timer_refreshed");
}

}  // namespace lf
