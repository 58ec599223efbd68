#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Engine.h"

namespace lf {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto* go = new GameObject(std::move(name));
    Engine::Get().Register(go);
    if (parent) go->transform_.SetParent(parent, false);
    return go;
}

void GameObject::Destroy(GameObject* go, float delay) {
    if (go) Engine::Get().ScheduleDestroy(go, delay);
}

void GameObject::Destroy(Component* c) {
    if (c) Engine::Get().ScheduleDestroy(c);
}

void GameObject::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Only roots survive; a child is carried by its root.
    if (go->transform_.parent()) go->transform_.SetParent(nullptr, true);
    go->dontDestroyOnLoad_ = true;
}

void GameObject::Attach(std::unique_ptr<Component> c, bool updates, bool lateUpdates) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    transform_.TouchStructure();
    Engine::Get().AttachComponent(raw, updates, lateUpdates);
    raw->Attached();
    if (activeInHierarchy_ && !destroying_) {
        raw->awoken_ = true;
        raw->Awake();
        if (raw->enabled_ && !raw->destroyed_ && activeInHierarchy_) {
            raw->enabledCalled_ = true;
            raw->OnEnable();
        }
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_.parent();
    RefreshActiveInHierarchy(p ? p->gameObject().activeInHierarchy_ : true);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Index loops: a lifecycle call may add components to this object.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->destroyed_) continue;
            if (now) {
                if (!c->awoken_) {
                    c->awoken_ = true;
                    c->Awake();
                }
                if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
                    c->enabledCalled_ = true;
                    c->OnEnable();
                }
                if (!c->started_) Engine::Get().QueueStart(c);
            } else {
                // A deactivated object's routines stop, as a disabled owner's do.
                c->StopAllRoutines();
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
            }
        }
    }
    // Index loop, no copy: a lifecycle call may re-parent children, and pooled objects toggle often.
    for (size_t i = 0; i < transform_.children_.size(); ++i)
        transform_.children_[i]->owner_->RefreshActiveInHierarchy(activeInHierarchy_);
}

void GameObject::ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive) {
    for (auto& go : Engine::Get().objects_) {
        if (go->destroying_) continue;
        if (!includeInactive && !go->activeInHierarchy_) continue;
        for (auto& c : go->components_)
            if (!c->destroyed_) fn(c.get());
    }
}

GameObject* GameObject::Find(std::string_view name) {
    for (auto& go : Engine::Get().objects_)
        if (!go->destroying_ && go->activeInHierarchy_ && go->name_ == name) return go.get();
    return nullptr;
}

Transform& Component::transform() const {
    return owner_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() && !owner_->IsDestroying();
}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!owner_ || !owner_->activeInHierarchy() || destroyed_) return;
    if (e && !enabledCalled_) {
        enabledCalled_ = true;
        if (!started_) Engine::Get().QueueStart(this);
        OnEnable();
    } else if (!e && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Routines need an owner that is active in the scene.
    if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) return {};
    // Forget handles of routines that have ended, so the list stays short.
    std::erase_if(routines_, [](const RoutineHandle& h) { return !h.IsRunning(); });
    RoutineHandle h = Engine::Get().routines().Start(std::move(routine));
    if (h.IsRunning()) routines_.push_back(h);
    return h;
}

void Component::StopRoutine(RoutineHandle& handle) {
    Engine::Get().routines().Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    auto& s = Engine::Get().routines();
    for (auto& h : routines_) s.Stop(h);
    routines_.clear();
}

}  // namespace lf
