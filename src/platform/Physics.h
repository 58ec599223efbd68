// Physics queries for the game: axis-aligned box and sphere colliders with layers and trigger flags, ray
// casts, overlap tests and trigger contacts. There is no simulation (nothing moves by itself): components
// place their colliders every frame they move, and the frame asks for trigger contacts once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/Event.h"
#include "platform/Math.h"

namespace lf {

// Handle to a collider of one PhysicsWorld: slot index plus the slot's generation when it was handed out.
// Once the collider is removed the handle is stale: queries never return it, setters ignore it, getters
// answer with defaults. The default handle ({0, 0}) names no collider.
struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool IsNull() const { return generation == 0; }
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const ColliderId&, const ColliderId&) = default;
    friend auto operator<=>(const ColliderId&, const ColliderId&) = default;
};

struct ColliderIdHash {
    size_t operator()(const ColliderId& id) const {
        return std::hash<uint64_t>()((static_cast<uint64_t>(id.generation) << 32) | id.index);
    }
};

// Layers are 0..31; queries take a bit mask of the layers they look at.
struct LayerMask {
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t Everything = 0xFFFFFFFFu;
    static constexpr uint32_t Nothing = 0;
    static constexpr uint32_t Of(int layer) { return layer >= 0 && layer < kLayerCount ? 1u << layer : 0u; }
    template <class... More>
    static constexpr uint32_t Of(int layer, More... more) {
        return Of(layer) | Of(more...);
    }
    static constexpr bool Contains(uint32_t mask, int layer) { return (mask & Of(layer)) != 0; }
};

struct RaycastHit {
    ColliderId collider;
    Vector3 point{0};    // where the ray enters the collider
    Vector3 normal{0};   // surface normal there (unit length, facing the ray's origin)
    float distance = 0;  // from the origin along the normalised direction
    uint64_t userData = 0;
};

enum class ColliderShape { Box, Sphere };

struct PhysicsSettings {
    float cellSize = 4.0f;               // grid cell edge in world units, on x and z
    int64_t maxGridCells = 1 << 20;      // the grid never grows past this many cells
    int64_t maxCellsPerCollider = 1024;  // larger colliders are kept in a short list tested by every query
};

// A set of colliders in one uniform grid over the ground plane (x, z): each cell lists the colliders
// whose bounds touch it, so a query only looks at the cells it passes. The grid grows to cover the
// colliders it is given; colliders far outside it or too large for it go into an overflow list that
// every query tests directly, so every collider is always found. The grid stores no heights: a cell is a
// column, which suits a map of buildings on the ground and is exact for any 3D query.
//
// Queries do not allocate in steady state (output vectors are reused). Not thread-safe.
class PhysicsWorld {
public:
    explicit PhysicsWorld(float cellSize = 4.0f);
    explicit PhysicsWorld(const PhysicsSettings& settings);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // New colliders start enabled. Layers outside 0..31 are logged and replaced by 0; negative sizes are
    // taken by their magnitude; non-finite geometry is logged and the collider is never found until it
    // gets finite geometry.
    ColliderId AddBox(const Bounds& worldBox, int layer, bool isTrigger, uint64_t userData);
    ColliderId AddSphere(Vector3 center, float radius, int layer, bool isTrigger, uint64_t userData);
    void SetBox(ColliderId id, const Bounds& worldBox);           // also turns a sphere into a box
    void SetSphere(ColliderId id, Vector3 center, float radius);  // also turns a box into a sphere
    void SetEnabled(ColliderId id, bool enabled);                 // disabled: in no query, no contact
    void SetLayer(ColliderId id, int layer);
    void SetTrigger(ColliderId id, bool isTrigger);
    void SetUserData(ColliderId id, uint64_t userData);
    void Remove(ColliderId id);
    void Clear();  // removes every collider and forgets contacts without reporting them

    bool IsAlive(ColliderId id) const;
    bool IsEnabled(ColliderId id) const;        // false for a stale id
    bool IsTrigger(ColliderId id) const;        // false for a stale id
    int GetLayer(ColliderId id) const;          // -1 for a stale id
    uint64_t GetUserData(ColliderId id) const;  // 0 for a stale id
    Bounds GetBounds(ColliderId id) const;      // world box (a sphere's too); empty for a stale id
    ColliderShape GetShape(ColliderId id) const;
    size_t Count() const { return liveCount_; }
    float CellSize() const { return settings_.cellSize; }

    // The nearest collider on `mask` that the ray enters within maxDistance (which may be infinite).
    // dir need not be normalised. A collider that contains the origin is not hit (the ray leaves it),
    // others are. Triggers are skipped unless hitTriggers. Ties go to the older slot, for determinism.
    bool Raycast(Vector3 origin, Vector3 dir, float maxDistance, uint32_t mask, RaycastHit& hit,
                 bool hitTriggers = false) const;
    // The nearest maxHits colliders entered by the ray, nearest first (maxHits <= 0: all of them);
    // same rules as Raycast. Returns the count written to hits.
    int RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, uint32_t mask,
                   std::vector<RaycastHit>& hits, int maxHits, bool hitTriggers = false) const;

    // Every enabled collider on `mask` that touches the sphere / box (touching counts), written to `out`
    // (cleared first) in slot order; returns the count.
    int OverlapSphere(Vector3 center, float radius, uint32_t mask, std::vector<ColliderId>& out,
                      bool includeTriggers = true) const;
    int OverlapBox(const Bounds& box, uint32_t mask, std::vector<ColliderId>& out,
                   bool includeTriggers = true) const;

    // Compares the contacts of every enabled trigger with every other enabled collider (any layer, other
    // triggers included) against the previous step and raises OnTriggerExit for contacts that ended, then
    // OnTriggerEnter for new ones, each in slot order. A pair is reported once, as (trigger, other); when
    // both are triggers the older slot comes first. Whoever delivers the events to scene objects tells
    // both sides. A contact ends when the two stop touching, when either side is disabled, stops being a
    // trigger pair, or is removed; in the last case the exit carries the removed (now stale) id, so
    // listeners keeping sets of ids can drop it. Listeners may add, move and remove colliders.
    void StepTriggers();
    Event<ColliderId, ColliderId> OnTriggerEnter;  // (trigger, other)
    Event<ColliderId, ColliderId> OnTriggerExit;   // (trigger, other)

private:
    enum class Placement : uint8_t { None, Grid, Overflow };

    struct Collider {
        Vector3 min{0}, max{0};  // world box; a sphere's bounding box
        Vector3 center{0};
        float radius = 0;
        uint64_t userData = 0;
        uint32_t generation = 1;
        uint32_t layerBit = 1;
        int32_t cx0 = 0, cz0 = 0, cx1 = -1, cz1 = -1;  // cells it is listed in (inclusive), when in the grid
        uint32_t overflowSlot = 0;                     // position in overflow_, when there
        ColliderShape shape = ColliderShape::Box;
        Placement placement = Placement::None;
        bool alive = false;
        bool enabled = true;
        bool trigger = false;
    };

    struct CellRange {
        int32_t x0, z0, x1, z1;
    };

    struct Contact {
        ColliderId first, second;  // first.index < second.index
        bool firstIsTrigger;
    };

    Collider* Get(ColliderId id);
    const Collider* Get(ColliderId id) const;
    ColliderId Allocate();
    static int CheckedLayer(int layer);
    void SetBoxGeometry(Collider& c, const Bounds& box);
    void SetSphereGeometry(Collider& c, Vector3 center, float radius);
    void Place(uint32_t index);
    void Unplace(uint32_t index);
    void Replace(uint32_t index);  // after a geometry change
    CellRange RangeOf(const Collider& c) const;
    int32_t CellCoord(float v) const;
    bool GridContains(const CellRange& r) const;
    bool GrowGrid(const CellRange& r);
    void Rebuild(int32_t gx0, int32_t gz0, int32_t gw, int32_t gh);
    void InsertIntoCells(uint32_t index, const CellRange& r);
    std::vector<uint32_t>& Cell(int32_t cx, int32_t cz) { return cells_[Offset(cx, cz)]; }
    size_t Offset(int32_t cx, int32_t cz) const {
        return static_cast<size_t>(cz - gz0_) * static_cast<size_t>(gw_) + static_cast<size_t>(cx - gx0_);
    }
    uint32_t NextStamp() const;
    static bool Accepts(const Collider& c, uint32_t mask, bool includeTriggers);
    static bool Touches(const Collider& a, const Collider& b);

    // Visits every collider listed in the cells of r (clipped to the grid) and in the overflow list, each
    // once, skipping the one marked with `stamp` already.
    template <class F>
    void ForEachCandidate(const CellRange& r, uint32_t stamp, F&& f) const;
    // Walks the ray's cells in order; `test(index)` checks one collider, `bound()` is the distance beyond
    // which nothing more is wanted (the walk stops once a whole cell lies past it). Cells holding no
    // collider of `mask`'s layers are passed without looking at their lists.
    template <class Test, class Bound>
    void WalkRay(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t mask, Test&& test,
                 Bound&& bound) const;
    bool PrepareRay(const Vector3& origin, const Vector3& dir, float maxDistance, Vector3& unitDir) const;
    int Overlap(const Collider& probe, uint32_t mask, std::vector<ColliderId>& out,
                bool includeTriggers) const;

    PhysicsSettings settings_;
    float invCellSize_;
    std::vector<Collider> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t liveCount_ = 0;

    // Grid of gw_ x gh_ cells whose first cell is (gx0_, gz0_) in world cell coordinates.
    int32_t gx0_ = 0, gz0_ = 0, gw_ = 0, gh_ = 0;
    std::vector<std::vector<uint32_t>> cells_;
    // Per cell, the layers and the height span of the colliders listed there (or once listed: neither
    // shrinks when a collider leaves, so a summary may claim too much but never too little; a rebuild
    // starts them afresh). A ray passes a cell without reading its list when none of its layers is
    // there or it runs above or below everything the cell ever held.
    struct CellSummary {
        uint32_t layers = 0;
        float yMin = std::numeric_limits<float>::infinity();
        float yMax = -std::numeric_limits<float>::infinity();
    };
    static constexpr float kCellHeightSlack = 1e-3f;
    void WidenCell(size_t cell, const Collider& c);
    std::vector<CellSummary> cellSummary_;
    float yMin_ = std::numeric_limits<float>::infinity();  // height span of the grid's colliders
    float yMax_ = -std::numeric_limits<float>::infinity();
    std::vector<uint32_t> overflow_;

    // Per-query marks so a collider listed in several cells is tested once.
    mutable std::vector<uint32_t> stamps_;
    mutable uint32_t stamp_ = 0;

    std::vector<Contact> contacts_;  // sorted by (first.index, second.index)
    std::vector<Contact> newContacts_;
    std::vector<Contact> entered_, exited_;
    bool steppingTriggers_ = false;
};

}  // namespace lf
