#include "battle/Avatar.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleClock.h"
#include "battle/BattlePrefabs.h"
#include "battle/Building.h"
#include "battle/Layers.h"
#include "battle/LevelManager.h"
#include "battle/MaterialsManager.h"
#include "battle/WeaponFlights.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/MultiplyArmyConfig.h"

namespace lf {

// ---- lanes ---------------------------------------------------------------------------------------------

namespace {
constexpr float kReach = Avatar::kDuelRadius + Avatar::kColliderRadius;
// Distances along a lane and across it come from different sums of the same coordinates: the window
// of buckets a check looks at is this much wider than the reach, so rounding never leaves one out.
constexpr float kWindowSlack = 0.01f;
constexpr float kDegrees = 57.29577951308232f;

size_t TeamIndex(BuildingTeam t) {
    const auto i = static_cast<size_t>(t);
    return i < 5 ? i : 0;
}

// The pieces as the renderer takes them, in Avatar::Piece order.
const std::vector<FigurePiece>& FigurePieces() {
    static const std::vector<FigurePiece> pieces = [] {
        std::vector<FigurePiece> out;
        for (int i = 0; i < Avatar::kPieceCount; ++i) {
            const AvatarPiece& p = Avatar::PieceOf(static_cast<Avatar::Piece>(i));
            FigurePiece f;
            f.mesh = p.mesh;
            f.origin = p.origin;
            f.bounds = p.bounds;
            f.flaps = i == Avatar::kWing;
            f.usesMaterial = i != Avatar::kShadow;
            f.castShadows = i != Avatar::kShadow;
            out.push_back(std::move(f));
        }
        return out;
    }();
    return pieces;
}
}  // namespace

const AvatarPiece& Avatar::PieceOf(Piece p) {
    static const AvatarPiece pieces[kPieceCount] = {
        {"unit_body", {0, 0, 0}, {{0, 0.2f, 0}, {0.15f, 0.2f, 0.12f}}},
        {"unit_head", {0, 0, 0}, {kHeadOffset + Vector3(0, 0.1f, 0), {0.12f, 0.1f, 0.12f}}},
        {"unit_sword", kSwordOffset, {{0, 0.15f, 0}, {0.03f, 0.15f, 0.03f}}},
        {"unit_shield", kShieldOffset, {{0, 0.1f, 0}, {0.03f, 0.12f, 0.12f}}},
        {"unit_wings", kBackpackOffset, {{0, 0.1f, -0.05f}, {0.35f, 0.15f, 0.03f}}},
        {"shadow", {0, 0, 0}, {{0, 0.005f, 0}, {0.25f, 0.005f, 0.25f}}},
    };
    return pieces[p < kPieceCount ? p : 0];
}

size_t AvatarLanes::KeyHash::operator()(const Key& k) const {
    const uint64_t a = (uint64_t(k.from.slot) << 32) ^ k.from.generation;
    const uint64_t b = (uint64_t(k.to.slot) << 32) ^ k.to.generation;
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ (b + (b << 6) + (b >> 2)));
}

AvatarLanes& AvatarLanes::Get() {
    return Engine::Get().Service<AvatarLanes>();
}

AvatarLanes::AvatarLanes() : engine_(&Engine::Get()) {
    current_ = this;
    engine_->AddUpdateBatch(this);
    // Units that are done fall due in the same phase as the pool's other objects.
    hookId_ = engine_->AddPhaseHook(EnginePhase::Tweens, [this] { StepDespawns(); });
    // The units of a scene that was left go with it.
    leaveListener_ = engine_->OnSceneLeft.Add([this] { Clear(); });
    // Lanes between buildings of a scene that was left are dropped with it.
    sceneListener_ = engine_->OnSceneLoaded.Add([this](const std::string&) {
        for (auto it = lanes_.begin(); it != lanes_.end();) {
            Lane& l = *it->second;
            if (l.units.empty() && !l.fromRef && !l.toRef && (!l.opposite || l.opposite->units.empty())) {
                if (l.opposite) l.opposite->opposite = nullptr;
                laneAt_[l.index] = nullptr;
                freeLanes_.push_back(l.index);
                it = lanes_.erase(it);
            } else {
                ++it;
            }
        }
    });
}

AvatarLanes::~AvatarLanes() {
    if (TweenFacility::Current())
        for (Avatar* a : units_) a->KillTweens();
    engine_->RemoveUpdateBatch(this);
    if (current_ == this) current_ = nullptr;
}

bool AvatarLanes::Shown(const Avatar& a) {
    return a._shown;
}

std::vector<Avatar*> AvatarLanes::Shown() const {
    std::vector<Avatar*> out;
    for (Avatar* a : units_)
        if (a->_shown) out.push_back(a);
    return out;
}

Avatar* AvatarLanes::Make() {
    const size_t i = units_.size();
    if (i % kChunk == 0) chunks_.push_back(std::make_unique<Avatar[]>(kChunk));
    Avatar* a = &chunks_[i / kChunk][i % kChunk];
    const auto slot = static_cast<uint32_t>(i);
    a->_lanes = this;
    a->_slot = slot;
    units_.push_back(a);
    // The slot's update order is taken now, where an Update of a new scene object would be listed.
    order_.push_back(engine_->TakeUpdateOrder());
    walk_.emplace_back();
    facing_.emplace_back();
    if ((slot >> 6) >= runnable_.size()) runnable_.push_back(0);
    return a;
}

void AvatarLanes::Show(uint32_t slot, bool shown) {
    Avatar* a = units_[slot];
    if (a->_shown == shown) return;
    a->_shown = shown;
    SetFlag(slot, kEnabled, shown);
    // A unit starts at the beginning of the first frame it is shown in, as a scene object would.
    if (shown && !(walk_[slot].flags & kStarted)) unstarted_.push_back(slot);
    if (GameObject* c = a->_collider.Get()) c->SetActive(shown);
    if (!shown) {
        a->LeaveLane();
        a->KillTweens();
    }
}

Avatar* AvatarLanes::Spawn(const Vector3& pos) {
    AvatarLanes& lanes = Get();
    Avatar* a = nullptr;
    if (!lanes.idle_.empty()) {
        a = lanes.units_[lanes.idle_.back()];
        lanes.idle_.pop_back();
    } else {
        a = lanes.Make();
    }
    a->_idle = false;
    ++a->_generation;
    a->SetPosition(pos);
    lanes.facing_[a->_slot].yaw = 0;
    lanes.Show(a->_slot, true);
    return a;
}

void AvatarLanes::Despawn(Avatar* unit, float delay) {
    if (!unit || unit->_idle || !unit->_lanes) return;
    AvatarLanes& lanes = *unit->_lanes;
    if (delay > 0) {
        lanes.pending_.Push({unit->_slot, unit->_generation}, Time::time() + delay);
        return;
    }
    lanes.DespawnNow(unit);
}

void AvatarLanes::DespawnNow(Avatar* a) {
    a->_idle = true;
    Show(a->_slot, false);
    idle_.push_back(a->_slot);
}

void AvatarLanes::Prewarm(int count) {
    AvatarLanes& lanes = Get();
    const int missing = count - static_cast<int>(lanes.idle_.size());
    if (missing <= 0) return;
    // Spawns take the idle list from its back: the new units go under the ones already idle, the first
    // made on top, so they come out in the order they were made, as if made on demand.
    std::vector<uint32_t> made;
    made.reserve(static_cast<size_t>(missing));
    for (int i = 0; i < missing; ++i) {
        Avatar* a = lanes.Make();
        a->_idle = true;
        made.push_back(a->_slot);
    }
    lanes.idle_.insert(lanes.idle_.begin(), made.rbegin(), made.rend());
}

void AvatarLanes::StepDespawns() {
    if (pending_.empty()) return;
    // Everything due is taken off the queue first; the due ones go in the order they were asked for.
    pending_.TakeDue(Time::time() + 1e-9, due_);
    for (const Pending& p : due_) {
        Avatar* a = p.slot < units_.size() ? units_[p.slot] : nullptr;
        // Only the use the despawn was asked for: a re-spawned unit keeps its new life.
        if (a && a->_generation == p.generation && !a->_idle) DespawnNow(a);
    }
    due_.clear();
}

void AvatarLanes::Clear() {
    for (Avatar* a : units_) a->KillTweens();
    for (auto& [key, lane] : lanes_) {
        lane->units.clear();
        std::fill(lane->buckets.begin(), lane->buckets.end(), kNone);
        lane->teamCount.fill(0);
    }
    units_.clear();
    chunks_.clear();
    walk_.clear();
    facing_.clear();
    order_.clear();
    runnable_.clear();
    unstarted_.clear();
    idle_.clear();
    pending_.Clear();
    due_.clear();
    cursor_ = 0;
    live_ = 0;
}

void AvatarLanes::ListFigures(std::vector<Figure>& out) const {
    const std::vector<FigurePiece>& pieces = FigurePieces();
    for (const Avatar* a : units_) {
        if (!a->_shown) continue;
        Figure f;
        f.position = a->position();
        f.yaw = facing_[a->_slot].yaw;
        f.material = a->_material.get();
        f.pieces = &pieces;
        uint32_t mask = (1u << Avatar::kBody) | (1u << Avatar::kHead);
        if (a->HasSword) mask |= 1u << Avatar::kSword;
        if (a->HasShield) mask |= 1u << Avatar::kShield;
        if (a->_wing) mask |= 1u << Avatar::kWing;
        if (a->_menuShadow) mask |= 1u << Avatar::kShadow;
        f.pieceMask = mask;
        f.animation = a->_animation;
        f.animationSpeed = a->_animationSpeed;
        f.seed = a->_slot * 2654435761u;
        out.push_back(f);
    }
}

AvatarLanes::Lane& AvatarLanes::At(Building* from, Building* to) {
    auto& slot = lanes_[Key{from->Id(), to->Id()}];
    if (slot) return *slot;
    // Both directions at once: each holds the other.
    auto make = [this](Building* a, Building* b) {
        auto lane = std::make_unique<Lane>();
        lane->from = a;
        lane->to = b;
        lane->fromRef = a;
        lane->toRef = b;
        const Vector3 pa = a->position(), pb = b->position();
        const float dx = pb.x - pa.x, dz = pb.z - pa.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        lane->originX = pa.x;
        lane->originZ = pa.z;
        if (length > 1e-6f) lane->axisX = dx / length, lane->axisZ = dz / length;
        // Units start scattered up to a unit and a half around the sender and stop before the target.
        lane->start = -2.0f;
        const auto count =
            std::min<size_t>(static_cast<size_t>(std::ceil((length + 4.0f) / kBucketWidth)) + 1, kNoBucket);
        lane->buckets.assign(count * kListsPerBucket, kNone);
        lane->lastBucket = static_cast<float>(count - 1);
        if (freeLanes_.empty()) {
            lane->index = static_cast<uint32_t>(laneAt_.size());
            laneAt_.push_back(lane.get());
        } else {
            lane->index = freeLanes_.back();
            freeLanes_.pop_back();
            laneAt_[lane->index] = lane.get();
        }
        return lane;
    };
    slot = make(from, to);
    Lane* lane = slot.get();
    auto& back = lanes_[Key{to->Id(), from->Id()}];
    if (!back) back = make(to, from);
    lane->opposite = back.get();
    back->opposite = lane;
    return *lane;
}

const AvatarLanes::Lane* AvatarLanes::Find(const Building* from, const Building* to) const {
    if (!from || !to) return nullptr;
    auto it = lanes_.find(Key{from->Id(), to->Id()});
    return it == lanes_.end() ? nullptr : it->second.get();
}

void AvatarLanes::Enter(uint32_t slot, Building* from, Building* to) {
    Leave(slot);
    Lane& lane = At(from, to);
    Walker& w = walk_[slot];
    const BuildingTeam team = units_[slot]->team_;
    w.lane = lane.index;
    w.entry = static_cast<uint32_t>(lane.units.size());
    lane.units.push_back(slot);
    ++lane.teamCount[TeamIndex(team)];
    w.team = static_cast<uint8_t>(TeamIndex(team));
    w.y = w.height;
    const uint16_t b = lane.BucketAt(lane.Along(w.x, w.z));
    w.bucket = b;
    Link(lane, slot, b);
    ++live_;
}

void AvatarLanes::Link(Lane& lane, uint32_t slot, uint16_t b) {
    uint32_t& list = lane.Head(b, slot);
    const uint32_t head = list;
    Walker& w = walk_[slot];
    w.next = head;
    w.prev = kNone;
    if (head != kNone) walk_[head].prev = slot;
    list = slot;
}

void AvatarLanes::Unlink(Lane& lane, uint32_t slot, uint16_t b) {
    Walker& w = walk_[slot];
    const uint32_t next = w.next, prev = w.prev;
    if (prev != kNone)
        walk_[prev].next = next;
    else
        lane.Head(b, slot) = next;
    if (next != kNone) walk_[next].prev = prev;
    w.next = w.prev = kNone;
}

void AvatarLanes::MoveBucket(uint32_t slot, Walker& w, uint16_t b) {
    Lane& lane = *laneAt_[w.lane];
    Unlink(lane, slot, w.bucket);
    w.bucket = b;
    Link(lane, slot, b);
}

void AvatarLanes::Record(uint32_t slot, const Vector3& pos) {
    Walker& w = walk_[slot];
    w.x = pos.x, w.height = pos.y, w.z = pos.z;
    Lane* lane = LaneOf(w);
    if (!lane) return;
    w.y = pos.y;
    const uint16_t b = lane->BucketAt(lane->Along(pos.x, pos.z));
    if (b != w.bucket) MoveBucket(slot, w, b);
}

void AvatarLanes::Leave(uint32_t slot) {
    Walker& w = walk_[slot];
    Lane* lane = LaneOf(w);
    if (!lane) return;
    // Swap-remove keeps leaving O(1); the entry order of the rest decides which of two opponents in
    // reach is met first.
    const uint32_t i = w.entry;
    const uint32_t last = lane->units.back();
    lane->units[i] = last;
    walk_[last].entry = i;
    lane->units.pop_back();
    --lane->teamCount[w.team];
    Unlink(*lane, slot, w.bucket);
    w.lane = kNone;
    w.bucket = kNoBucket;
    w.entry = kNone;
    --live_;
}

void AvatarLanes::Refresh(Lane& lane) {
    lane.epoch = epoch_;
    const Building* to = lane.toRef.Get();
    lane.toAlive = to != nullptr;
    lane.fromAlive = lane.fromRef.IsAlive();
    if (!to) return;
    if (!lane.toTransform) lane.toTransform = &to->transform();
    const Transform* t = lane.toTransform;
    lane.goal = t->parent() ? t->position() : t->localPosition();
}

Avatar* AvatarLanes::FindOpponent(const Lane* lane, BuildingTeam team, const Vector3& p) const {
    if (!lane || lane->units.empty()) return nullptr;
    // A lane of this unit's team alone holds nobody to fight.
    if (lane->teamCount[TeamIndex(team)] == lane->units.size()) return nullptr;
    const float reach2 = kReach * kReach;
    const float s = lane->Along(p.x, p.z);
    const uint32_t lo = lane->BucketAt(s - kReach - kWindowSlack);
    const uint32_t hi = lane->BucketAt(s + kReach + kWindowSlack);
    uint32_t best = kNone, bestSlot = kNone;
    const Walker* walk = walk_.data();
    const auto ownTeam = static_cast<uint8_t>(TeamIndex(team));
    auto visit = [&](uint32_t other) {
        // Only one that entered before the best so far can beat it: in a crowd most are passed over on
        // their entry number alone.
        const Walker& o = walk[other];
        const uint32_t entry = o.entry;
        if (entry >= best || o.team == ownTeam) return;
        const float dx = o.x - p.x, dy = o.y - p.y, dz = o.z - p.z;
        if (dx * dx + dy * dy + dz * dz > reach2) return;
        best = entry, bestSlot = other;
    };
    // The window is narrower than a bucket, so it spans one bucket or two. The one met first is the
    // one that entered first, whatever order the units are visited in: the buckets' lists are walked
    // side by side, so their memory reads overlap.
    static_assert(2 * (kReach + kWindowSlack) < kBucketWidth);
    std::array<uint32_t, 2 * kListsPerBucket> cursors;
    size_t n = 0;
    for (uint32_t b = lo; b <= hi; ++b)
        for (uint32_t j = 0; j < kListsPerBucket; ++j)
            if (const uint32_t head = lane->buckets[b * kListsPerBucket + j]; head != kNone)
                cursors[n++] = head;
    while (n > 0)
        for (size_t i = 0; i < n;) {
            const uint32_t other = cursors[i];
            visit(other);
            const uint32_t next = walk[other].next;
            if (next != kNone)
                cursors[i++] = next;
            else
                cursors[i] = cursors[--n];
        }
    return bestSlot == kNone ? nullptr : units_[bestSlot];
}

Avatar* AvatarLanes::OpponentInReach(const Avatar& unit) const {
    const Building* from = unit.fromBuilding.Get();
    const Building* to = unit.targetBuilding.Get();
    if (!from || !to) return nullptr;
    return FindOpponent(Find(to, from), unit.team_, unit.position());
}

uint64_t AvatarLanes::BeginUpdate() {
    // Units shown since the last frame began start now; those hidden meanwhile wait for their next show.
    for (uint32_t slot : unstarted_)
        if (slot < units_.size() && units_[slot]->_shown) SetFlag(slot, kStarted, true);
    unstarted_.clear();
    cursor_ = 0;
    ++epoch_;
    return order_.empty() ? kNoOrder : order_.front();
}

uint64_t AvatarLanes::UpdateUntil(uint64_t limit) {
    // Units made during this frame have not started: the members of this call are those listed now.
    const size_t end = limit == kNoOrder
                           ? order_.size()
                           : static_cast<size_t>(std::lower_bound(order_.begin() + static_cast<long>(cursor_),
                                                                  order_.end(), limit) -
                                                 order_.begin());
    const float dt = Time::deltaTime();
    // Over the set bits of the slots that take a step, each word read afresh at every visit (a step
    // may stop a unit further on, or wake one).
    while (cursor_ < end) {
        const uint64_t word = runnable_[cursor_ >> 6] & (~uint64_t(0) << (cursor_ & 63));
        if (!word) {
            cursor_ = std::min((cursor_ | 63) + 1, end);
            continue;
        }
        const size_t k = (cursor_ & ~size_t(63)) + static_cast<size_t>(__builtin_ctzll(word));
        if (k >= end) {
            cursor_ = end;
            break;
        }
        cursor_ = k + 1;
        Walk(static_cast<uint32_t>(k), dt);
    }
    return cursor_ < order_.size() ? order_[cursor_] : kNoOrder;
}

void AvatarLanes::Walk(uint32_t k, float dt) {
    Walker& w = walk_[k];
    if ((w.flags & (kRuns | kLanding)) != kRuns) return;
    Lane* lane = LaneOf(w);
    if (lane && !(w.flags & kFlying)) {
        if (lane->epoch != epoch_) Refresh(*lane);
        if (lane->toAlive) {
            // The unit's own step for a walking unit, on the batch's arrays: the same arithmetic in
            // the same order, so it lands on exactly the same floats.
            const float speed = BattleClock::GameSpeed();
            Vector3 pos(w.x, w.height, w.z);
            const Vector3& goal = lane->goal;
            const float dx = goal.x - pos.x, dz = goal.z - pos.z;
            float d = std::sqrt(dx * dx + dz * dz);
            const float step = Avatar::kSpeed * speed * dt;
            if (d <= step) {
                pos.x = goal.x, pos.z = goal.z;
                d = 0;
            } else if (d > 0) {
                const float f = step / d;
                pos.x += dx * f, pos.z += dz * f;
                d -= step;
            }
            w.x = pos.x, w.y = pos.y, w.z = pos.z;
            const uint16_t b = lane->BucketAt(lane->Along(pos.x, pos.z));
            if (b != w.bucket) MoveBucket(k, w, b);
            if (w.flags & kCollider) units_[k]->SyncCollider();
            const Building* target = lane->to;
            if (target->team != w.Team() && target->Immortal) {
                if (d < Avatar::kImmortalKillDistance) {
                    units_[k]->Kill();
                    ++epoch_;
                    return;
                }
            } else if (d <= Avatar::kArriveWalking) {
                units_[k]->Arrive();
                ++epoch_;
                return;
            }
            w.timer += dt * speed;
            if (w.timer >= Avatar::kDuelInterval) {
                w.timer = 0;
                if (!lane->fromAlive) return;
                if (Avatar* other = FindOpponent(lane->opposite, w.Team(), pos)) {
                    units_[k]->Duel(other);
                    ++epoch_;
                }
            }
            return;
        }
    }
    units_[k]->Step();
    ++epoch_;
}

// ---- unit ----------------------------------------------------------------------------------------------

float Avatar::UnitValue() {
    return 1.0f / static_cast<float>(RemoteConfigLoader::Get<MultiplyArmyConfig>().SafeMultiplier());
}

float Avatar::collisionCheckTimer() const {
    return _lanes ? _lanes->walk_[_slot].timer : 0.0f;
}

Vector3 Avatar::position() const {
    if (!_lanes) return Vector3(0);
    const AvatarLanes::Walker& w = _lanes->walk_[_slot];
    return {w.x, w.height, w.z};
}

void Avatar::SetPosition(const Vector3& p) {
    if (!_lanes) return;
    AvatarLanes::Walker& w = _lanes->walk_[_slot];
    w.x = p.x, w.height = p.y, w.z = p.z;
    // The walker's flag says whether a collider follows, without reading the unit's cold fields.
    if (w.flags & AvatarLanes::kCollider) SyncCollider();
}

void Avatar::SetHeight(float y) {
    if (!_lanes) return;
    AvatarLanes::Walker& w = _lanes->walk_[_slot];
    w.height = y;
    if (w.flags & AvatarLanes::kCollider) SyncCollider();
}

float Avatar::yaw() const {
    return _lanes ? _lanes->facing_[_slot].yaw : 0.0f;
}

Quaternion Avatar::rotation() const {
    return glm::angleAxis(yaw() / kDegrees, Vector3(0, 1, 0));
}

Vector3 Avatar::forward() const {
    const float r = yaw() / kDegrees;
    return {std::sin(r), 0, std::cos(r)};
}

void Avatar::SyncCollider() {
    if (GameObject* g = _collider.Get()) g->transform().SetPosition(position());
}

void Avatar::SetCollectsCoins(bool on) {
    if (on == _collects) return;
    _collects = on;
    GameObject* g = _collider.Get();
    if (!on) {
        if (g)
            if (auto* c = g->GetComponent<SphereCollider>()) c->SetEnabled(false);
        return;
    }
    if (!g) {
        // Made the first time: only a player's units in levels with coins ever need one. Hidden with
        // the unit, so it joins the physics world only while the unit is shown.
        g = GameObject::Create("UnitCollider");
        g->SetLayer(kLayerUnit);
        g->transform().SetPosition(position());
        if (!_shown) g->SetActive(false);
        auto* who = g->AddComponent<AvatarCollider>();
        who->unit = this;
        auto* c = g->AddComponent<SphereCollider>();
        c->radius = kColliderRadius;
        c->center = {0, BattlePrefabs::kUnitHeight * 0.5f, 0};
        _collider = g;
        if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kCollider, true);
    } else if (auto* c = g->GetComponent<SphereCollider>()) {
        c->SetEnabled(true);
    }
}

void Avatar::SetAlive(bool v) {
    alive = v;
    if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kAlive, v);
}

void Avatar::SetLanding(bool v) {
    landing = v;
    if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kLanding, v);
}

void Avatar::SetFlying(bool v) {
    flying = v;
    if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kFlying, v);
}

void Avatar::KillTweens() {
    _verticalTween.Kill();
    _turnTween.Kill();
    _danceSeq.Kill();
}

void Avatar::EnterLane() {
    Building* from = fromBuilding.Get();
    Building* to = targetBuilding.Get();
    if (from && to && alive && _shown && _lanes)
        _lanes->Enter(_slot, from, to);
    else
        LeaveLane();
}

void Avatar::LeaveLane() {
    if (_lanes) _lanes->Leave(_slot);
}

void Avatar::Init(BuildingTeam newTeam, BuildingType newType, Building* from, Building* to,
                  const AvatarCustomizaion& customizaion) {
    team_ = newTeam;
    type_ = newType;
    SetFlying(false);
    SetLanding(false);
    KillTweens();
    // A wing left from an earlier life (despawned mid-flight) goes before the new one starts.
    _wing = false;
    fromBuilding = from;
    HasSword = newType == BuildingType::ATTACK || newType == BuildingType::ATTACK_AND_DEFENSE ||
               newType == BuildingType::GOLDEN;
    HasShield = newType == BuildingType::DEFENSE || newType == BuildingType::ATTACK_AND_DEFENSE ||
                newType == BuildingType::GOLDEN;
    SetVisual(team_, customizaion);
    bounces = 0;
    // Duels go through the lanes, not physics: the collider is only needed to pick up coins, so only a
    // player's unit carries it, and only while the level has coins left to collect.
    SetCollectsCoins(team_ == BuildingTeam::BLUE && LevelManager::UnitsCollectCoins());
    if (_lanes) _lanes->Timer(_slot) = 0;
    SetAlive(true);
    _animation = FigureAnimation::Run;
    _runCycleOffset = Random::Value();
    _menuShadow = false;
    MoveToBuilding(to);
    if (from && from->IsFlying()) Fly();
}

void Avatar::SetVisual(BuildingTeam visualTeam, const AvatarCustomizaion&) {
    // Until the customization catalogue exists the pieces are the unit's own; all of them are tinted
    // with the team's light material, shared (no per-unit material copies).
    _visualTeam = visualTeam;
    if (const MaterialsManager* mm = MaterialsManager::Instance())
        _material = mm->GetBuildingFit(visualTeam).lightMat;
}

void Avatar::TurnTo(float yaw, float duration, float delay) {
    _turnTween.Kill();
    if (!_lanes) return;
    AvatarLanes::Facing& f = _lanes->facing_[_slot];
    f.turnFrom = f.yaw;
    // The short way round, as a turn to a rotation goes.
    float to = std::fmod(yaw - f.yaw, 360.0f);
    if (to > 180) to -= 360;
    if (to < -180) to += 360;
    f.turnTo = f.yaw + to;
    AvatarLanes* lanes = _lanes;
    const uint32_t slot = _slot;
    _turnTween = TweenFacility::Float(0, 1, duration, [lanes, slot](float e) {
        AvatarLanes::Facing& t = lanes->facing_[slot];
        t.yaw = t.turnFrom + (t.turnTo - t.turnFrom) * e;
    });
    if (delay > 0) _turnTween.SetDelay(delay);
}

void Avatar::MoveToBuilding(Building* b) {
    targetBuilding = b;
    if (b) {
        const Vector3 p = position();
        const Vector3 look = b->position();
        const float dx = look.x - p.x, dz = look.z - p.z;
        if (dx * dx + dz * dz > 1e-8f && _lanes) {
            _lanes->facing_[_slot].yaw = std::atan2(dx, dz) * kDegrees;
        }
    }
    EnterLane();
}

void Avatar::Bounce(Building* from, Building* next) {
    fromBuilding = from;
    ++bounces;
    MoveToBuilding(next);
    if (from && from->IsFlying()) {
        if (!flying) Fly();
    } else if (position().y > 0.1f) {
        _animation = FigureAnimation::Run;
        Land(0);
    }
}

void Avatar::Fly() {
    SetFlying(true);
    SetLanding(false);
    _animation = FigureAnimation::Fly;
    _verticalTween.Kill();
    Avatar* self = this;
    _verticalTween = TweenFacility::To([self] { return self->position().y; },
                                       [self](float y) { self->SetHeight(y); }, kFlyHeight, 0.25f);
    _wing = true;
}

void Avatar::Land(float height, std::function<void()> callback) {
    StartLanding(height);
    _landed = std::move(callback);
}

void Avatar::StartLanding(float height) {
    const float current = position().y;
    const float duration = std::max(current - height, 0.75f) / 12.0f;
    const float end = height < current ? std::max(0.0f, height - 0.5f) : current;
    SetLanding(true);
    _wing = false;
    // A landing cut short by a new one never calls back.
    _landed = nullptr;
    _arrivesAt.Reset();
    _verticalTween.Kill();
    // The callback and the building to arrive at wait on the unit: the tween's own callbacks hold only
    // the unit, small enough to need no allocation. The tween goes when the unit is hidden.
    Avatar* self = this;
    _verticalTween = TweenFacility::To([self] { return self->position().y; },
                                       [self](float y) { self->SetHeight(y); }, end, duration)
                         .SetEase(Ease::InQuad)
                         .OnComplete([self] { self->Landed(); });
}

void Avatar::Landed() {
    SetFlying(false);
    SetLanding(false);
    std::function<void()> callback = std::move(_landed);
    _landed = nullptr;
    Building* arrival = _arrivesAt.Get();
    _arrivesAt.Reset();
    if (arrival && alive && _shown) arrival->OnAvatarArrived(this);
    if (callback) callback();
}

void Avatar::Step() {
    if (!alive || landing) return;
    const float speed = BattleClock::GameSpeed();
    const float dt = Time::deltaTime();
    if (Building* target = targetBuilding.Get()) {
        Vector3 pos = position();
        const Vector3 goal = target->position();
        float dx = goal.x - pos.x, dz = goal.z - pos.z;
        float d = std::sqrt(dx * dx + dz * dz);
        const float step = kSpeed * speed * dt;
        if (d <= step) {
            pos.x = goal.x, pos.z = goal.z;
            d = 0;
        } else if (d > 0) {
            const float k = step / d;
            pos.x += dx * k, pos.z += dz * k;
            d -= step;
        }
        if (_lanes) _lanes->Record(_slot, pos);
        if (_collider) SyncCollider();
        if (target->team != team_ && target->Immortal) {
            if (d < kImmortalKillDistance) {
                Kill();
                return;
            }
        } else if (d <= (flying ? kArriveFlying : kArriveWalking)) {
            Arrive();
            return;
        }
    }
    if (!_lanes) return;
    // Duel checks run on game time: at fast forward units cover more ground per second, and checking
    // by frame time alone would let opposing units slip past each other.
    float& timer = _lanes->Timer(_slot);
    timer += dt * speed;
    if (timer >= kDuelInterval) {
        timer = 0;
        // Heights change through tweens after the batch, so read this unit's own position fresh; the
        // others' positions are as of their last move, at most a frame old.
        DuelCheck(position());
    }
}

void Avatar::Arrive() {
    Building* target = targetBuilding.Get();
    if (!target) return;
    if (!flying) {
        target->OnAvatarArrived(this);
        return;
    }
    // A flying unit lands on the roof first and arrives when it is down (if it still lives then).
    StartLanding(target->GetTopPosition().y - 0.5f);
    _arrivesAt = target;
}

void Avatar::DuelCheck(const Vector3& p) {
    const Building* from = fromBuilding.Get();
    const Building* to = targetBuilding.Get();
    if (!from || !to || !_lanes) return;
    // Units coming the other way walk the lane to -> from.
    if (Avatar* other = _lanes->FindOpponent(_lanes->Find(to, from), team_, p)) Duel(other);
}

void Avatar::Duel(Avatar* other) {
    if (!other || flying != other->flying) return;
    const bool armed = IsArmed();
    const bool otherArmed = other->IsArmed();
    if (!armed && !otherArmed) {
        Kill();
        other->Kill();
    } else if (armed && !otherArmed) {
        other->Kill();
        DowngradeType();
    } else if (!armed && otherArmed) {
        Kill();
        other->DowngradeType();
    } else {
        DowngradeType();
        other->DowngradeType();
        if (type_ == BuildingType::REGULAR) Kill();
        if (other->type_ == BuildingType::REGULAR) other->Kill();
    }
}

void Avatar::FlyOut(Piece piece) {
    // The weapon leaves the hand as a flight of the world's batch, from where it was held.
    const Quaternion rot = rotation();
    WeaponFlights::Get().FlyOut(
        piece == kSword ? WeaponFlights::Weapon::Sword : WeaponFlights::Weapon::Shield,
        position() + rot * PieceOf(piece).origin, rot, _material);
}

void Avatar::DowngradeType() {
    if (type_ == BuildingType::ATTACK_AND_DEFENSE) {
        type_ = BuildingType::DEFENSE;
        if (HasSword) FlyOut(kSword);
    } else {
        type_ = BuildingType::REGULAR;
        if (HasShield) FlyOut(kShield);
        if (HasSword) FlyOut(kSword);
    }
    HasSword = false;
    if (type_ != BuildingType::DEFENSE) HasShield = false;
}

void Avatar::Kill() {
    SetCollectsCoins(false);
    const bool wasAlive = alive;
    SetAlive(false);
    LeaveLane();
    if (!wasAlive) return;  // already dying or dancing
    if (_shown) Die();
    if (team_ == BuildingTeam::BLUE)
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnAvatarDie(1);
}

void Avatar::Die() {
    // No routine per death (thousands of units fight): the turn is a tween and the batch's own delay
    // brings the body back after 3 s.
    _animationSpeed = 0;
    if (HasShield) FlyOut(kShield);
    if (HasSword) FlyOut(kSword);
    HasShield = HasSword = false;
    if (flying) Land(0);
    const float yaw = Random::Range(-75.0f, 75.0f);
    TurnTo(this->yaw() + yaw, 0.2f);
    _animationSpeed = 1;
    _animation = FigureAnimation::Dead;
    _deadPose = static_cast<int>(Random::Value() + 0.5f) == 0 ? 0 : 1;
    AvatarLanes::Despawn(this, 3.0f);
}

void Avatar::Dance() {
    SetAlive(false);
    LeaveLane();
    _animation = FigureAnimation::Dance;
    _runCycleOffset = Random::Value();
    TurnTo(180, 0.2f, Random::Range(0.0f, 0.999f));
    const float start = std::max(0.0f, Random::Range(-0.2f, 1.2f));
    _danceSeq.Kill();
    _danceBase = position().y;
    Avatar* self = this;
    // One jump of height 3 in half a second, in place, forever.
    _danceSeq = TweenFacility::Sequence();
    _danceSeq.Append(TweenFacility::Float(0, 1, 0.5f, [self](float t) {
                         self->SetHeight(self->_danceBase + kFlyHeight * 4 * t * (1 - t));
                     }).SetEase(Ease::Linear));
    _danceSeq.SetLoops(-1).SetDelay(start);
}

void Avatar::SetModeAttack(bool attack) {
    _attackMode = attack;
}

void Avatar::ActivateMenuFakeShadow(bool active) {
    _menuShadow = active;
}

void Avatar::Retire() {
    LeaveLane();
    SetCollectsCoins(false);
    if (_lanes) _lanes->Show(_slot, false);
}

}  // namespace lf
