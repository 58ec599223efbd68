#include "platform/ObjectPool.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lf {

ObjectPool::ObjectPool() {
    pending_.reserve(256);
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
void ObjectPool::TellPoolables(GameObject& go, F&& f) {
    // The calls may spawn and despawn more: this call's share of scratch_ is read by index.
    const size_t start = scratch_.size();
    go.GetComponentsInChildren<IPoolable>(scratch_, true);
    const size_t end = scratch_.size();
    for (size_t i = start; i < end; ++i) f(scratch_[i]);
    scratch_.resize(start);
}

PooledObject* ObjectPool::Build(Bucket& bucket, Transform* parent, const Vector3* pos,
                                const Quaternion* rot) {
    GameObject* go =
        pos ? Instantiate(bucket.prefab, *pos, *rot, parent) : Instantiate(bucket.prefab, parent);
    auto* item = go->AddComponent<PooledObject>();
    item->prefab_ = bucket.prefab.name;
    item->builtScale_ = go->transform().localScale();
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
    pool.TellPoolables(*go, [](IPoolable* p) { p->OnSpawned(); });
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
    auto* item = go->GetComponent<PooledObject>();
    if (!item) {
        Log::Warningf("ObjectPool: '{}' was not spawned by the pool; destroying it instead", go->name());
        GameObject::Destroy(go, delay);
        return;
    }
    if (item->inPool_) return;  // already back
    auto& pool = Get();
    if (delay > 0) {
        pool.pending_.push_back({Ref<PooledObject>(item), item->generation_, Time::time() + delay});
        return;
    }
    pool.DespawnNow(item);
}

void ObjectPool::DespawnNow(PooledObject* item) {
    GameObject& go = item->gameObject();
    Ref<PooledObject> ref(item);
    TellPoolables(go, [](IPoolable* p) { p->OnDespawned(); });
    if (!ref || item->inPool_) return;  // a handler destroyed or despawned it already
    item->inPool_ = true;
    go.SetActive(false);
    go.transform().SetParent(Root(), false);
    auto it = buckets_.find(item->prefab_);
    if (it != buckets_.end()) it->second.idle.push_back(ref);
}

void ObjectPool::Prewarm(const Prefab& prefab, int count) {
    if (!prefab) return;
    auto& pool = Get();
    Bucket& bucket = pool.BucketFor(prefab);
    std::erase_if(bucket.idle, [](const Ref<PooledObject>& r) { return !r; });
    while (static_cast<int>(bucket.idle.size()) < count) {
        // Built under the inactive root: it wakes when first spawned.
        PooledObject* item = pool.Build(bucket, pool.Root(), nullptr, nullptr);
        item->inPool_ = true;
        item->gameObject().SetActive(false);
        bucket.idle.emplace_back(item);
    }
}

bool ObjectPool::IsSpawned(const GameObject* go) {
    if (!go) return false;
    auto* item = go->GetComponent<PooledObject>();
    return item && !item->inPool_;
}

size_t ObjectPool::IdleCount(const std::string& prefabName) const {
    auto it = buckets_.find(prefabName);
    if (it == buckets_.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.idle.begin(), it->second.idle.end(),
                                             [](const Ref<PooledObject>& r) { return r.IsAlive(); }));
}

void ObjectPool::Step() {
    if (pending_.empty()) return;
    const double now = Time::time() + 1e-9;
    // Handlers may ask for more delayed despawns: those are appended and wait for a later frame.
    const size_t n = pending_.size();
    for (size_t i = 0; i < n; ++i) {
        if (pending_[i].due > now) continue;
        PooledObject* item = pending_[i].item.Get();
        const uint32_t generation = pending_[i].generation;
        pending_[i].item.Reset();
        // Only the use the despawn was asked for: a re-spawned object keeps its new life.
        if (item && item->generation_ == generation && !item->inPool_) DespawnNow(item);
    }
    std::erase_if(pending_, [](const Pending& p) { return !p.item; });
}

void ObjectPool::Forget() {
    // The scene that was left took its pooled objects with it.
    for (auto& [name, bucket] : buckets_)
        std::erase_if(bucket.idle, [](const Ref<PooledObject>& r) { return !r; });
    std::erase_if(pending_, [](const Pending& p) { return !p.item; });
}

}  // namespace lf
