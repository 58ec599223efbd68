// Switches objects on and off by a named key, for settings that reach many scene objects at once (the
// game applies "RemoteConfigLoader.RemoteSettings.deactivateDepthInGamePlay" when the depth effects are
// turned off remotely). A key, once applied, stays applied for the whole run: an activator made later
// with that key applies itself as soon as it starts.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace lf {

class ObjectActivator : public Component {
public:
    static constexpr const char* kDeactivateDepthKey =
        "RemoteConfigLoader.RemoteSettings.deactivateDepthInGamePlay";

    std::string key;
    std::vector<Ref<GameObject>> objectsToActivate;
    std::vector<Ref<GameObject>> objectsToDeactivate;

    // Records the key as applied and applies every live activator with that key.
    static void ApplyActivationForKey(const std::string& key);
    static bool IsKeyApplied(const std::string& key);
    static const std::vector<std::string>& AppliedKeys() { return _activeKeys; }
    // Tests: forget the applied keys (they otherwise last for the whole run).
    static void Reset() { _activeKeys.clear(); }

    // Switches its objects: the ones to activate on, then the ones to deactivate off.
    void Apply();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static inline std::vector<ObjectActivator*> s_activators;
    static inline std::vector<std::string> _activeKeys;
};

}  // namespace lf
