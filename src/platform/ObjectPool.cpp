#include "platform/ObjectPool.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lf {

PooledObject::~PooledObject() {
    ObjectPool::Unlink(this);
}

void ObjectPool::Unlink(PooledObject* item) {
    GameObject& go = item->gameObject();
    if (go.poolItem_ == item) go.poolItem_ = nullptr;
}

ObjectPool::ObjectPool() {
    pending_.Reserve(256);
    due_.reserve(256);
    scratch_.reserve(32);
    current_ = this;
    // Delayed despawns fall due in the same phase as the tweens, before the frame's destruction.
    hookId_ = Engine::Get().AddPhaseHook(EnginePhase::Tweens, [this] { Step(); });
    sceneListener_ = Engine::Get().OnSceneLoaded.Add([this](const std::string&) { Forget(); });
}

ObjectPool::~ObjectPool() {
    // Owned by the engine, which drops hooks and listeners with itself: nothing to unhook.
    if (current_ == this) current_ = nullptr;
}

ObjectPool& ObjectPool::Get() {
    if (current_) return *current_;
    return Engine::Get().Service<ObjectPool>();
}

ObjectPool::Bucket& ObjectPool::BucketFor(const Prefab& prefab) {
    auto it = buckets_.find(prefab.name);
    if (it == buckets_.end()) {
        it = buckets_.emplace(prefab.name, Bucket{prefab, {}}).first;
        it->second.idle.reserve(64);
    }
    return it->second;
}

Transform* ObjectPool::Root() {
    if (!root_) {
        // A scene object like the pooled ones: it goes with the scene, and inactive so nothing under it
        // updates or draws.
        GameObject* go = GameObject::Create("ObjectPool");
        go->SetActive(false);
        root_ = go;
    }
    return &root_->transform();
}

template <class F>
void ObjectPool::TellPoolables(PooledObject& item, F&& f) {
    if (IPoolable::LiveCount() == 0) return;
    GameObject& go = item.gameObject();
    const uint32_t version = go.transform().structureVersion();
    if (item.poolablesVersion_ != version) {
        item.poolables_.clear();
        go.GetComponentsInChildren<IPoolable>(item.poolables_, true);
        item.poolablesVersion_ = version;
    }
    // The calls may spawn and despawn more (this object too): this call's share of scratch_ is a copy,
    // read by index.
    const size_t start = scratch_.size();
    scratch_.insert(scratch_.end(), item.poolables_.begin(), item.poolables_.end());
    const size_t end = scratch_.size();
    for (size_t i = start; i < end; ++i) f(scratch_[i]);
    scratch_.resize(start);
}

PooledObject* ObjectPool::ItemOf(const GameObject* go) {
    if (Component* c = go->poolItem_)
        if (!c->destroyed()) return static_cast<PooledObject*>(c);
    return go->GetComponent<PooledObject>();
}

PooledObject* ObjectPool::Build(Bucket& bucket, Transform* parent, const Vector3* pos,
                                const Quaternion* rot) {
    GameObject* go =
        pos ? Instantiate(bucket.prefab, *pos, *rot, parent) : Instantiate(bucket.prefab, parent);
    auto* item = go->AddComponent<PooledObject>();
    go->poolItem_ = item;
    auto key = buckets_.find(bucket.prefab.name);
    item->prefab_ = key != buckets_.end() ? &key->first : &bucket.prefab.name;
    item->builtScale_ = go->transform().localScale();
    ++bucket.built;
    return item;
}

GameObject* ObjectPool::Spawn(const Prefab& prefab, const Vector3& pos, const Quaternion& rot,
                              Transform* parent) {
    auto& pool = Get();
    if (!prefab) {
        Log::Errorf("ObjectPool: template '{}' has no build function", prefab.name);
        return nullptr;
    }
    Bucket& bucket = pool.BucketFor(prefab);
    PooledObject* item = nullptr;
    while (!bucket.idle.empty() && !item) {
        item = bucket.idle.back().Get();  // idle objects destroyed by someone else are dropped here
        bucket.idle.pop_back();
    }
    GameObject* go;
    if (item) {
        go = &item->gameObject();
        Transform& t = go->transform();
        t.SetParent(parent, false);
        t.SetLocalScale(item->builtScale_);
        t.SetPosition(pos);
        t.SetRotation(rot);
        item->inPool_ = false;
        go->SetActive(true);
    } else {
        item = pool.Build(bucket, parent, &pos, &rot);
        go = &item->gameObject();
        go->SetActive(true);
    }
    item->inPool_ = false;
    ++item->generation_;
    Ref<GameObject> ref(go);
    pool.TellPoolables(*item, [](IPoolable* p) { p->OnSpawned(); });
    return ref.Get();
}

GameObject* ObjectPool::Spawn(const Prefab& prefab, Transform* parent) {
    Vector3 pos = parent ? parent->position() : Vector3(0);
    Quaternion rot = parent ? parent->rotation() : Quaternion(1, 0, 0, 0);
    return Spawn(prefab, pos, rot, parent);
}

GameObject* ObjectPool::Spawn(const std::string& prefabName, const Vector3& pos, const Quaternion& rot,
                              Transform* parent) {
    auto& pool = Get();
    auto it = pool.buckets_.find(prefabName);
    if (it != pool.buckets_.end()) return Spawn(it->second.prefab, pos, rot, parent);
    if (const Prefab* p = PrefabRegistry::Find(prefabName)) return Spawn(*p, pos, rot, parent);
    Log::Errorf("ObjectPool: no template named '{}'", prefabName);
    return nullptr;
}

void ObjectPool::Despawn(GameObject* go, float delay) {
    if (!go || go->IsDestroying()) return;
    PooledObject* item = ItemOf(go);
    if (!item) {
        Log::Warningf("ObjectPool: '{}' was not spawned by the pool; destroying it instead", go->name());
        GameObject::Destroy(go, delay);
        return;
    }
    if (item->inPool_) return;  // already back
    auto& pool = Get();
    if (delay > 0) {
        pool.pending_.Push({Ref<PooledObject>(item), item->generation_}, Time::time() + delay);
        return;
    }
    pool.DespawnNow(item);
}

void ObjectPool::DespawnNow(PooledObject* item) {
    GameObject& go = item->gameObject();
    Ref<PooledObject> ref(item);
    TellPoolables(*item, [](IPoolable* p) { p->OnDespawned(); });
    if (!ref || item->inPool_) return;  // a handler destroyed or despawned it already
    item->inPool_ = true;
    go.SetActive(false);
    // A child of something goes under the pool's root, so it no longer rides along; an object at the
    // top of the scene stays there, hidden (moving thousands of units in and out of one list of
    // children would cost more than everything else the pool does).
    if (go.transform().parent()) go.transform().SetParent(Root(), false);
    auto it = buckets_.find(*item->prefab_);
    if (it != buckets_.end()) it->second.idle.push_back(ref);
}

void ObjectPool::Prewarm(const Prefab& prefab, int count) {
    if (!prefab) return;
    auto& pool = Get();
    Bucket& bucket = pool.BucketFor(prefab);
    std::erase_if(bucket.idle, [](const Ref<PooledObject>& r) { return !r; });
    const int missing = count - static_cast<int>(bucket.idle.size());
    if (missing <= 0) return;
    // Spawns take the idle list from its back: the new objects go under the ones already idle, the
    // first built on top, so they come out in the order they were built, as if built on demand.
    std::vector<Ref<PooledObject>> made;
    made.reserve(static_cast<size_t>(missing));
    for (int i = 0; i < missing; ++i) {
        // Built under the inactive root: it wakes when first spawned.
        PooledObject* item = pool.Build(bucket, pool.Root(), nullptr, nullptr);
        item->inPool_ = true;
        item->gameObject().SetActive(false);
        item->gameObject().transform().SetParent(nullptr, false);  // still asleep: it is inactive
        made.emplace_back(item);
    }
    bucket.idle.insert(bucket.idle.begin(), made.rbegin(), made.rend());
}

bool ObjectPool::IsSpawned(const GameObject* go) {
    if (!go) return false;
    const PooledObject* item = ItemOf(go);
    return item && !item->inPool_;
}

size_t ObjectPool::BuiltCount(const std::string& prefabName) const {
    auto it = buckets_.find(prefabName);
    return it == buckets_.end() ? 0 : it->second.built;
}

size_t ObjectPool::IdleCount(const std::string& prefabName) const {
    auto it = buckets_.find(prefabName);
    if (it == buckets_.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.idle.begin(), it->second.idle.end(),
                                             [](const Ref<PooledObject>& r) { return r.IsAlive(); }));
}

void ObjectPool::Step() {
    if (pending_.empty()) return;
    // Everything due is taken off the queue first: despawns that handlers ask for wait for a later
    // frame. The due ones go in the order they were asked for.
    pending_.TakeDue(Time::time() + 1e-9, due_);
    if (due_.empty()) return;
    // By index: a handler may despawn with a delay (into pending_), never into due_.
    for (size_t i = 0; i < due_.size(); ++i) {
        PooledObject* item = due_[i].item.Get();
        // Only the use the despawn was asked for: a re-spawned object keeps its new life.
        if (item && item->generation_ == due_[i].generation && !item->inPool_) DespawnNow(item);
    }
    due_.clear();
}

void ObjectPool::Forget() {
    // The scene that was left took its pooled objects with it.
    for (auto& [name, bucket] : buckets_)
        std::erase_if(bucket.idle, [](const Ref<PooledObject>& r) { return !r; });
    pending_.EraseIf([](const Pending& p) { return !p.item; });
}

}  // namespace lf
