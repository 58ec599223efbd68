// The engine: the world of game objects, the scenes, and the frame loop. One frame runs, in order:
//   1. input events        - touches first, so this frame's behaviour sees them
//   2. Start               - components that have not started yet (made on an earlier frame)
//   3. Update              - every active, enabled component
//   4. routines            - waits that are over resume after Update, as game code expects
//   5. LateUpdate          - follows everything that moved this frame (lines, labels, camera)
//   6. physics             - colliders are synced and trigger contacts reported
//   7. end-of-frame        - routines waiting for EndOfFrame
//   8. tweens              - value animations, after the game has set this frame's targets
//   9. destruction         - deferred Destroy calls, then a pending scene load
// Rendering is the caller's: it reads the world after Tick returns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace lf {

enum class EnginePhase { Input, Physics, Tweens, AfterFrame };

// A system that updates many objects of one kind from its own arrays instead of calling a virtual
// Update on each. Every member takes an update order from the engine (TakeUpdateOrder) when it is
// made, as if it were an updating component attached at that moment, and the engine runs the batch
// in that place of the frame's update order: a member made after a component updates after it, one
// made before updates before it, exactly as their Update calls would.
class UpdateBatch {
public:
    virtual ~UpdateBatch() = default;
    // A new frame's update begins; the order of the first member to update (kNoOrder when none).
    virtual uint64_t BeginUpdate() = 0;
    // Updates the members, in their order, whose order lies below `limit`; the order of the next
    // member left for this frame (kNoOrder when none).
    virtual uint64_t UpdateUntil(uint64_t limit) = 0;
    static constexpr uint64_t kNoOrder = ~uint64_t(0);
};

class Engine {
public:
    // The engine is the documented process-wide singleton; it is created on first use.
    static Engine& Get();
    // Destroys every object, routine and hook and starts a fresh engine with fresh time (tests).
    static void Reset();

    // Runs one frame of unscaledDt real seconds (scaled by Time::timeScale for game time).
    void Tick(double unscaledDt);
    bool InFrame() const { return inFrame_; }
    uint64_t frame() const { return frame_; }

    RoutineScheduler& routines() { return routines_; }

    // Update batches (see UpdateBatch); a batch is removed before it is destroyed.
    void AddUpdateBatch(UpdateBatch* batch);
    void RemoveUpdateBatch(UpdateBatch* batch);
    // The update order the next updating component (or batch member) gets.
    uint64_t TakeUpdateOrder() { return nextUpdateOrder_++; }

    // Systems outside the core (input, physics, tweens, pool) step themselves through phase hooks.
    int AddPhaseHook(EnginePhase phase, std::function<void()> fn);
    void RemovePhaseHook(int id);

    // Scenes: builders registered by name. LoadScene takes effect at the end of the frame (at once
    // outside a frame); every object not marked to survive scene loads is destroyed first.
    void RegisterScene(const std::string& name, std::function<void()> builder);
    bool HasScene(const std::string& name) const;
    void LoadScene(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    Event<const std::string&> OnSceneLoaded;
    // Raised once the objects of the scene being left are gone, before the next scene is built.
    Event<> OnSceneLeft;

    // Engine-wide shared objects owned by other modules (tween facility, pool, physics world...):
    // created on first use, destroyed with the engine.
    template <class T>
    T& Service() {
        auto key = &typeid(T);
        for (auto& s : services_)
            if (s.type == key) return *static_cast<T*>(s.ptr.get());
        auto* t = new T();
        services_.push_back({key, std::shared_ptr<void>(t, [](void* p) { delete static_cast<T*>(p); })});
        return *t;
    }

    void Quit();
    bool QuitRequested() const { return quit_; }

    size_t ObjectCount() const { return objects_.size(); }

private:
    friend class GameObject;
    friend class Component;

    Engine();
    ~Engine();

    void Register(GameObject* go);  // objects are owned by objects_
    void AttachComponent(Component* c, bool updates, bool lateUpdates);
    void ScheduleDestroy(GameObject* go, float delay);
    void ScheduleDestroy(Component* c);
    void RunDestruction();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void LoadSceneNow(const std::string& name);
    void RunHooks(EnginePhase p);
    void StartPending();
    // Queues a component that has not started yet for Start (once; inactive ones wait until activated).
    void QueueStart(Component* c);

    std::vector<std::unique_ptr<GameObject>> objects_;
    void RunBatchesUntil(uint64_t limit);

    struct Updating {
        Component* c;
        uint64_t order;  // increasing along the list
    };
    std::vector<Updating> updateList_;
    std::vector<UpdateBatch*> batches_;
    std::vector<uint64_t> batchNext_;  // each batch's next order in this frame's update
    uint64_t nextUpdateOrder_ = 1;
    std::vector<Component*> lateUpdateList_;
    std::vector<Component*> pendingStart_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    struct Delayed {
        Ref<GameObject> go;
        double at;
    };
    std::vector<Delayed> delayedDestroy_;
    struct Hook {
        int id;
        EnginePhase phase;
        std::shared_ptr<std::function<void()>> fn;
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    std::unordered_map<std::string, std::function<void()>> sceneBuilders_;
    std::string activeScene_;
    std::string pendingScene_;
    struct ServiceEntry {
        const std::type_info* type;
        std::shared_ptr<void> ptr;
    };
    std::vector<ServiceEntry> services_;
    RoutineScheduler routines_;
    uint64_t frame_ = 0;
    bool inFrame_ = false;
    bool quit_ = false;
    bool listsDirty_ = false;
};

}  // namespace lf
