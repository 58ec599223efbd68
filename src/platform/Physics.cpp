// PhysicsWorld: collider slots, the ground-plane grid, ray walking, overlap tests and trigger contacts.
#include "platform/Physics.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/Log.h"

namespace lf {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Cell coordinates are clamped here so that far-away values never overflow int32 arithmetic.
constexpr int32_t kCellLimit = 1 << 28;
// Colliders are listed in every cell they come within this fraction of a cell of, so that a ray or a
// box lying exactly on a cell border is never missed through rounding.
constexpr float kCellPadding = 1e-3f;
// Margin added on each side when the grid grows, so that colliders moving about do not rebuild it often.
constexpr int32_t kGrowMargin = 8;

// Guards the grid arithmetic: a NaN or infinite coordinate has no cell, so Place, Overlap and
// PrepareRay turn such input away before it gets that far.
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Component(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Distance at which the ray enters the box, or a negative value when it does not within maxDistance or
// starts inside it. `axis` receives the axis of the entry face.
float RayBox(const Vector3& o, const Vector3& d, const Vector3& bmin, const Vector3& bmax, float maxDistance,
             int& axis) {
    // Slab method: each axis gives the stretch of the ray between its two planes, and the box is
    // hit where all three stretches overlap. From x = 0 along +x, a box spanning x 2..4 around the
    // ray gives tNear 2, tFar 4 and axis 0.
    float tNear = -kInf, tFar = kInf;
    axis = 0;
    for (int a = 0; a < 3; ++a) {
        const float oa = Component(o, a), da = Component(d, a);
        const float lo = Component(bmin, a), hi = Component(bmax, a);
        // A ray parallel to this pair of planes would divide by zero. It either misses outright or
        // leaves the interval as it is.
        if (da == 0.0f) {
            if (oa < lo || oa > hi) return -1;
            continue;
        }
        float t1 = (lo - oa) / da;
        float t2 = (hi - oa) / da;
        if (t1 > t2) std::swap(t1, t2);
        // The last axis to be entered is the face that is hit. The strict comparison leaves an
        // edge or corner hit with the lowest of the tied axes.
        if (t1 > tNear) {
            tNear = t1;
            axis = a;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return -1;
    }
    if (tNear < 0 || tNear > maxDistance) return -1;  // inside (or behind) / too far
    return tNear;
}

// Solves t*t + 2*b*t + cc = 0 for the nearer root, which holds only for a unit-length d. With the
// origin at 0, d along +x, the centre at x = 5 and r = 2: b = -5, cc = 21, disc = 4, so t = 5 - 2
// = 3.
float RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r, float maxDistance) {
    const Vector3 m = o - c;
    const float b = glm::dot(m, d);
    const float cc = glm::dot(m, m) - r * r;
    if (cc < 0) return -1;  // starts inside
    if (b > 0) return -1;   // outside and pointing away
    const float disc = b * b - cc;
    if (disc < 0) return -1;
    // Rounding can push a hit at the surface slightly below zero, which callers would read as a
    // miss.
    const float t = std::max(0.0f, -b - std::sqrt(disc));
    return t <= maxDistance ? t : -1;
}

// Narrows [t0, t1] to where origin + t * dir lies between lo and hi on one axis; false when empty.
bool ClipSlab(float o, float d, float lo, float hi, float& t0, float& t1) {
    if (d == 0.0f) return o >= lo && o <= hi;
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

// Clamping gives the point of the box nearest to p, which is p itself when p is inside, so the
// result is then 0. It stays squared because Touches compares it with a squared radius.
float SquaredDistanceToBox(const Vector3& p, const Vector3& bmin, const Vector3& bmax) {
    const Vector3 q = glm::clamp(p, bmin, bmax);
    const Vector3 d = p - q;
    return glm::dot(d, d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Colliders
// ---------------------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(float cellSize) : PhysicsWorld(PhysicsSettings{cellSize}) {}

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings) : settings_(settings) {
    // Written as a negated comparison so that NaN is caught too. This must come before the inverse
    // is taken, since every cell coordinate is computed from it.
    if (!(settings_.cellSize > 0) || !std::isfinite(settings_.cellSize)) {
        Log::Errorf("PhysicsWorld: cell size {} is not a positive number; using 4", settings_.cellSize);
        settings_.cellSize = 4.0f;
    }
    // A limit of zero or less would leave no room for any grid or any listed collider, so both are
    // raised to at least one cell.
    settings_.maxGridCells = std::max<int64_t>(settings_.maxGridCells, 1);
    settings_.maxCellsPerCollider = std::max<int64_t>(settings_.maxCellsPerCollider, 1);
    invCellSize_ = 1.0f / settings_.cellSize;
}

// Resolves a handle, giving null for the null handle, an index out of range, a removed collider or
// a slot that has since been reused. The pointer goes into slots_, so it must not be kept across
// Allocate, which may move the vector.
PhysicsWorld::Collider* PhysicsWorld::Get(ColliderId id) {
    if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
    Collider& c = slots_[id.index];
    return c.alive && c.generation == id.generation ? &c : nullptr;
}

const PhysicsWorld::Collider* PhysicsWorld::Get(ColliderId id) const {
    return const_cast<PhysicsWorld*>(this)->Get(id);
}

// A bad layer is logged and replaced by 0 instead of failing, so AddBox and AddSphere still return
// a usable collider.
int PhysicsWorld::CheckedLayer(int layer) {
    if (layer < 0 || layer >= LayerMask::kLayerCount) {
        Log::Warningf("PhysicsWorld: layer {} is outside 0..31; using layer 0", layer);
        return 0;
    }
    return layer;
}

// Takes the most recently freed slot, or appends one. stamps_ runs parallel to slots_ and has to
// grow with it, since the queries index it by slot.
ColliderId PhysicsWorld::Allocate() {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
        stamps_.push_back(0);
    }
    Collider& c = slots_[index];
    // The generation outlives the reset of the slot: Remove has already moved it on, and losing
    // that would make handles to the previous occupant valid again.
    const uint32_t generation = c.generation;
    c = Collider{};
    c.generation = generation;
    c.alive = true;
    ++liveCount_;
    return ColliderId{index, generation};
}

void PhysicsWorld::SetBoxGeometry(Collider& c, const Bounds& box) {
    // Negative extents count by their size. Without this min would exceed max, and the cell loops
    // and overlap tests would find nothing.
    const Vector3 e = glm::abs(box.extents);
    c.shape = ColliderShape::Box;
    c.min = box.center - e;
    c.max = box.center + e;
    c.center = box.center;
    c.radius = 0;
}

void PhysicsWorld::SetSphereGeometry(Collider& c, Vector3 center, float radius) {
    const float r = std::fabs(radius);
    c.shape = ColliderShape::Sphere;
    // A sphere keeps its enclosing box in min and max as well: placement, cell ranges and height
    // spans work from that box, while hits and overlaps use the centre and radius.
    c.center = center;
    c.radius = r;
    c.min = center - Vector3(r);
    c.max = center + Vector3(r);
}

ColliderId PhysicsWorld::AddBox(const Bounds& worldBox, int layer, bool isTrigger, uint64_t userData) {
    const ColliderId id = Allocate();
    // The reference is taken after Allocate, which may move slots_. Place comes last because it
    // reads the geometry and the layer bit when it lists the collider in cells.
    Collider& c = slots_[id.index];
    SetBoxGeometry(c, worldBox);
    c.layerBit = LayerMask::Of(CheckedLayer(layer));
    c.trigger = isTrigger;
    c.userData = userData;
    Place(id.index);
    return id;
}

ColliderId PhysicsWorld::AddSphere(Vector3 center, float radius, int layer, bool isTrigger,
                                   uint64_t userData) {
    const ColliderId id = Allocate();
    Collider& c = slots_[id.index];
    SetSphereGeometry(c, center, radius);
    c.layerBit = LayerMask::Of(CheckedLayer(layer));
    c.trigger = isTrigger;
    c.userData = userData;
    Place(id.index);
    return id;
}

void PhysicsWorld::SetBox(ColliderId id, const Bounds& worldBox) {
    if (Collider* c = Get(id)) {
        // The new geometry is written while the collider is still listed under its old one.
        // Replace copes with that, because the cells it was listed in are stored apart from its
        // bounds.
        SetBoxGeometry(*c, worldBox);
        Replace(id.index);
    }
}

void PhysicsWorld::SetSphere(ColliderId id, Vector3 center, float radius) {
    if (Collider* c = Get(id)) {
        SetSphereGeometry(*c, center, radius);
        Replace(id.index);
    }
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
    // Only the flag changes: the collider keeps its cells, and queries pass over it through
    // Accepts. Contacts of a disabled collider end at the next StepTriggers.
    if (Collider* c = Get(id)) c->enabled = enabled;
}

void PhysicsWorld::SetLayer(ColliderId id, int layer) {
    Collider* c = Get(id);
    if (!c) return;
    c->layerBit = LayerMask::Of(CheckedLayer(layer));
    // WalkRay skips cells whose summary lacks the wanted layers, so the new bit must be added to
    // every cell that lists this collider. The old bit stays behind, which costs a needless look
    // at the cell but never hides a hit.
    if (c->placement == Placement::Grid)
        for (int32_t z = c->cz0; z <= c->cz1; ++z)
            for (int32_t x = c->cx0; x <= c->cx1; ++x) WidenCell(Offset(x, z), *c);
}

void PhysicsWorld::SetTrigger(ColliderId id, bool isTrigger) {
    if (Collider* c = Get(id)) c->trigger = isTrigger;
}

void PhysicsWorld::SetUserData(ColliderId id, uint64_t userData) {
    if (Collider* c = Get(id)) c->userData = userData;
}

void PhysicsWorld::Remove(ColliderId id) {
    Collider* c = Get(id);
    if (!c) return;
    // Must come before the slot is freed: an index left in a cell or in the overflow list would
    // later stand for whichever collider reuses the slot.
    Unplace(id.index);
    c->alive = false;
    // A new generation makes every handle to the old occupant stale; 0 is kept for the null handle.
    if (++c->generation == 0) c->generation = 1;
    freeSlots_.push_back(id.index);
    --liveCount_;
}

void PhysicsWorld::Clear() {
    // Slots are released through Remove instead of being erased, so their generations move on and
    // handles given out before stay dead.
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].alive) Remove(ColliderId{i, slots_[i].generation});
    // A width of 0 means there is no grid, and the next Place builds one from scratch. Contacts
    // are dropped below without exit events.
    gx0_ = gz0_ = gw_ = gh_ = 0;
    cells_.clear();
    cellSummary_.clear();
    yMin_ = kInf;
    yMax_ = -kInf;
    overflow_.clear();
    contacts_.clear();
}

bool PhysicsWorld::IsAlive(ColliderId id) const {
    return Get(id) != nullptr;
}

bool PhysicsWorld::IsEnabled(ColliderId id) const {
    const Collider* c = Get(id);
    return c && c->enabled;
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
    const Collider* c = Get(id);
    return c && c->trigger;
}

int PhysicsWorld::GetLayer(ColliderId id) const {
    const Collider* c = Get(id);
    // Turns the layer bit back into its number: a bit value of 32 gives layer 5. A dead handle
    // gives -1.
    return c ? std::countr_zero(c->layerBit) : -1;
}

uint64_t PhysicsWorld::GetUserData(ColliderId id) const {
    const Collider* c = Get(id);
    return c ? c->userData : 0;
}

Bounds PhysicsWorld::GetBounds(ColliderId id) const {
    const Collider* c = Get(id);
    if (!c) return Bounds{};
    // Rebuilt from min and max, so a sphere reports the box around it. A dead handle gives a
    // zero-sized box at the origin.
    return Bounds{(c->min + c->max) * 0.5f, (c->max - c->min) * 0.5f};
}

ColliderShape PhysicsWorld::GetShape(ColliderId id) const {
    const Collider* c = Get(id);
    return c ? c->shape : ColliderShape::Box;
}

// ---------------------------------------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------------------------------------

int32_t PhysicsWorld::CellCoord(float v) const {
    // Rounds down, not towards zero, so that cells keep the same size across the origin: with
    // cells of 4, x = -0.5 gives -0.125 and cell -1, where truncation would give cell 0. The clamp
    // comes before the cast, as converting a double beyond the int32 range is undefined.
    const double q = std::floor(static_cast<double>(v) * static_cast<double>(invCellSize_));
    return static_cast<int32_t>(
        std::clamp(q, static_cast<double>(-kCellLimit), static_cast<double>(kCellLimit)));
}

PhysicsWorld::CellRange PhysicsWorld::RangeOf(const Collider& c) const {
    // With cells of 4 the pad is 0.004, so a box ending exactly at x = 4 reaches 4.004 and is
    // listed in cell 1 as well as cell 0.
    const float pad = settings_.cellSize * kCellPadding;
    return CellRange{CellCoord(c.min.x - pad), CellCoord(c.min.z - pad), CellCoord(c.max.x + pad),
                     CellCoord(c.max.z + pad)};
}

bool PhysicsWorld::GridContains(const CellRange& r) const {
    return gw_ > 0 && r.x0 >= gx0_ && r.z0 >= gz0_ && r.x1 < gx0_ + gw_ && r.z1 < gz0_ + gh_;
}

// Lists the collider in each cell of the range, which must lie inside the grid, and widens the
// summaries that rays use to skip cells.
void PhysicsWorld::InsertIntoCells(uint32_t index, const CellRange& r) {
    Collider& c = slots_[index];
    for (int32_t z = r.z0; z <= r.z1; ++z)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            Cell(x, z).push_back(index);
            WidenCell(Offset(x, z), c);
        }
    // The range is remembered because Unplace has to visit exactly these cells, and by then the
    // bounds may already describe the new position.
    c.cx0 = r.x0;
    c.cz0 = r.z0;
    c.cx1 = r.x1;
    c.cz1 = r.z1;
    c.placement = Placement::Grid;
    yMin_ = std::min(yMin_, c.min.y);
    yMax_ = std::max(yMax_, c.max.y);
}

// Chooses where queries will find a collider: in the grid cells, in the overflow list when it
// covers too many cells or the grid cannot grow to reach it, or nowhere when its bounds are not
// finite.
void PhysicsWorld::Place(uint32_t index) {
    Collider& c = slots_[index];
    // Must not read Grid while the grid grows: Rebuild re-inserts every collider marked so, and
    // this one would then be listed twice.
    c.placement = Placement::None;
    if (!Finite(c.min) || !Finite(c.max)) {
        Log::Warningf("PhysicsWorld: collider {} has non-finite bounds; it is ignored until moved", index);
        return;
    }
    const CellRange r = RangeOf(c);
    // Counted in 64 bits: clamped coordinates allow about 2^29 cells on a side, and the product,
    // about 2^58, would overflow int32.
    const int64_t cellCount =
        (static_cast<int64_t>(r.x1) - r.x0 + 1) * (static_cast<int64_t>(r.z1) - r.z0 + 1);
    // The collider's own size is checked first, so that a huge one goes to the overflow list
    // without first making the grid grow for it.
    if (cellCount <= settings_.maxCellsPerCollider && (GridContains(r) || GrowGrid(r))) {
        InsertIntoCells(index, r);
        return;
    }
    c.placement = Placement::Overflow;
    // Remembers its position in the list, so that Unplace can remove it without a search.
    c.overflowSlot = static_cast<uint32_t>(overflow_.size());
    overflow_.push_back(index);
}

void PhysicsWorld::Unplace(uint32_t index) {
    Collider& c = slots_[index];
    if (c.placement == Placement::Grid) {
        for (int32_t z = c.cz0; z <= c.cz1; ++z) {
            for (int32_t x = c.cx0; x <= c.cx1; ++x) {
                // Removal fills the gap with the last entry, which is cheap but reorders the cell.
                // The summaries are not narrowed: they may cover more than the cell holds, never
                // less.
                std::vector<uint32_t>& cell = Cell(x, z);
                auto it = std::find(cell.begin(), cell.end(), index);
                if (it != cell.end()) {
                    *it = cell.back();
                    cell.pop_back();
                }
            }
        }
    } else if (c.placement == Placement::Overflow) {
        const uint32_t slot = c.overflowSlot;
        // The last entry moves into the gap and is told its new position. When the removed
        // collider is itself the last, it is written over itself and then popped.
        const uint32_t moved = overflow_.back();
        overflow_[slot] = moved;
        slots_[moved].overflowSlot = slot;
        overflow_.pop_back();
    }
    c.placement = Placement::None;
}

// Brings a collider's listing up to date after its geometry changed. One that was ignored or in
// the overflow list also goes through Place again, so it can enter the grid once its bounds allow
// it.
void PhysicsWorld::Replace(uint32_t index) {
    Collider& c = slots_[index];
    if (c.placement == Placement::Grid && Finite(c.min) && Finite(c.max)) {
        const CellRange r = RangeOf(c);
        if (r.x0 == c.cx0 && r.z0 == c.cz0 && r.x1 == c.cx1 && r.z1 == c.cz1) {
            // Same cells (the common case for a unit taking a small step): only the height spans may widen.
            yMin_ = std::min(yMin_, c.min.y);
            yMax_ = std::max(yMax_, c.max.y);
            for (int32_t z = r.z0; z <= r.z1; ++z)
                for (int32_t x = r.x0; x <= r.x1; ++x) WidenCell(Offset(x, z), c);
            return;
        }
    }
    Unplace(index);
    Place(index);
}

// Enlarges the grid to take in r as well as all it covers now, first with a margin and then, if
// that exceeds maxGridCells, without one. False leaves the grid untouched.
bool PhysicsWorld::GrowGrid(const CellRange& r) {
    int32_t x0 = r.x0, z0 = r.z0, x1 = r.x1, z1 = r.z1;
    if (gw_ > 0) {
        x0 = std::min(x0, gx0_);
        z0 = std::min(z0, gz0_);
        x1 = std::max(x1, gx0_ + gw_ - 1);
        z1 = std::max(z1, gz0_ + gh_ - 1);
    }
    // Takes 64-bit corners so that the product cannot overflow before it is compared with the
    // limit.
    auto area = [](int64_t a0, int64_t b0, int64_t a1, int64_t b1) { return (a1 - a0 + 1) * (b1 - b0 + 1); };
    // Grow by a margin on the sides that need it (half the current size, at least kGrowMargin cells), so
    // that a stream of colliders arriving just outside does not rebuild the grid every time.
    const int32_t mx = std::max(kGrowMargin, gw_ / 2), mz = std::max(kGrowMargin, gh_ / 2);
    // Example: the grid covers columns 0..19 and a collider reaches column 25. The margin is
    // max(8, 20 / 2) = 10, the left side stays at 0 and the right side goes to 35, making 36
    // columns.
    const int32_t px0 = (gw_ == 0 || x0 < gx0_) ? std::max(x0 - mx, -kCellLimit) : x0;
    const int32_t pz0 = (gw_ == 0 || z0 < gz0_) ? std::max(z0 - mz, -kCellLimit) : z0;
    const int32_t px1 = (gw_ == 0 || x1 >= gx0_ + gw_) ? std::min(x1 + mx, kCellLimit) : x1;
    const int32_t pz1 = (gw_ == 0 || z1 >= gz0_ + gh_) ? std::min(z1 + mz, kCellLimit) : z1;
    if (area(px0, pz0, px1, pz1) <= settings_.maxGridCells) {
        Rebuild(px0, pz0, px1 - px0 + 1, pz1 - pz0 + 1);
        return true;
    }
    if (area(x0, z0, x1, z1) <= settings_.maxGridCells) {
        Rebuild(x0, z0, x1 - x0 + 1, z1 - z0 + 1);
        return true;
    }
    return false;  // the caller keeps this collider in the overflow list
}

// Starts an empty grid and lists the colliders again. The new area must contain the old one, as
// GrowGrid ensures, because the stored cell ranges are reused without a check.
void PhysicsWorld::Rebuild(int32_t gx0, int32_t gz0, int32_t gw, int32_t gh) {
    gx0_ = gx0;
    gz0_ = gz0;
    gw_ = gw;
    gh_ = gh;
    cells_.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), {});
    cellSummary_.assign(cells_.size(), CellSummary{});
    // Starting from scratch also tightens the height spans, which otherwise only widen as
    // colliders move or leave.
    yMin_ = kInf;
    yMax_ = -kInf;
    std::vector<uint32_t> overflow;
    // The old list is set aside because overflow_ is filled again below, with new positions for
    // those that stay.
    overflow.swap(overflow_);
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Collider& c = slots_[i];
        if (!c.alive || c.placement != Placement::Grid) continue;
        InsertIntoCells(i, CellRange{c.cx0, c.cz0, c.cx1, c.cz1});
    }
    // Colliders that were kept out of the old grid for lying outside it may fit the new one.
    for (uint32_t i : overflow) {
        Collider& c = slots_[i];
        const CellRange r = RangeOf(c);
        const int64_t cellCount =
            (static_cast<int64_t>(r.x1) - r.x0 + 1) * (static_cast<int64_t>(r.z1) - r.z0 + 1);
        if (cellCount <= settings_.maxCellsPerCollider && GridContains(r)) {
            InsertIntoCells(i, r);
        } else {
            c.overflowSlot = static_cast<uint32_t>(overflow_.size());
            overflow_.push_back(i);
        }
    }
}

// Gives each query a fresh number. A collider whose stamp equals it has been seen already, so one
// listed in four cells is tested once. Queries are const yet write these stamps, so a world can
// serve only one query at a time.
uint32_t PhysicsWorld::NextStamp() const {
    if (++stamp_ == 0) {
        // When the counter wraps, old stamps could match new numbers, so all are cleared. 0 is
        // never handed out, since it is what a fresh slot starts with.
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    return stamp_;
}

// Summaries only grow here; Rebuild starts them afresh. A summary that is too wide costs time,
// while one too narrow would make rays miss colliders.
void PhysicsWorld::WidenCell(size_t cell, const Collider& c) {
    CellSummary& sum = cellSummary_[cell];
    sum.layers |= c.layerBit;
    sum.yMin = std::min(sum.yMin, c.min.y - kCellHeightSlack);
    sum.yMax = std::max(sum.yMax, c.max.y + kCellHeightSlack);
}

// The common filter of rays, overlaps and trigger steps. Colliders that are disabled or were not
// placed are turned away here, so the listing code need not care about those flags.
bool PhysicsWorld::Accepts(const Collider& c, uint32_t mask, bool includeTriggers) {
    return c.alive && c.enabled && c.placement != Placement::None && (c.layerBit & mask) != 0 &&
           (includeTriggers || !c.trigger);
}

// Bare contact counts: spheres of radius 1 and 2 with centres 3 apart give 9 <= 9 and touch.
bool PhysicsWorld::Touches(const Collider& a, const Collider& b) {
    if (a.shape == ColliderShape::Sphere && b.shape == ColliderShape::Sphere) {
        const Vector3 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return glm::dot(d, d) <= r * r;
    }
    if (a.shape == ColliderShape::Sphere)
        return SquaredDistanceToBox(a.center, b.min, b.max) <= a.radius * a.radius;
    if (b.shape == ColliderShape::Sphere)
        return SquaredDistanceToBox(b.center, a.min, a.max) <= b.radius * b.radius;
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

template <class F>
void PhysicsWorld::ForEachCandidate(const CellRange& r, uint32_t stamp, F&& f) const {
    for (uint32_t i : overflow_) {
        // Needed even though this list has no duplicates: StepTriggers stamps the trigger itself
        // beforehand, and that trigger may be in here.
        if (stamps_[i] == stamp) continue;
        stamps_[i] = stamp;
        f(i);
    }
    if (gw_ == 0) return;
    // The range is clipped to the grid. One that lies wholly outside gives x0 > x1 or z0 > z1, and
    // the loops do nothing.
    const int32_t x0 = std::max(r.x0, gx0_), x1 = std::min(r.x1, gx0_ + gw_ - 1);
    const int32_t z0 = std::max(r.z0, gz0_), z1 = std::min(r.z1, gz0_ + gh_ - 1);
    for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t x = x0; x <= x1; ++x) {
            for (uint32_t i : cells_[Offset(x, z)]) {
                if (stamps_[i] == stamp) continue;
                stamps_[i] = stamp;
                f(i);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Ray casts
// ---------------------------------------------------------------------------------------------------------

bool PhysicsWorld::PrepareRay(const Vector3& origin, const Vector3& dir, float maxDistance,
                              Vector3& unitDir) const {
    // An infinite maxDistance is accepted; NaN and negative values are not.
    if (!Finite(origin) || !Finite(dir) || std::isnan(maxDistance) || maxDistance < 0) return false;
    const float len = glm::length(dir);
    // Rejects a zero direction and one so long that its length overflows. Scaling to length 1
    // makes every hit distance a world distance: (0, 3, 4) becomes (0, 0.6, 0.8).
    if (!(len > 0) || !std::isfinite(len)) return false;
    unitDir = dir / len;
    return true;
}

template <class Test, class Bound>
void PhysicsWorld::WalkRay(const Vector3& o, const Vector3& d, float maxDistance, uint32_t mask, Test&& test,
                           Bound&& bound) const {
    // test is called at most once for each collider the ray may meet, and bound tells beyond which
    // distance hits no longer matter, so that the walk can stop early.
    const uint32_t stamp = NextStamp();
    // Overflow colliders are in no cell, so every ray tests them all. Doing it first also means a
    // hit among them can shorten the walk.
    for (uint32_t i : overflow_) {
        stamps_[i] = stamp;
        test(i);
    }
    // The span is still inverted (infinity to minus infinity) when no collider has been inserted
    // since it was reset.
    if (gw_ == 0 || yMin_ > yMax_) return;

    // Only the part of the ray over the grid and inside the height span of its colliders can hit anything.
    const float cs = settings_.cellSize;
    float t0 = 0, t1 = maxDistance;
    if (!ClipSlab(o.x, d.x, static_cast<float>(gx0_) * cs, static_cast<float>(gx0_ + gw_) * cs, t0, t1))
        return;
    if (!ClipSlab(o.z, d.z, static_cast<float>(gz0_) * cs, static_cast<float>(gz0_ + gh_) * cs, t0, t1))
        return;
    if (!ClipSlab(o.y, d.y, yMin_, yMax_, t0, t1)) return;

    // Amanatides-Woo walk over the x/z cells, in the order the ray passes them.
    const Vector3 start = o + d * t0;
    // A ray coming in over the far border starts exactly on it: with columns 0..9 of size 4, x =
    // 40 gives column 10, which the clamp brings back to 9. It also absorbs rounding in start.
    int32_t ix = std::clamp(CellCoord(start.x), gx0_, gx0_ + gw_ - 1);
    int32_t iz = std::clamp(CellCoord(start.z), gz0_, gz0_ + gh_ - 1);
    const int32_t stepX = d.x > 0 ? 1 : d.x < 0 ? -1 : 0;
    const int32_t stepZ = d.z > 0 ? 1 : d.z < 0 ? -1 : 0;
    // nextX and nextZ are distances from the ray's origin, not from start, to the next cell border
    // on that axis. With cells of 4, o.x = 1 and d.x = 1 in column 0, nextX is 3 and deltaX is 4,
    // so the following border is at 7. An axis the ray does not move along has its border at
    // infinity.
    float nextX = stepX > 0   ? (static_cast<float>(ix + 1) * cs - o.x) / d.x
                  : stepX < 0 ? (static_cast<float>(ix) * cs - o.x) / d.x
                              : kInf;
    float nextZ = stepZ > 0   ? (static_cast<float>(iz + 1) * cs - o.z) / d.z
                  : stepZ < 0 ? (static_cast<float>(iz) * cs - o.z) / d.z
                              : kInf;
    const float deltaX = stepX != 0 ? cs / std::fabs(d.x) : kInf;
    const float deltaZ = stepZ != 0 ? cs / std::fabs(d.z) : kInf;
    // Heights are compared with a little slack: the span is of the colliders' boxes, the ray's height at
    // a cell's edges comes from rounded distances.
    float enterT = t0;

    while (true) {
        const size_t cell = Offset(ix, iz);
        const CellSummary& sum = cellSummary_[cell];
        // The ray's height over this cell, from where it enters to where it leaves.
        auto passes = [&] {
            // Height changes linearly along the ray, so the two ends give its full range over the
            // cell. A ray that comes in at height 6 and leaves at 5 skips a cell whose yMax is 4.
            const float exitT = std::min({nextX, nextZ, t1});
            const float y0 = o.y + d.y * enterT, y1 = o.y + d.y * exitT;
            return std::max(y0, y1) < sum.yMin || std::min(y0, y1) > sum.yMax;
        };
        // Colliders in a skipped cell are not stamped, so a later cell that lists them can still
        // have them tested.
        if ((sum.layers & mask) && !passes())
            for (uint32_t i : cells_[cell]) {
                if (stamps_[i] == stamp) continue;
                stamps_[i] = stamp;
                test(i);
            }
        // A collider first entered beyond this cell is listed in a later cell, so a hit no farther than
        // the cell's exit cannot be beaten by anything further on.
        const float exit = std::min(nextX, nextZ);
        // A vertical ray has both borders at infinity, so it ends here after its single cell.
        if (exit >= t1 || bound() <= exit) return;
        enterT = exit;
        // At an exact corner both distances are equal: z steps first, and x follows on the next
        // turn with the same exit distance.
        if (nextX < nextZ) {
            ix += stepX;
            nextX += deltaX;
            if (ix < gx0_ || ix >= gx0_ + gw_) return;
        } else {
            iz += stepZ;
            nextZ += deltaZ;
            if (iz < gz0_ || iz >= gz0_ + gh_) return;
        }
    }
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 dir, float maxDistance, uint32_t mask, RaycastHit& hit,
                           bool hitTriggers) const {
    Vector3 d;
    if (!PrepareRay(origin, dir, maxDistance, d)) return false;
    float best = kInf;
    uint32_t bestIndex = 0;
    int bestAxis = -1;  // -1: none; 3: sphere
    // Equal distances go to the lower slot, so the winner does not depend on the order in which
    // cells list their colliders.
    auto test = [&](uint32_t i) {
        const Collider& c = slots_[i];
        if (!Accepts(c, mask, hitTriggers)) return;
        int axis = 3;
        const float t = c.shape == ColliderShape::Box ? RayBox(origin, d, c.min, c.max, maxDistance, axis)
                                                      : RaySphere(origin, d, c.center, c.radius, maxDistance);
        if (t < 0) return;
        if (t < best || (t == best && i < bestIndex)) {
            best = t;
            bestIndex = i;
            bestAxis = axis;
        }
    };
    WalkRay(origin, d, maxDistance, mask, test, [&] { return best; });
    // On a miss hit is left as the caller passed it; it is filled in only below this point.
    if (bestAxis < 0) return false;

    const Collider& c = slots_[bestIndex];
    hit.collider = ColliderId{bestIndex, c.generation};
    hit.distance = best;
    hit.point = origin + d * best;
    hit.userData = c.userData;
    if (bestAxis == 3) {
        const Vector3 n = hit.point - c.center;
        const float len = glm::length(n);
        // A sphere of radius 0 can put the hit point on its centre. There is no outward direction
        // then, so the normal faces back along the ray.
        hit.normal = len > 0 ? n / len : -d;
    } else {
        hit.normal = Vector3(0);
        // The face that was entered looks against the ray: moving towards +x gives a normal of -1
        // on x.
        hit.normal[bestAxis] = Component(d, bestAxis) > 0 ? -1.0f : 1.0f;
    }
    return true;
}

int PhysicsWorld::RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, uint32_t mask,
                             std::vector<RaycastHit>& hits, int maxHits, bool hitTriggers) const {
    // Cleared before the ray is checked, so a rejected ray also leaves an empty list and no hits
    // from an earlier call.
    hits.clear();
    Vector3 d;
    if (!PrepareRay(origin, dir, maxDistance, d)) return 0;
    // A maxHits of zero or less means no limit.
    const size_t limit = maxHits > 0 ? static_cast<size_t>(maxHits) : std::numeric_limits<size_t>::max();
    auto before = [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.collider.index < b.collider.index);
    };
    auto test = [&](uint32_t i) {
        const Collider& c = slots_[i];
        if (!Accepts(c, mask, hitTriggers)) return;
        int axis = 3;
        const float t = c.shape == ColliderShape::Box ? RayBox(origin, d, c.min, c.max, maxDistance, axis)
                                                      : RaySphere(origin, d, c.center, c.radius, maxDistance);
        if (t < 0) return;
        RaycastHit h;
        h.collider = ColliderId{i, c.generation};
        h.distance = t;
        h.point = origin + d * t;
        h.userData = c.userData;
        if (axis == 3) {
            const Vector3 n = h.point - c.center;
            const float len = glm::length(n);
            h.normal = len > 0 ? n / len : -d;
        } else {
            h.normal[axis] = Component(d, axis) > 0 ? -1.0f : 1.0f;
        }
        // Keep the nearest `limit` hits sorted by distance.
        if (hits.size() == limit) {
            if (!before(h, hits.back())) return;
            hits.back() = h;
        } else {
            hits.push_back(h);
        }
        for (size_t k = hits.size() - 1; k > 0 && before(hits[k], hits[k - 1]); --k)
            std::swap(hits[k], hits[k - 1]);
    };
    // Until the list is full any further hit still counts, so the bound stays infinite. After that
    // the farthest hit kept decides when the walk can stop.
    WalkRay(origin, d, maxDistance, mask, test,
            [&] { return hits.size() == limit ? hits.back().distance : kInf; });
    return static_cast<int>(hits.size());
}

// ---------------------------------------------------------------------------------------------------------
// Overlaps
// ---------------------------------------------------------------------------------------------------------

int PhysicsWorld::Overlap(const Collider& probe, uint32_t mask, std::vector<ColliderId>& out,
                          bool includeTriggers) const {
    out.clear();
    // A probe with NaN or infinite bounds finds nothing, and out has already been emptied.
    if (!Finite(probe.min) || !Finite(probe.max)) return 0;
    const uint32_t stamp = NextStamp();
    ForEachCandidate(RangeOf(probe), stamp, [&](uint32_t i) {
        const Collider& c = slots_[i];
        if (Accepts(c, mask, includeTriggers) && Touches(probe, c))
            out.push_back(ColliderId{i, c.generation});
    });
    // Cell lists change order as colliders move; slot order keeps results independent of that history.
    std::sort(out.begin(), out.end(), [](ColliderId a, ColliderId b) { return a.index < b.index; });
    return static_cast<int>(out.size());
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t mask, std::vector<ColliderId>& out,
                                bool includeTriggers) const {
    Collider probe;
    if (std::isnan(radius)) {
        out.clear();
        return 0;
    }
    // A negative radius counts by its size, as it does for sphere colliders. An infinite one makes
    // the bounds infinite, so Overlap returns 0.
    const float r = std::fabs(radius);
    probe.shape = ColliderShape::Sphere;
    probe.center = center;
    probe.radius = r;
    probe.min = center - Vector3(r);
    probe.max = center + Vector3(r);
    return Overlap(probe, mask, out, includeTriggers);
}

int PhysicsWorld::OverlapBox(const Bounds& box, uint32_t mask, std::vector<ColliderId>& out,
                             bool includeTriggers) const {
    Collider probe;
    // Only the shape and corners are set, as a box probe is tested by nothing else.
    const Vector3 e = glm::abs(box.extents);
    probe.shape = ColliderShape::Box;
    probe.min = box.center - e;
    probe.max = box.center + e;
    return Overlap(probe, mask, out, includeTriggers);
}

// ---------------------------------------------------------------------------------------------------------
// Trigger contacts
// ---------------------------------------------------------------------------------------------------------

void PhysicsWorld::StepTriggers() {
    // A nested call would clear entered_ and exited_ while the loops at the end of the outer call
    // are still reading them.
    if (steppingTriggers_) {
        Log::Error(
            "PhysicsWorld::StepTriggers called from a trigger listener; call it once per frame instead");
        return;
    }
    newContacts_.clear();
    // Collects all current contacts from the triggers' side, so two plain colliders never form
    // one. Layers play no part, since both sides are accepted with the full mask.
    for (uint32_t t = 0; t < slots_.size(); ++t) {
        const Collider& trigger = slots_[t];
        if (!trigger.trigger || !Accepts(trigger, LayerMask::Everything, true)) continue;
        const uint32_t stamp = NextStamp();
        stamps_[t] = stamp;  // not itself
        ForEachCandidate(RangeOf(trigger), stamp, [&](uint32_t o) {
            const Collider& other = slots_[o];
            if (!Accepts(other, LayerMask::Everything, true)) return;
            // Two triggers: the pair is taken from the older slot's side only.
            if (other.trigger && o < t) return;
            if (!Touches(trigger, other)) return;
            const ColliderId tid{t, trigger.generation}, oid{o, other.generation};
            // The lower slot goes first whichever side found the pair, so the same contact
            // compares equal from step to step. Trigger 5 touching plain collider 2 is stored as
            // (2, 5, false).
            newContacts_.push_back(t < o ? Contact{tid, oid, true} : Contact{oid, tid, other.trigger});
        });
    }
    // Generations take part in the order so that a slot reused between two steps counts as a
    // different contact: the old pair exits and the new one enters.
    auto order = [](const Contact& a, const Contact& b) {
        if (a.first.index != b.first.index) return a.first.index < b.first.index;
        if (a.second.index != b.second.index) return a.second.index < b.second.index;
        if (a.first.generation != b.first.generation) return a.first.generation < b.first.generation;
        return a.second.generation < b.second.generation;
    };
    std::sort(newContacts_.begin(), newContacts_.end(), order);

    // Both lists are sorted: one merge finds the contacts that ended and those that began.
    entered_.clear();
    exited_.clear();
    size_t i = 0, j = 0;
    // With A and B before and B and C now, A goes to exited_, C to entered_, and B, present in
    // both lists, raises no event.
    while (i < contacts_.size() || j < newContacts_.size()) {
        if (j == newContacts_.size() || (i < contacts_.size() && order(contacts_[i], newContacts_[j]))) {
            exited_.push_back(contacts_[i++]);
        } else if (i == contacts_.size() || order(newContacts_[j], contacts_[i])) {
            entered_.push_back(newContacts_[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    contacts_.swap(newContacts_);

    // Listeners run after the world's bookkeeping is done, so they may change colliders freely.
    steppingTriggers_ = true;
    // Exits are raised before enters, with the trigger as first argument; for two triggers that is
    // the lower slot. An ended contact may name a collider removed since the last step, so
    // listeners can receive a handle that is no longer alive.
    for (const Contact& c : exited_) {
        if (c.firstIsTrigger) {
            OnTriggerExit.Invoke(c.first, c.second);
        } else {
            OnTriggerExit.Invoke(c.second, c.first);
        }
    }
    for (const Contact& c : entered_) {
        if (c.firstIsTrigger) {
            OnTriggerEnter.Invoke(c.first, c.second);
        } else {
            OnTriggerEnter.Invoke(c.second, c.first);
        }
    }
    steppingTriggers_ = false;
}

}  // namespace lf
