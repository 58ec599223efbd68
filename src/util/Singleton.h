// Plain single-instance objects of the publisher bridge (not scene components): ISingleton, the creator
// that builds them through their private constructor, and the lazily created Singleton<T> base.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/Log.h"
#include "util/TypeName.h"

namespace lf {

// What the creator calls once a single instance exists.
class ISingleton {
public:
    virtual ~ISingleton() = default;
    virtual void OnSingletonInit() = 0;
};

// Builds single instances. A singleton type keeps its constructor without parameters private (so nobody
// else can make a second one) and names this class a friend:
//     class Bridge : public Singleton<Bridge> { friend class SingletonCreator; Bridge() = default; … };
class SingletonCreator {
public:
    // Creates a T through its non-public constructor without parameters, calls OnSingletonInit and
    // returns it. A T without such a constructor (none at all, or a public one) is logged and gives none.
    template <class T>
    static std::unique_ptr<T> CreateSingleton() {
        static_assert(std::is_base_of_v<ISingleton, T>, "CreateSingleton<T>: T must implement ISingleton");
        if constexpr (!std::is_default_constructible_v<T> && requires { new T(); }) {
            std::unique_ptr<T> instance(new T());
            instance->OnSingletonInit();
            return instance;
        } else {
            Log::Error("Non-Public Constructor() not found! in " + TypeName<T>());
            return nullptr;
        }
    }
};

// Base of a plain single instance, created on first use of Instance().
template <class T>
class Singleton : public ISingleton {
public:
    // The one T, created on first use; none when T cannot be created (see CreateSingleton).
    static T* Instance() {
        std::lock_guard lock(mLock);
        if (!mInstance) {
            // The lock is re-entrant, so an OnSingletonInit that asks for Instance() would start a second
            // creation, and so on without end: refuse that instead.
            if (creating_) {
                Log::Error("Singleton<" + TypeName<T>() + ">::Instance asked for during its own creation");
                return nullptr;
            }
            creating_ = true;
            mInstance = SingletonCreator::CreateSingleton<T>();
            creating_ = false;
        }
        return mInstance.get();
    }

    // Ends the current instance: the next Instance() creates a fresh one. The object is destroyed before
    // this returns, so an override does its own clean-up first and calls Singleton<T>::Dispose() last.
    // On an object that is not the current instance it does nothing.
    virtual void Dispose() {
        std::unique_ptr<T> ending;
        {
            std::lock_guard lock(mLock);
            if (mInstance.get() == this) ending = std::move(mInstance);
        }
    }

    void OnSingletonInit() override {}
    // Starts the bridge module behind the singleton; nothing to start by default.
    virtual void init() {}

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static inline std::unique_ptr<T> mInstance;
    static inline std::recursive_mutex mLock;

private:
    static inline bool creating_ = false;
};

}  // namespace lf
