/*
 * Keeps the physics world in step with collider components and answers queries in terms of those
 * components. Enabling a collider puts it on a live list and a pending list, and the next sync or
 * query enters it into the world. From then on its world id links the two sides, and a table
 * indexed by the id's slot leads from a world result back to the component. Each physics phase
 * pushes the shapes that changed and then steps triggers, whose events come back to be told to
 * both objects. Queries enter pending colliders first but do not pick up later movement of the
 * others.
 */
#include "platform/Colliders.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"

namespace lf {
namespace {

// World box enclosing a local box under the transform: centre transformed, half-extents through the
// absolute values of the linear part (rotation and scale).
Bounds WorldBox(const Transform& t, const Vector3& localCenter, const Vector3& localSize) {
    const Matrix4 m = t.localToWorldMatrix();
    const Vector3 c = Vector3(m * Vector4(localCenter, 1));
    const Vector3 e = glm::abs(localSize) * 0.5f;
    Vector3 ext(0);
    // glm matrices are indexed column first, so this sums how far each local axis reaches along
    // one world axis. A box of size (2, 1, 4) has half-extents (1, 0.5, 2); after a quarter turn
    // about y they become (2, 0.5, 1).
    for (int axis = 0; axis < 3; ++axis)
        ext[axis] = std::abs(m[0][axis]) * e.x + std::abs(m[1][axis]) * e.y + std::abs(m[2][axis]) * e.z;
    return {c, ext};
}

bool SameBounds(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}

}  // namespace

// --- collider components ----------------------------------------------------------------------------

Bounds Collider::bounds() const {
    if (shape() == ColliderShape::Sphere) {
        Vector3 c;
        float r;
        WorldSphere(c, r);
        return {c, Vector3(r)};
    }
    return WorldBox(transform(), center, BoxSize());
}

Vector3 Collider::ClosestPoint(const Vector3& p) const {
    if (shape() == ColliderShape::Sphere) {
        Vector3 c;
        float r;
        WorldSphere(c, r);
        Vector3 d = p - c;
        float len = glm::length(d);
        // The inside test also covers a point at the exact centre, where len is 0 and the division
        // would fail. For radius 2 and p 5 units from the centre, the offset is scaled by 2/5.
        return len <= r ? p : c + d * (r / len);
    }
    Bounds b = bounds();
    // This clamps to the enclosing axis-aligned box, so for a rotated box the result may lie off
    // its real surface.
    return glm::clamp(p, b.min(), b.max());
}

int Collider::layer() const {
    return gameObject().layer();
}

void Collider::Refresh() {
    // Does nothing for a disabled collider. One still pending gets its world entry here, and the
    // later pending pass merely updates it.
    if (auto* sys = PhysicsSystem::Current(); sys && registered_) sys->Push(this, true);
}

void Collider::OnEnable() {
    PhysicsSystem::Get().Register(this);
}

void Collider::OnDisable() {
    // Uses Current rather than Get so that shutting down never asks the engine for the service
    // again.
    if (auto* sys = PhysicsSystem::Current()) sys->Unregister(this);
}

void Collider::OnDestroy() {
    auto* sys = PhysicsSystem::Current();
    if (!sys) return;
    sys->Unregister(this);
    if (id_) {
        // Empties the slot before the id is dropped, so a lookup with the old id finds no
        // component.
        if (id_.index < sys->byIndex_.size()) sys->byIndex_[id_.index] = {};
        sys->World().Remove(id_);
        id_ = {};
    }
}

void Collider::WorldSphere(Vector3& c, float& r) const {
    c = transform().TransformPoint(center);
    r = 0;
}

void SphereCollider::WorldSphere(Vector3& c, float& r) const {
    c = transform().TransformPoint(center);
    Vector3 s = glm::abs(transform().lossyScale());
    // A sphere must stay a sphere under uneven scale, so the largest axis wins: radius 0.5 with
    // scale (1, -3, 2) gives 1.5.
    r = std::abs(radius) * std::max({s.x, s.y, s.z});
}

GameObject* ColliderHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}
Transform* ColliderHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// --- system -------------------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() : world_(&Engine::Get().Service<PhysicsWorld>()) {
    live_.reserve(1024);
    pending_.reserve(256);
    byIndex_.reserve(1024);
    scratch_.reserve(16);
    current_ = this;
    world_->OnTriggerEnter.Add([this](ColliderId t, ColliderId o) { Deliver(t, o, true); });
    world_->OnTriggerExit.Add([this](ColliderId t, ColliderId o) { Deliver(t, o, false); });
    hookId_ = Engine::Get().AddPhaseHook(EnginePhase::Physics, [this] { Step(); });
    // A press on a collider reaches its object's OnMouseDown, as seen through the main camera.
    pointerId_ = Input::OnPointer().Add([](const PointerEvent& e) {
        if (e.type != PointerEvent::Type::Down || e.finger != 0 || e.claimed) return;
        if (Camera* cam = Camera::main()) Physics::SendMouseDown(*cam, e.position);
    });
}

PhysicsSystem::~PhysicsSystem() {
    // The engine drops hooks and may drop the world before this service: touch neither.
    Input::OnPointer().Remove(pointerId_);
    if (current_ == this) current_ = nullptr;
}

PhysicsSystem& PhysicsSystem::Get() {
    if (current_) return *current_;
    return Engine::Get().Service<PhysicsSystem>();
}

Collider* PhysicsSystem::ColliderOf(ColliderId id) const {
    if (!id || id.index >= byIndex_.size()) return nullptr;
    const Entry& e = byIndex_[id.index];
    // Slots can be reused, so an id kept from an earlier occupant is told apart by its generation.
    return e.generation == id.generation ? e.collider.Get() : nullptr;
}

void PhysicsSystem::Register(Collider* c) {
    if (c->registered_) return;
    c->registered_ = true;
    c->liveIndex_ = static_cast<uint32_t>(live_.size());
    live_.push_back(c);
    // The world entry waits for the next sync or query, so size, centre or layer set just after
    // enabling still count.
    pending_.push_back(c);
}

void PhysicsSystem::Unregister(Collider* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    // Swap-remove from the live list.
    const uint32_t i = c->liveIndex_;
    // The last collider fills the gap and takes over its index: removing A from [A, B, C] leaves
    // [C, B]. If c is itself the last, it is written onto itself and then popped.
    live_[i] = live_.back();
    live_[i]->liveIndex_ = i;
    live_.pop_back();
    // The list holds raw pointers, and a collider left here would be switched on again by the next
    // pending pass.
    std::erase(pending_, c);
    // The entry is only switched off; its id is kept for the next enable, and OnDestroy removes
    // it.
    if (c->id_) world_->SetEnabled(c->id_, false);
}

// With force the shape is sent even if unchanged and the entry is switched on; without it only
// differences are sent.
void PhysicsSystem::Push(Collider* c, bool force) {
    const int layer = c->layer();
    Bounds box;
    Vector3 sc(0);
    float sr = 0;
    const bool sphere = c->shape() == ColliderShape::Sphere;
    if (sphere) {
        c->WorldSphere(sc, sr);
        box = {sc, Vector3(sr)};
    } else {
        box = c->bounds();
    }
    if (!c->id_) {
        c->id_ = sphere ? world_->AddSphere(sc, sr, layer, c->isTrigger, 0)
                        : world_->AddBox(box, layer, c->isTrigger, 0);
        if (c->id_.index >= byIndex_.size()) byIndex_.resize(c->id_.index + 1);
        byIndex_[c->id_.index] = {c->id_.generation, Ref<Collider>(c)};
    } else {
        // For a sphere the box holds centre and radius, so one comparison serves both shapes.
        if (force || !SameBounds(box, c->pushed_)) {
            if (sphere)
                world_->SetSphere(c->id_, sc, sr);
            else
                world_->SetBox(c->id_, box);
        }
        if (layer != c->pushedLayer_) world_->SetLayer(c->id_, layer);
        if (c->isTrigger != c->pushedTrigger_) world_->SetTrigger(c->id_, c->isTrigger);
        if (force) world_->SetEnabled(c->id_, true);
    }
    c->pushed_ = box;
    c->pushedLayer_ = layer;
    c->pushedTrigger_ = c->isTrigger;
}

void PhysicsSystem::EnterPending() {
    // Pending colliders enter (or re-enter) the world with their current shape.
    for (Collider* c : pending_) Push(c, true);
    pending_.clear();
}

void PhysicsSystem::Sync(bool all) {
    EnterPending();
    for (Collider* c : live_)
        if (all || !c->isStatic) Push(c, false);
}

void PhysicsSystem::Step() {
    // Moved shapes must reach the world first, or contacts would be judged on old positions.
    Sync(false);
    world_->StepTriggers();
}

void PhysicsSystem::Deliver(ColliderId trigger, ColliderId other, bool enter) {
    Ref<Collider> a = ColliderOf(trigger);
    Ref<Collider> b = ColliderOf(other);
    if (!a || !b) return;  // a side that is gone is not told (nor is the survivor about it)
    // Tell every component of one side about the other, then the other way round. The components are
    // listed first: a listener may add components or colliders.
    auto tell = [&](Collider* self, const Ref<Collider>& otherRef) {
        GameObject& go = self->gameObject();
        if (!go.activeInHierarchy() || go.IsDestroying()) return;
        scratch_.clear();
        for (const auto& comp : go.components()) scratch_.emplace_back(comp.get());
        for (const auto& ref : scratch_) {
            Collider* o = otherRef.Get();
            // An earlier listener may have destroyed the other collider, in which case the
            // remaining components are not called.
            if (!o) return;
            Component* comp = ref.Get();
            if (!comp) continue;
            if (enter)
                comp->OnTriggerEnter(o);
            else
                comp->OnTriggerExit(o);
        }
    };
    tell(a.Get(), b);
    // Checked again because listeners on the first side may have destroyed either collider.
    if (a && b) tell(b.Get(), a);
}

// --- facade -----------------------------------------------------------------------------------------

namespace {
PhysicsSystem& ReadySystem() {
    auto& sys = PhysicsSystem::Get();
    sys.EnterPending();
    return sys;
}

bool ToColliderHit(const PhysicsSystem& sys, const RaycastHit& in, ColliderHit& out) {
    out.collider = sys.ColliderOf(in.collider);
    out.point = in.point;
    out.normal = in.normal;
    out.distance = in.distance;
    return true;
}
}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                      ColliderHit& hit, bool hitTriggers) {
    auto& sys = ReadySystem();
    // Inside Physics the plain name RaycastHit means ColliderHit, so the world's own type needs
    // the namespace.
    lf::RaycastHit h;
    if (!sys.World().Raycast(origin, direction, maxDistance, mask, h, hitTriggers)) return false;
    return ToColliderHit(sys, h, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, ColliderHit& hit, float maxDistance,
                      uint32_t mask) {
    return Raycast(origin, direction, maxDistance, mask, hit, false);
}

bool Physics::Raycast(const Ray& ray, ColliderHit& hit, float maxDistance, uint32_t mask, bool hitTriggers) {
    return Raycast(ray.origin, ray.direction, maxDistance, mask, hit, hitTriggers);
}

int Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t mask,
                        std::vector<ColliderHit>& hits, int maxHits, bool hitTriggers) {
    auto& sys = ReadySystem();
    thread_local std::vector<lf::RaycastHit> raw;
    int n = sys.World().RaycastAll(origin, direction, maxDistance, mask, raw, maxHits, hitTriggers);
    hits.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ToColliderHit(sys, raw[static_cast<size_t>(i)], hits[static_cast<size_t>(i)]);
    return n;
}

int Physics::OverlapSphere(const Vector3& center, float radius, uint32_t mask, std::vector<Collider*>& out,
                           bool includeTriggers) {
    auto& sys = ReadySystem();
    thread_local std::vector<ColliderId> ids;
    sys.World().OverlapSphere(center, radius, mask, ids, includeTriggers);
    out.clear();
    for (ColliderId id : ids)
        if (Collider* c = sys.ColliderOf(id)) out.push_back(c);
    return static_cast<int>(out.size());
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, uint32_t mask,
                                              bool includeTriggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, mask, out, includeTriggers);
    return out;
}

void Physics::SyncTransforms() {
    // Static colliders are compared too, but unforced, so unchanged shapes are not sent again.
    PhysicsSystem::Get().Sync(true);
}

Collider* Physics::PickFromCamera(const Camera& camera, Vector2 screenPos, uint32_t mask, float maxDistance,
                                  bool hitTriggers) {
    Ray ray = camera.ScreenPointToRay(screenPos);
    ColliderHit hit;
    if (!Raycast(ray.origin, ray.direction, maxDistance, mask, hit, hitTriggers)) return nullptr;
    return hit.collider;
}

GameObject* Physics::SendMouseDown(const Camera& camera, Vector2 screenPos, uint32_t mask) {
    Collider* c = PickFromCamera(camera, screenPos, mask);
    if (!c) return nullptr;
    GameObject* go = &c->gameObject();
    Ref<GameObject> ref(go);
    // Listed first: a handler may add components.
    std::vector<Ref<Component>> comps;
    comps.reserve(go->components().size());
    for (const auto& comp : go->components()) comps.emplace_back(comp.get());
    for (auto& comp : comps)
        if (Component* p = comp.Get()) p->OnMouseDown();
    // Gives null if a handler destroyed the object.
    return ref.Get();
}

}  // namespace lf
