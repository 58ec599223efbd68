/*
 * Carries game objects and components through their lives: allocation, attachment, activation,
 * enabling and the hand-over to the engine for destruction. The engine owns the objects, each
 * object owns its components, and the engine's lists hold plain pointers to them. Attaching and
 * activating share the flags awoken_, enabledCalled_ and started_, which record the callbacks a
 * component has had. Awake comes first, then OnEnable, while Start is left to the engine's pending
 * list. Routines belong to the scheduler; a component keeps only handles to stop them by.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "platform/Engine.h"

namespace lf {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer each object gets its own heap allocation, so the tool can track it;
// blocks cut from a shared chunk would hide a use after delete.
constexpr bool kOwnChunks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnChunks = false;
#else
constexpr bool kOwnChunks = true;
#endif
#else
constexpr bool kOwnChunks = true;
#endif

// Free blocks of one size, refilled a chunk at a time; chunks are kept for the life of the program.
struct BlockPool {
    struct Free {
        Free* next;
    };
    static constexpr size_t kPerChunk = 256;
    Free* free = nullptr;
    std::vector<std::unique_ptr<unsigned char[]>> chunks;
    size_t used = 0;  // blocks handed out of the newest chunk
    // Reuses the block given back last, and cuts a new one only when none is free. With no blocks
    // returned, the first 256 calls fill one chunk and the 257th allocates another. Every call
    // must pass the same size, since used counts blocks, not bytes. Nothing here locks.
    void* Take(size_t size) {
        if (free) {
            void* p = free;
            free = free->next;
            return p;
        }
        if (chunks.empty() || used == kPerChunk) {
            chunks.push_back(std::make_unique<unsigned char[]>(size * kPerChunk));
            used = 0;
        }
        return chunks.back().get() + size * used++;
    }
    // The link is written into the dead object's own memory, so a block must be at least as big as
    // a pointer.
    void Give(void* p) {
        auto* f = static_cast<Free*>(p);
        f->next = free;
        free = f;
    }
};

BlockPool& ObjectBlocks() {
    static BlockPool* pool = new BlockPool();  // never destroyed: objects may die at program exit
    return *pool;
}

}  // namespace

void* GameObject::operator new(std::size_t size) {
    if (!kOwnChunks || size != sizeof(GameObject)) return ::operator new(size);
    return ObjectBlocks().Take(size);
}

void GameObject::operator delete(void* p, std::size_t size) {
    if (!p) return;
    // This test must mirror the one in operator new, so that a block goes back to the allocator it
    // came from.
    if (!kOwnChunks || size != sizeof(GameObject)) {
        ::operator delete(p);
        return;
    }
    ObjectBlocks().Give(p);
}

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

const std::string& GameObject::InternTag(std::string tag) {
    // Node-based: a tag's string never moves once made.
    static std::unordered_set<std::string> tags;
    // Inserting an equal tag yields the string already stored, so equal tags share one address.
    return *tags.insert(std::move(tag)).first;
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto* go = new GameObject(std::move(name));
    // The engine's list takes ownership here, so callers must not delete the returned pointer.
    Engine::Get().Register(go);
    if (parent) go->transform_.SetParent(parent, false);
    return go;
}

// Within a frame the object lives on until the destruction step. Outside a frame, a call without
// delay destroys it before returning, so the pointer must not be used afterwards.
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

// The owner and the engine lists are set up before Awake, so callbacks see a fully attached
// component. On an inactive object Awake and OnEnable wait for RefreshActiveInHierarchy.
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
        // Awake may have disabled or destroyed the component or deactivated the object, so all
        // three are checked afresh.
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
    // A root counts as having an active parent, so its own flag decides alone.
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
                // enabledCalled_ keeps OnEnable and OnDisable paired, and the active flag is read
                // again because Awake may have switched the object off.
                if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
                    c->enabledCalled_ = true;
                    c->OnEnable();
                }
                // StartPending drops components it finds inactive, so one that never started must
                // be queued again; QueueStart ignores duplicates.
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

// The callback must not create objects or attach components, as either can move a vector being
// walked.
void GameObject::ForEachComponent(const std::function<void(Component*)>& fn, bool includeInactive) {
    for (auto& go : Engine::Get().objects_) {
        if (go->destroying_) continue;
        if (!includeInactive && !go->activeInHierarchy_) continue;
        for (auto& c : go->components_)
            if (!c->destroyed_) fn(c.get());
    }
}

// With duplicate names the object registered first wins; inactive ones are never found.
GameObject* GameObject::Find(std::string_view name) {
    for (auto& go : Engine::Get().objects_)
        if (!go->destroying_ && go->activeInHierarchy_ && go->name_ == name) return go.get();
    return nullptr;
}

Transform& Component::transform() const {
    return owner_->transform();
}

// The engine tests this before each Start, Update and LateUpdate, so a change takes effect within
// the same frame.
bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy() && !owner_->IsDestroying();
}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // On an inactive object only the flag changes; the next activation reads it and makes the
    // calls.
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
    if (!routines_) routines_ = std::make_unique<std::vector<RoutineHandle>>();
    std::erase_if(*routines_, [](const RoutineHandle& h) { return !h.IsRunning(); });
    RoutineHandle h = Engine::Get().routines().Start(std::move(routine));
    // A routine may already have ended inside Start, and then there is nothing to keep for
    // stopping later.
    if (h.IsRunning()) routines_->push_back(h);
    return h;
}

// Clears the caller's handle only; the copy in routines_ stays until StartRoutine prunes it or
// StopAllRoutines clears the list.
void Component::StopRoutine(RoutineHandle& handle) {
    Engine::Get().routines().Stop(handle);
    handle = {};
}

// Runs on deactivation and on destruction, in both cases before OnDisable.
void Component::StopAllRoutines() {
    auto& s = Engine::Get().routines();
    if (!routines_) return;
    for (auto& h : *routines_) s.Stop(h);
    routines_->clear();
}

}  // namespace lf
