// Changes the scene when a given building is captured: on each capture of `buildingToBeCaptured` (by any
// team) it runs `captureEvent` (the scene's actions, for example opening a wall), then drops every
// building's reach cache because what stands between buildings may have changed. It listens for
// `triggerCount` captures, and for at least one.
#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "util/GameTypes.h"

namespace lf {

class Building;

class BuildingCapturedTrigger : public Component {
public:
    Ref<Building> buildingToBeCaptured;
    // The scene's actions, run in order on each capture; each gets the captured building.
    std::vector<std::function<void(Building*)>> captureEvent;
    int triggerCount = 1;

    // Whether it still listens (false once its count is used up or when it had no building).
    bool Listening() const { return _listener != 0; }

    void Start() override;
    void OnDestroy() override;

private:
    void OnCaptured(Building* building);
    void Unsubscribe();
    Ref<Building> _subscribed;
    int _listener = 0;
};

}  // namespace lf
