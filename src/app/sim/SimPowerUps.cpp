// Power-ups, hazards, airships and notifications in the simulator's events and state.
#include "app/sim/SimPowerUps.h"

#include <cmath>
#include <memory>

#include "app/sim/SimRun.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/AirshipController.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "powerups/HazardManager.h"
#include "powerups/PowerUpData.h"
#include "powerups/PowerUpEffects.h"
#include "powerups/PowerUpManager.h"
#include "services/NotificationManager.h"

namespace lf {

namespace {
// Keeps the order of the ids; no ids give an empty array, so the "buildings" key of an event
// always holds a list.
Json IdList(const std::vector<int>& ids) {
    Json a = Json::Array();
    for (int id : ids) a.Push(id);
    return a;
}
}  // namespace

// Subscribes to events that are static and so shared by the whole process. The listeners hold a
// reference to the _record member, so the watch must stay at its address until End has removed
// them. The call to End first lets Begin be used again without leaving the former listeners
// subscribed twice.
void SimPowerUpWatch::Begin(SimRecord record) {
    End();
    _record = std::move(record);
    _active = true;
    // The reference is to the member, not to the parameter, which is gone once Begin returns while
    // the listeners live on.
    SimRecord& rec = _record;
    // The position in _ids is the only link between an id and its event: End removes _ids[0] from
    // PowerUsed, _ids[1] from PowerRefused and so on. A new subscription belongs at the end of the
    // list, with a matching Remove and a higher count in End.
    _ids.push_back(PowerUpManager::PowerUsed.Add([&rec](const PowerUseReport& r) {
        rec(Json::FromMembers({{"event", "powerUsed"},
                               {"type", PowerUpTypeName(r.type)},
                               {"drag", r.byDrag},
                               {"buildings", IdList(r.buildingIds)}}));
    }));
    _ids.push_back(PowerUpManager::PowerRefused.Add([&rec](PowerUpType t, PowerUseResult why) {
        rec(Json::FromMembers(
            {{"event", "powerRefused"}, {"type", PowerUpTypeName(t)}, {"why", PowerUseResultName(why)}}));
    }));
    _ids.push_back(PowerUpBase::EffectApplied.Add([&rec](const PowerEffectReport& r) {
        rec(Json::FromMembers({{"event", "powerEffect"},
                               {"type", PowerUpTypeName(r.type)},
                               {"building", r.buildingId},
                               {"what", r.what},
                               {"amount", r.amount},
                               {"neutralized", r.neutralized}}));
    }));
    _ids.push_back(HazardManager::HazardWarning.Add([&rec](HazardType t, float secondsLeft) {
        // Rounded to milliseconds to keep the line short: 4.98334 becomes 4983.34, then 4983, then
        // 4.983.
        rec(Json::FromMembers({{"event", "hazardWarning"},
                               {"kind", HazardTypeName(t)},
                               {"secondsLeft", Json(std::round(secondsLeft * 1000.0) / 1000.0)}}));
    }));
    _ids.push_back(HazardManager::HazardStrike.Add([&rec](HazardType t) {
        rec(Json::FromMembers({{"event", "hazardStrike"}, {"kind", HazardTypeName(t)}}));
    }));
    _ids.push_back(HazardManager::HazardHit.Add([&rec](const HazardHitReport& r) {
        rec(Json::FromMembers({{"event", "hazardHit"},
                               {"kind", HazardTypeName(r.type)},
                               {"building", r.buildingId},
                               {"what", r.what},
                               {"amount", r.amount},
                               {"neutralized", r.neutralized}}));
    }));
    _ids.push_back(HazardManager::ProtectionBought.Add([&rec] {
        rec(Json::FromMembers({{"event", "hazardProtected"}}));
    }));
    _ids.push_back(AirshipController::AirshipSpawned.Add([&rec](int path) {
        // The button id is written into the event so that a reader can see which id a "tap" action
        // needs.
        rec(Json::FromMembers({{"event", "airshipSpawned"}, {"path", path}, {"button", "airship"}}));
    }));
    _ids.push_back(AirshipController::AirshipCollected.Add([&rec](AirshipReward reward, int collected) {
        rec(Json::FromMembers({{"event", "airshipCollected"},
                               {"reward", AirshipRewardName(reward)},
                               {"collected", collected}}));
    }));
    _ids.push_back(AirshipController::AirshipLeft.Add([&rec] {
        rec(Json::FromMembers({{"event", "airshipLeft"}}));
    }));
    // The ready notification goes to the event stream instead of a device.
    auto sender = std::make_unique<RecordingNotificationSender>();
    // The callback has to be set before the sender is moved into NotificationManager, because the
    // local pointer is empty afterwards.
    sender->onSent = [&rec](const RecordingNotificationSender::Sent& s) {
        rec(Json::FromMembers({{"event", "notificationScheduled"},
                               {"delay", s.sendInSeconds},
                               {"title", s.title},
                               {"description", s.description}}));
    };
    NotificationManager::Start(std::move(sender));
}

// Listens on this one level's own event, so it is called again for every new level. The listener
// reads _record when the event fires, so Begin must have filled it by then.
void SimPowerUpWatch::Watch(LevelManager& level) {
    SimRecord& rec = _record;
    level.BuildingNeutralized.Add([&rec](Building* b, BuildingTeam oldTeam) {
        rec(Json::FromMembers(
            {{"event", "neutralized"}, {"building", b->id}, {"oldTeam", static_cast<int>(oldTeam)}}));
    });
}

void SimPowerUpWatch::End() {
    // Begin, the destructor and the session's End all come here, so repeated calls must do
    // nothing. Without the flag, destroying a watch that never began would still reset
    // NotificationManager.
    if (!_active) return;
    _active = false;
    // Guards the fixed positions 0 to 9 below; the number has to match the count of subscriptions
    // in Begin.
    if (_ids.size() >= 10) {
        PowerUpManager::PowerUsed.Remove(_ids[0]);
        PowerUpManager::PowerRefused.Remove(_ids[1]);
        PowerUpBase::EffectApplied.Remove(_ids[2]);
        HazardManager::HazardWarning.Remove(_ids[3]);
        HazardManager::HazardStrike.Remove(_ids[4]);
        HazardManager::HazardHit.Remove(_ids[5]);
        HazardManager::ProtectionBought.Remove(_ids[6]);
        AirshipController::AirshipSpawned.Remove(_ids[7]);
        AirshipController::AirshipCollected.Remove(_ids[8]);
        AirshipController::AirshipLeft.Remove(_ids[9]);
    }
    _ids.clear();
    // The sender records into this run's stream: it goes with the run.
    NotificationManager::Reset();
}

// Carries out one "power" action. Without a power-up manager there is nobody to refuse it, so the
// refusal event is recorded here, with the type as the action spelled it.
void SimFirePower(const SimAction& a, const SimRecord& record) {
    const PowerUpType type = PowerUpTypeFromName(a.name);
    PowerUpManager* pm = PowerUpManager::Instance();
    if (!pm) {
        record(Json::FromMembers({{"event", "powerRefused"}, {"type", a.name}, {"why", "no level"}}));
        return;
    }
    // Zero stands for "no building". ParseActionsText refuses 0 as a building id for this action,
    // so the two meanings cannot meet.
    if (a.from == 0) {
        pm->Tap(type);
        return;
    }
    Building* b = nullptr;
    if (const LevelManager* lm = LevelManager::Instance()) b = lm->GetBuildingByID(a.from);
    // A building that cannot be found is only logged; the drop still goes to the manager, with a
    // null building.
    if (!b) Log::Warningf("power action: building {} is not in the level", a.from);
    pm->Drop(type, b);
}

Json SimPowerUpsState() {
    Json list = Json::Array();
    for (const PowerUpData* d : PowerUpData::Power()) {
        // Read once, so that "ready" and "secondsLeft" in an entry agree: a power-up is ready only
        // when the wait is exactly 0 and it is unlocked at the current level progress.
        const int left = d->TimeLeftBeforeUse();
        list.Push(
            Json::FromMembers({{"type", PowerUpTypeName(d->type)},
                               {"id", d->powerId},
                               {"unlocked", d->IsUnlocked()},
                               {"ready", d->IsUnlockedAt(PowerUpData::CurrentLevelProgress()) && left == 0},
                               {"secondsLeft", left},
                               {"uses", d->NumberUse()}}));
    }
    return list;
}

}  // namespace lf

namespace lf {

Json SimHazardState() {
    const HazardManager* h = GameObject::FindObjectOfType<HazardManager>();
    // Without a hazard manager only "kind" is present, so a reader has to look at it before asking
    // for the other keys.
    if (!h) return Json::FromMembers({{"kind", "NONE"}});
    return Json::FromMembers(
        {{"kind", HazardTypeName(h->LevelHazard())},
         {"secondsToNextStrike", Json(std::round(h->TimeBeforeHazard() * 1000.0) / 1000.0)},
         {"striking", h->IsHazardActive()},
         {"protected", h->IsProtected}});
}

}  // namespace lf
