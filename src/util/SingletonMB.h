// Base of scene-wide single-instance components (the level controller, the bot manager, ...).
//
// An instance registers itself when it is attached to its object and drops out when it is destroyed, so
// Instance() is a look at a short list, with no scene search and no lock: the game runs on one thread,
// and these managers are created and read by the frame loop only. A destroyed instance counts as absent
// (its handle reads as empty), so after the first one goes, the next live one answers. A second live
// instance is reported once, when it registers, and the first one keeps answering.
#pragma once

#include <vector>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "util/TypeName.h"

namespace lf {

namespace detail {
// The registry of live instances of one singleton type.
template <class T>
struct SingletonRegistry {
    static T* First() {
        auto& list = Instances();
        while (!list.empty()) {
            if (T* t = list.front().Get()) return t;
            list.erase(list.begin());
        }
        return nullptr;
    }
    // Adds one; true when another live instance was already registered.
    static bool Register(T* t) {
        const bool duplicate = First() != nullptr;
        Instances().push_back(Ref<T>(t));
        return duplicate;
    }
    static void Unregister(const T* t) {
        std::erase_if(Instances(), [t](const Ref<T>& r) { return !r || r.Get() == t; });
    }
    static std::vector<Ref<T>>& Instances() {
        static std::vector<Ref<T>> list;
        return list;
    }
};
}  // namespace detail

template <class T>
class SingletonMB : public Component {
public:
    static T* Instance() { return detail::SingletonRegistry<T>::First(); }
    static bool HasInstance() { return Instance() != nullptr; }
    static void SetActive(bool active) {
        if (T* t = Instance()) t->gameObject().SetActive(active);
    }
    static bool IsQuitting() { return _isQuitting; }

    void Attached() override {
        if (detail::SingletonRegistry<T>::Register(static_cast<T*>(this)))
            Log::Warning("There is more than one manager of this type in this scene : " + lf::TypeName<T>());
    }
    void OnApplicationQuit() override { _isQuitting = true; }
    void OnDestroy() override {
        detail::SingletonRegistry<T>::Unregister(static_cast<T*>(this));
        OnDestroySpecific();
    }
    virtual void OnDestroySpecific() {}

protected:
    static inline bool _isQuitting = false;
};

// The locked lazy singleton of the prize wheel and the economy bridge: the same registry with its own
// warning text.
template <class T>
class LockedLazySingleton : public Component {
public:
    static T* Instance() { return detail::SingletonRegistry<T>::First(); }
    void Attached() override {
        if (detail::SingletonRegistry<T>::Register(static_cast<T*>(this)))
            Log::Warning("There are multiple singletons of the same type on the scene : " + lf::TypeName<T>());
    }
    void OnDestroy() override { detail::SingletonRegistry<T>::Unregister(static_cast<T*>(this)); }
    void OnApplicationQuit() override { _isQuitting = true; }
    static bool IsQuitting() { return _isQuitting; }

protected:
    static inline bool _isQuitting = false;
};

}  // namespace lf
