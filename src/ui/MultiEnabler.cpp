// The one-by-one pop-in of a panel's objects.
#include "ui/MultiEnabler.h"

namespace lf {

void MultiEnabler::Start() {
    if (deactivateObjsAtStart) DeactivateAll();
    _started = true;
    Begin();
}

void MultiEnabler::OnEnable() {
    // The enable that comes with creation happens before the list is filled in: Start begins that one.
    // A panel built switched off and shown later already has its list: it hides the objects now, so they
    // do not show for the frame before Start.
    if (_started)
        Begin();
    else if (deactivateObjsAtStart)
        DeactivateAll();
}

void MultiEnabler::Begin() {
    StopRoutine(_routine);
    _routine = StartRoutine(IEnableObjects());
}

void MultiEnabler::OnDisable() {
    StopRoutine(_routine);
    if (deactivateObjsWhenDeactivated) DeactivateAll();
}

Routine MultiEnabler::IEnableObjects() {
    // By index: the list may be edited while the routine waits.
    for (size_t i = 0; i < objectsToEnable.size(); ++i) {
        co_await Wait(objectsToEnable[i].delay);
        if (!isActiveAndEnabled()) co_return;
        if (i >= objectsToEnable.size()) co_return;
        if (GameObject* go = objectsToEnable[i].go.Get()) go->SetActive(true);
    }
}

void MultiEnabler::DeactivateAll() {
    for (const EnableableGO& entry : objectsToEnable)
        if (GameObject* go = entry.go.Get()) go->SetActive(false);
}

}  // namespace lf
