/*
 * Runs scene actions when a chosen building is captured. Start subscribes to the building,
 * OnCaptured runs the actions and counts down, and Unsubscribe ends it when the count is used up
 * or the trigger is destroyed. A nonzero _listener marks the subscription as live.
 */
#include "battle/BuildingCapturedTrigger.h"

#include "battle/Building.h"
#include "battle/LevelManager.h"

namespace lf {

void BuildingCapturedTrigger::Start() {
    Building* b = buildingToBeCaptured.Get();
    if (!b) return;  // a trigger without its building does nothing
    _subscribed = b;
    Ref<BuildingCapturedTrigger> self = this;
    _listener = b->OnCaptured.Add([self](Building* captured, BuildingTeam, Building*) {
        if (BuildingCapturedTrigger* t = self.Get()) t->OnCaptured(captured);
    });
}

void BuildingCapturedTrigger::OnCaptured(Building* building) {
    if (!_listener) return;
    // Actions must not add to or remove from captureEvent while this loop walks it.
    for (const auto& action : captureEvent)
        if (action) action(building);
    if (LevelManager* lm = LevelManager::Instance()) lm->ClearAllBuildingsInRangeCache();
    --triggerCount;
    if (triggerCount <= 0) Unsubscribe();
}

void BuildingCapturedTrigger::Unsubscribe() {
    if (Building* b = _subscribed.Get(); b && _listener) b->OnCaptured.Remove(_listener);
    _subscribed.Reset();
    _listener = 0;
}

void BuildingCapturedTrigger::OnDestroy() {
    Unsubscribe();
}

}  // namespace lf
