// How a publisher-bridge singleton gets its platform side: the SingletonInterface<T> a platform
// implementation offers, the SingletonPath marker, a registry of implementations by name and
// SingletonInterfaceExtend::AssemblyCreate, which makes the implementation for a bridge module.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Log.h"
#include "util/TypeName.h"

namespace lf {

// The platform implementation of one bridge module.
template <class T>
class SingletonInterface {
public:
    virtual ~SingletonInterface() = default;
    virtual void init() = 0;
};

// Marks where in the scene hierarchy a singleton's object is found or made. A type carries it as a
// static member:  static inline const SingletonPath kSingletonPath{"ZUManagers/Ads"};
class SingletonPath {
public:
    explicit SingletonPath(std::string pathInHierarchy) : mPathInHierarchy(std::move(pathInHierarchy)) {}
    const std::string& PathInHierarchy() const { return mPathInHierarchy; }

private:
    std::string mPathInHierarchy;
};

// The marker of T, or null when T carries none.
template <class T>
const SingletonPath* SingletonPathOf() {
    if constexpr (requires { T::kSingletonPath; })
        return &T::kSingletonPath;
    else
        return nullptr;
}

// Platform implementations of the interface I, by class name ("Zu.AdsAndroid"). The bridge start-up
// registers them; AssemblyCreate looks them up. Each interface type has its own table, so a name
// registered for another interface is simply not found.
template <class I>
class PlatformImplementations {
public:
    using Factory = std::function<std::unique_ptr<I>()>;

    static void Register(std::string name, Factory factory) {
        std::lock_guard lock(mutex_);
        Table().insert_or_assign(std::move(name), std::move(factory));
    }
    static void Unregister(std::string_view name) {
        std::lock_guard lock(mutex_);
        if (auto it = Table().find(name); it != Table().end()) Table().erase(it);
    }
    static bool Has(std::string_view name) {
        std::lock_guard lock(mutex_);
        return Table().find(name) != Table().end();
    }
    // A new implementation, or none when the name is not registered.
    static std::unique_ptr<I> Create(std::string_view name) {
        Factory factory;
        {
            std::lock_guard lock(mutex_);
            auto it = Table().find(name);
            if (it == Table().end()) return nullptr;
            factory = it->second;
        }
        return factory ? factory() : nullptr;  // made outside the lock: a factory may register others
    }

private:
    static std::map<std::string, Factory, std::less<>>& Table() {
        static std::map<std::string, Factory, std::less<>> table;
        return table;
    }
    static inline std::mutex mutex_;
};

namespace SingletonInterfaceExtend {

// Makes the platform implementation of the bridge module `tag` for the singleton `single`: the class
// "Zu." + tag + "Android" (this build plays the Android side), stores it in `mInterface` and starts it
// with init(). A name with no registered implementation is logged and leaves `mInterface` empty.
template <class T, class I>
void AssemblyCreate(T* single, const std::string& tag, std::unique_ptr<I>& mInterface) {
    (void)single;  // the bridge passes itself; the implementation is found by name alone
    Log::Info("AssemblyCreate platform=ANDROID");
    const std::string name = "Zu." + tag + "Android";
    mInterface = PlatformImplementations<I>::Create(name);
    if (!mInterface) {
        Log::Error("AssemblyCreate: no platform implementation " + name + " for " + TypeName<T>());
        return;
    }
    mInterface->init();
}

}  // namespace SingletonInterfaceExtend

}  // namespace lf
