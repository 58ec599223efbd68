// Applying activation keys to the live activators.
#include "util/ObjectActivator.h"

#include <algorithm>

namespace lf {

bool ObjectActivator::IsKeyApplied(const std::string& key) {
    return std::find(_activeKeys.begin(), _activeKeys.end(), key) != _activeKeys.end();
}

void ObjectActivator::ApplyActivationForKey(const std::string& key) {
    if (!IsKeyApplied(key)) _activeKeys.push_back(key);
    // Through handles of a copy: switching objects can destroy or create activators.
    std::vector<Ref<ObjectActivator>> live(s_activators.begin(), s_activators.end());
    for (const Ref<ObjectActivator>& a : live)
        if (ObjectActivator* activator = a.Get(); activator && activator->key == key) activator->Apply();
}

void ObjectActivator::Apply() {
    for (const Ref<GameObject>& o : objectsToActivate)
        if (GameObject* go = o.Get()) go->SetActive(true);
    for (const Ref<GameObject>& o : objectsToDeactivate)
        if (GameObject* go = o.Get()) go->SetActive(false);
}

void ObjectActivator::Awake() {
    s_activators.push_back(this);
}

void ObjectActivator::Start() {
    // The key and the lists are filled in after the component is added, so the check for a key applied
    // before this activator existed waits until its first frame (before anything is drawn).
    if (IsKeyApplied(key)) Apply();
}

void ObjectActivator::OnDestroy() {
    std::erase(s_activators, this);
}

}  // namespace lf
