// Collider components and the scene-level physics facade.
//
// A Collider puts its object's shape into the engine's PhysicsWorld (platform/Physics.h): a BoxCollider
// a box of `size` around `center` (both in the object's local space), a SphereCollider a sphere. The world
// only knows axis-aligned boxes, so a rotated BoxCollider is entered as the axis-aligned box enclosing
// it (exact for the unrotated and quarter-turned boxes the game uses, a little generous for others).
// The collider's layer is its object's layer; it is in the world while it is enabled on an active object.
//
// Syncing: PhysicsSystem, an engine service, pushes the world shapes of moving colliders in the
// physics phase of every frame (after LateUpdate), then steps trigger contacts and calls
// OnTriggerEnter / OnTriggerExit(Collider* other) on every component of both objects. Colliders flagged
// `isStatic` are pushed only when enabled, when Refresh() is called or by Physics::SyncTransforms().
// Queries read the world as of the last sync: code that moves objects and ray casts in the same frame
// calls Physics::SyncTransforms() first. Colliders added since the last sync are entered before any query.
#pragma once

#include <limits>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Physics.h"

namespace lf {

class Camera;
class GameObject;
struct Ray;

class Collider : public Component {
public:
    bool isTrigger = false;
    // Not moved by the game after placement: only pushed on enable, Refresh and SyncTransforms.
    bool isStatic = false;
    Vector3 center{0};  // local space

    // World-space axis-aligned box around the collider.
    Bounds bounds() const;
    // The point of the collider's world shape nearest to p (p itself when inside).
    Vector3 ClosestPoint(const Vector3& p) const;
    int layer() const;
    // The collider's entry in the physics world (null while it is not in it).
    ColliderId id() const { return id_; }
    // Pushes the current shape, trigger flag and layer to the world now.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    virtual ColliderShape shape() const = 0;
    // Local box size (boxes).
    virtual Vector3 BoxSize() const { return Vector3(0); }
    // Sphere shape in world space (spheres).
    virtual void WorldSphere(Vector3& c, float& r) const;

private:
    friend class PhysicsSystem;
    ColliderId id_{};
    Bounds pushed_{};  // last world box given to the world
    int pushedLayer_ = -1;
    bool pushedTrigger_ = false;
    bool registered_ = false;  // in PhysicsSystem's live list
    uint32_t liveIndex_ = 0;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1};  // local space, scaled by the object's lossy scale

protected:
    ColliderShape shape() const override { return ColliderShape::Box; }
    Vector3 BoxSize() const override { return size; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // scaled by the largest axis of the object's lossy scale

protected:
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    void WorldSphere(Vector3& c, float& r) const override;
};

// A contact with another body, as contact listeners receive it.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    GameObject* gameObject = nullptr;
    Vector3 point{0};
};

// Ray cast result of the facade: the hit collider component rather than the world's id.
struct ColliderHit {
    Collider* collider = nullptr;  // null only for a shape put into the world directly, not by a component
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
    GameObject* gameObject() const;
    Transform* transform() const;
};

// Engine service that keeps the world in step with the collider components.
class PhysicsSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    static PhysicsSystem& Get();
    static PhysicsSystem* Current() { return current_; }

    // The engine's world (the same object as Engine::Get().Service<PhysicsWorld>()).
    PhysicsWorld& World() { return *world_; }
    // The component behind a world id, or null (stale id, or a collider not made by a component).
    Collider* ColliderOf(ColliderId id) const;

    // Enters colliders enabled since the last sync (queries do this first).
    void EnterPending();
    // EnterPending, then pushes the shape of every moving collider (with all, static ones too).
    void Sync(bool all);
    // The physics phase: sync moving colliders, then report trigger contacts.
    void Step();
    size_t ColliderCount() const { return live_.size(); }

private:
    friend class Collider;
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Push(Collider* c, bool force);
    void Deliver(ColliderId trigger, ColliderId other, bool enter);

    struct Entry {
        uint32_t generation = 0;
        Ref<Collider> collider;
    };
    PhysicsWorld* world_;
    std::vector<Collider*> live_;     // enabled colliders (raw: they leave this list in OnDisable)
    std::vector<Collider*> pending_;  // enabled since the last sync, not yet in the world
    std::vector<Entry> byIndex_;      // world slot index -> component
    std::vector<Ref<Component>> scratch_;
    int hookId_ = 0;
    int pointerId_ = 0;
    static inline PhysicsSystem* current_ = nullptr;
};

// Static queries over the engine's world, in terms of collider components.
class Physics {
public:
    using RaycastHit = ColliderHit;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest collider on `mask` the ray enters within maxDistance. A ray starting inside a collider
    // does not hit that one. Triggers are skipped unless hitTriggers.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                        ColliderHit& hit, bool hitTriggers = false);
    static bool Raycast(const Vector3& origin, const Vector3& direction, ColliderHit& hit,
                        float maxDistance = kInfinity, uint32_t mask = LayerMask::Everything);
    static bool Raycast(const Ray& ray, ColliderHit& hit, float maxDistance = kInfinity,
                        uint32_t mask = LayerMask::Everything, bool hitTriggers = false);
    // Up to maxHits colliders entered by the ray, nearest first; returns the count.
    static int RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                          std::vector<ColliderHit>& hits, int maxHits, bool hitTriggers = false);
    // Every enabled collider on `mask` touching the sphere.
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                                uint32_t mask = LayerMask::Everything,
                                                bool includeTriggers = true);
    // Same without allocating once `out` has grown: out is cleared first; returns the count.
    static int OverlapSphere(const Vector3& center, float radius, uint32_t mask, std::vector<Collider*>& out,
                             bool includeTriggers = true);
    // Pushes every collider's current shape to the world now (static ones included).
    static void SyncTransforms();
    // The collider under a screen point (pixels, bottom-left origin) seen through camera, or null.
    // Triggers are not picked unless hitTriggers.
    static Collider* PickFromCamera(const Camera& camera, Vector2 screenPos,
                                    uint32_t mask = LayerMask::Everything, float maxDistance = kInfinity,
                                    bool hitTriggers = false);
    // PickFromCamera, then OnMouseDown on every component of the picked object. Returns it, or null.
    static GameObject* SendMouseDown(const Camera& camera, Vector2 screenPos,
                                     uint32_t mask = LayerMask::Everything);
};

}  // namespace lf
