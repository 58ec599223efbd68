// Pool of reusable scene objects made from templates (Prefab), keyed by the template's name.
//
//   GameObject* unit = ObjectPool::Spawn(unitPrefab, start, Quaternion(1, 0, 0, 0), levelRoot);
//   ...
//   ObjectPool::Despawn(unit, 0.5f);  // back to the pool after 0.5 s of game time
//
// A despawned object is told (IPoolable::OnDespawned) and deactivated; a child of another object is
// moved under the pool's hidden root, one at the top of the scene stays there. Spawn takes the most recently
// despawned object of that template (or builds a new one), places and activates it, puts back the local scale
// it was built with and tells every IPoolable component of the object and its children (OnSpawned). Game code
// re-initialises the rest.
//
// Every spawn gets a new spawn generation: a delayed despawn only acts on the use it was asked for, so
// an object despawned and spawned again before the delay is over is left alone. Despawning an object
// that is already in the pool is ignored. Pooled objects belong to the scene: a scene load destroys
// them with everything else and the pool forgets them. Steady-state Spawn and Despawn allocate nothing.
//
// Delayed despawns wait in a queue ordered by due time, so a frame looks only at those that are due
// (handled in the order they were asked for); each object keeps its list of IPoolable components
// until its tree changes shape; Prewarm builds ahead of time, and the objects it builds are handed
// out in the order they were built, after the idle ones the pool already held.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/DueQueue.h"
#include "platform/GameObject.h"
#include "platform/Prefab.h"

namespace lf {

// Implemented by components that want to know when their pooled object is spawned or despawned.
class IPoolable {
public:
    IPoolable() { ++s_live; }
    IPoolable(const IPoolable&) { ++s_live; }
    IPoolable& operator=(const IPoolable&) = default;
    virtual ~IPoolable() { --s_live; }
    virtual void OnSpawned() {}
    virtual void OnDespawned() {}
    // IPoolable components alive in the world: none, and there is nobody to tell.
    static size_t LiveCount() { return s_live; }

private:
    static inline size_t s_live = 0;
};

// Added by the pool to every object it builds: which template it came from and its current use.
class PooledObject : public Component {
public:
    const std::string& prefabName() const { return *prefab_; }
    uint32_t spawnGeneration() const { return generation_; }
    bool inPool() const { return inPool_; }
    ~PooledObject() override;

private:
    friend class ObjectPool;
    const std::string* prefab_ = nullptr;  // the pool's key of its template (pool keys never move)
    std::vector<IPoolable*> poolables_;    // this object's and its children's, as of poolablesVersion_
    uint32_t poolablesVersion_ = 0;        // the tree's structure version when listed (0: never)
    Vector3 builtScale_{1};
    uint32_t generation_ = 0;
    bool inPool_ = false;
};

class ObjectPool {
public:
    ObjectPool();
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    static ObjectPool& Get();
    static ObjectPool* Current() { return current_; }

    // An active object of the template at pos / rot (world), as a child of parent when given.
    static GameObject* Spawn(const Prefab& prefab, const Vector3& pos, const Quaternion& rot,
                             Transform* parent = nullptr);
    static GameObject* Spawn(const Prefab& prefab, Transform* parent = nullptr);
    // By template name: a template the pool has seen, else one from the PrefabRegistry; an unknown
    // name is logged and gives null.
    static GameObject* Spawn(const std::string& prefabName, const Vector3& pos, const Quaternion& rot,
                             Transform* parent = nullptr);
    // Back to the pool now, or after delay seconds of scaled time. An object the pool did not make is
    // destroyed instead (with a warning).
    static void Despawn(GameObject* go, float delay = 0);
    // Builds objects of the template into the pool until it holds count idle ones.
    static void Prewarm(const Prefab& prefab, int count);
    // True for an object made by the pool and currently spawned.
    static bool IsSpawned(const GameObject* go);

    // Idle objects of a template waiting in the pool.
    size_t IdleCount(const std::string& prefabName) const;
    // Objects of a template the pool has built since it was made (spawns it could not serve from the
    // idle ones, and prewarming).
    size_t BuiltCount(const std::string& prefabName) const;
    size_t PendingDespawns() const { return pending_.size(); }

private:
    struct Bucket {
        Prefab prefab;
        std::vector<Ref<PooledObject>> idle;
        size_t built = 0;
    };
    struct Pending {
        Ref<PooledObject> item;
        uint32_t generation;
    };

    Bucket& BucketFor(const Prefab& prefab);
    Transform* Root();
    PooledObject* Build(Bucket& bucket, Transform* parent, const Vector3* pos, const Quaternion* rot);
    void DespawnNow(PooledObject* item);
    void Step();
    void Forget();
    template <class F>
    void TellPoolables(PooledObject& item, F&& f);
    static PooledObject* ItemOf(const GameObject* go);
    friend class PooledObject;
    static void Unlink(PooledObject* item);

    std::unordered_map<std::string, Bucket> buckets_;
    DueQueue<Pending> pending_;
    std::vector<Pending> due_;  // this frame's due despawns
    std::vector<IPoolable*> scratch_;
    Ref<GameObject> root_;
    int hookId_ = 0;
    int sceneListener_ = 0;
    static inline ObjectPool* current_ = nullptr;
};

}  // namespace lf
