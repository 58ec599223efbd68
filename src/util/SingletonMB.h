// Base of scene-wide single-instance components (the level controller, the bot manager, ...).
// Instance finds the one object of type T in the loaded scenes and remembers it; a destroyed
// instance counts as absent, so the next call searches again.
#pragma once

#include <mutex>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "util/TypeName.h"

namespace lf {

template <class T>
class SingletonMB : public Component {
public:
    static T* Instance() {
        std::lock_guard lock(_lock);
        if (T* t = _instance.Get()) return t;
        auto all = GameObject::FindObjectsOfType<T>();
        if (all.empty()) return nullptr;
        if (all.size() > 1)
            Log::Warning("There is more than one manager of this type in this scene : " + lf::TypeName<T>());
        _instance = all.front();
        return _instance.Get();
    }
    static bool HasInstance() { return Instance() != nullptr; }
    static void SetActive(bool active) {
        if (T* t = Instance()) t->gameObject().SetActive(active);
    }
    static bool IsQuitting() { return _isQuitting; }

    void OnApplicationQuit() override { _isQuitting = true; }
    void OnDestroy() override {
        {
            std::lock_guard lock(_lock);
            if (_instance.Get() == static_cast<T*>(this)) _instance.Reset();
        }
        OnDestroySpecific();
    }
    virtual void OnDestroySpecific() {}


protected:
    static inline Ref<T> _instance;
    static inline std::recursive_mutex _lock;
    static inline bool _isQuitting = false;
};

// The locked lazy singleton of the prize wheel and the economy bridge: the same search with its own
// warning text.
template <class T>
class LockedLazySingleton : public Component {
public:
    static T* Instance() {
        std::lock_guard lock(_lock);
        if (T* t = _instance.Get()) return t;
        auto all = GameObject::FindObjectsOfType<T>();
        if (all.empty()) return nullptr;
        if (all.size() >= 2)
            Log::Warning("There are multiple singletons of the same type on the scene : " + lf::TypeName<T>());
        _instance = all.front();
        return _instance.Get();
    }
    void OnApplicationQuit() override { _isQuitting = true; }
    static bool IsQuitting() { return _isQuitting; }

protected:
    static inline Ref<T> _instance;
    static inline std::recursive_mutex _lock;
    static inline bool _isQuitting = false;
};

}  // namespace lf
