// Base of every behaviour attached to a game object, with the lifecycle calls the game relies on:
// Awake and OnEnable when created (on an active object), Start before the first Update (on the next
// frame for objects made during a frame), Update and LateUpdate every frame while active and enabled,
// OnDisable and OnDestroy on the way out. Timed routines are owned by a component and stop with it.
#pragma once

#include <memory>
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"

namespace lf {

class GameObject;
class Transform;
class Collider;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    bool destroyed() const { return destroyed_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a routine at once: it runs until its first wait, then resumes from the frame loop.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Lifecycle calls, overridden by behaviours.
    // Attached: the component was just added to its object, active or not, before its Awake. For engine
    // bases (the scene-wide singletons register here); behaviours use Awake.
    virtual void Attached() {}
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Called when the application quits (singletons note it).
    virtual void OnApplicationQuit() {}
    // Physics contacts: called on every component of both objects when a trigger collider starts or
    // stops overlapping another collider.
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    // The object's collider was pressed by the pointer (through a camera ray).
    virtual void OnMouseDown() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    bool inStartList_ = false;  // waiting in the engine's list of components to start
    // Made on the first routine: most components (thousands of units' parts) never start one.
    std::unique_ptr<std::vector<RoutineHandle>> routines_;
};

}  // namespace lf
