// The simulator's side of power-ups, hazards, fast forward, airships and the ready notification: the
// "power" action, their events in the event stream and their part of the state document.
#pragma once

#include <vector>

#include "app/sim/SimUi.h"
#include "platform/Json.h"

namespace lf {

class LevelManager;
struct SimAction;

// Listens to the power-up layer for one run and records its events: powerUsed, powerRefused,
// powerEffect, neutralized, hazardWarning, hazardStrike, hazardHit, airshipSpawned, airshipCollected and
// notificationScheduled (the simulator's notification sender is installed here).
class SimPowerUpWatch {
public:
    void Begin(SimRecord record);
    // The level's own events (after its scene is built).
    void Watch(LevelManager& level);
    void End();
    ~SimPowerUpWatch() { End(); }

private:
    SimRecord _record;
    std::vector<int> _ids;  // listener ids, in the order of the events subscribed in Begin
    bool _active = false;
};

// {"op": "power", "type": T} taps the power-up; with "building": ID it is dropped on that building.
void SimFirePower(const SimAction& action, const SimRecord& record);

// "powerUps": [{"type", "id", "unlocked", "ready", "secondsLeft", "uses"}] in registry order.
Json SimPowerUpsState();
// "hazard": {"kind", "secondsToNextStrike", "striking", "protected"} (kind "NONE" without a hazard).
Json SimHazardState();

}  // namespace lf
