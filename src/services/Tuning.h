// Remote tuning, the light half: RemoteConfigLoader, which fetches one instance of each tuning record at
// start-up from the SDK facade (the shipped data/DefaultJsons tuning plus any override) and hands it to
// every reader. Each record is a plain struct in a header of its own under services/tuning/, whose member
// initialisers are the built-in defaults; a reader includes this header and the records it reads:
//
//   #include "services/Tuning.h"
//   #include "services/tuning/GoldenTowerConfig.h"
//   if (RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled) …
//
// Get<T>() never fails: before the first load (or for a record the tuning does not hold) it gives an
// instance with the constructor defaults. The index of records and their load order is RemoteConfig.cpp;
// a new record gets its header and one line there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Routine.h"
#include "services/tuning/RemoteConfigSettings.h"

namespace lf {

// A hand-edited settings record for development runs (replaces the remote switches when useDebug is on).
struct ScriptableRemoteConfigSettings {
    lf::RemoteConfigSettings RemoteConfigSettings;
};

// Created in the first scene and kept for the whole run. Loads every record once the SDK has initialised
// (or after the emergency delay, whichever comes first) and raises OnInitFinishedEvent. The records are
// static: any code reads them with Get<T>() at the moment of use.
class RemoteConfigLoader : public Component {
public:
    static constexpr const char* kTypeName = "RemoteConfigLoader";

    // Raised after every load, in subscription order. A subscriber added after a load waits for the next.
    static inline Event<> OnInitFinishedEvent;
    // True once the records have been loaded; never goes back to false (except through Reset, for tests).
    static bool IsInitialized();

    // The loaded record of type T, or an instance with the defaults before the first load. A reload
    // replaces the record; a reference taken earlier still reads the old (kept alive) values.
    // Records the loader does not load itself (FlightModeConfig, QualityTunerConfig, …) are fetched from
    // the SDK on first use after the load, and fetched again by every later load.
    template <class T>
    static const T& Get() {
        if (const T* t = Slot<T>::current.get()) return *t;
        if (IsInitialized() && Slot<T>::fetch) {
            Slot<T>::fetch();
            RegisterRefetch(Slot<T>::fetch);
            return *Slot<T>::current;
        }
        static const T defaults{};
        return defaults;
    }
    // Replaces the held record of type T (development overrides and tests).
    template <class T>
    static void Set(T value) {
        Store(std::make_shared<const T>(std::move(value)));
    }

    // Fetches every record from the SDK (RemoteSettings and MultiplayerSettings first, then the others in
    // their declared order), marks the loader initialised and raises OnInitFinishedEvent.
    static void InitializeABTest();
    // The SDK's "initialisation finished" notification: stops the emergency wait and loads the records.
    void OnTamberInitFinished();

    // Tests: forget every record, the initialised flag and the event's listeners.
    static void Reset();

    // Development override: with useDebug on and a holder present, its switches replace the remote ones
    // (StoryMode keeps the remote value).
    bool useDebug = false;
    std::optional<ScriptableRemoteConfigSettings> _scriptableRemoteConfigSettings;

    void Awake() override;
    void OnDestroy() override;

private:
    template <class T>
    struct Slot {
        static inline std::shared_ptr<const T> current;
        // Set by the record index (RemoteConfig.cpp) for every record it knows: reads it from the SDK.
        static inline void (*fetch)() = nullptr;
    };
    template <class T>
    static void Store(std::shared_ptr<const T> next) {
        if (Slot<T>::current)
            Retire(Slot<T>::current);
        else
            RegisterReset([] { Slot<T>::current.reset(); });
        Slot<T>::current = std::move(next);
    }
    static void Retire(std::shared_ptr<const void> old);
    static void RegisterReset(std::function<void()> reset);
    static void RegisterRefetch(std::function<void()> refetch);
    // The record index: defined in RemoteConfig.cpp, the one place that knows every record.
    template <class T>
    static void Fetch();
    template <class T>
    static void Index();
    static void IndexAll();

    Routine EmergencyDelay();
    void LoadFromThisLoader();

    RoutineHandle _emergencyDelay;
    int _sdkListener = 0;
    static inline RemoteConfigLoader* s_active = nullptr;
};

// The camera switch of deactivateDepthInGamePlay: checks the setting once when created.
class CameraDepthDeactivator : public Component {
public:
    void Awake() override;
    bool depthTextureDisabled = false;  // read by the renderer
};

}  // namespace lf
