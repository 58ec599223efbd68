#include "battle/Avatar.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleClock.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "battle/MaterialsManager.h"
#include "battle/WieldingObject.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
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

size_t TeamIndex(BuildingTeam t) {
    const auto i = static_cast<size_t>(t);
    return i < 5 ? i : 0;
}
}  // namespace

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
    // Lanes between buildings of a scene that was left are dropped with it.
    sceneListener_ = engine_->OnSceneLoaded.Add([this](const std::string&) {
        for (auto it = lanes_.begin(); it != lanes_.end();) {
            Lane& l = *it->second;
            if (l.units.empty() && !l.fromRef && !l.toRef && (!l.opposite || l.opposite->units.empty())) {
                if (l.opposite) l.opposite->opposite = nullptr;
                it = lanes_.erase(it);
            } else {
                ++it;
            }
        }
    });
}

AvatarLanes::~AvatarLanes() {
    // Units that outlive the batch (engine teardown) must not reach back into it.
    for (Avatar* a : units_)
        if (a) a->_lanes = nullptr, a->_slot = kNone;
    engine_->RemoveUpdateBatch(this);
    if (current_ == this) current_ = nullptr;
}

uint32_t AvatarLanes::Register(Avatar* a) {
    const auto slot = static_cast<uint32_t>(units_.size());
    units_.push_back(a);
    transforms_.push_back(&a->transform());
    order_.push_back(engine_->TakeUpdateOrder());
    walk_.emplace_back();
    if ((slot >> 6) >= runnable_.size()) runnable_.push_back(0);
    laneIndex_.push_back(kNone);
    bucketIndex_.push_back(kNone);
    return slot;
}

void AvatarLanes::Unregister(uint32_t slot) {
    Leave(slot);
    units_[slot] = nullptr;
    transforms_[slot] = nullptr;
    walk_[slot].flags = 0;
    runnable_[slot >> 6] &= ~(uint64_t(1) << (slot & 63));
    holes_ = true;
}

void AvatarLanes::Compact() {
    // Keeps the update order: the survivors slide down, their units learn their new slots.
    size_t keep = 0;
    for (size_t i = 0; i < units_.size(); ++i) {
        if (!units_[i]) continue;
        if (keep != i) {
            units_[keep] = units_[i];
            transforms_[keep] = transforms_[i];
            order_[keep] = order_[i];
            walk_[keep] = walk_[i];
            laneIndex_[keep] = laneIndex_[i];
            bucketIndex_[keep] = bucketIndex_[i];
            const auto slot = static_cast<uint32_t>(keep);
            units_[keep]->_slot = slot;
            if (Lane* l = walk_[keep].lane) {
                l->units[laneIndex_[keep]] = slot;
                l->buckets[walk_[keep].bucket][bucketIndex_[keep]] = slot;
            }
        }
        ++keep;
    }
    units_.resize(keep), transforms_.resize(keep), order_.resize(keep), walk_.resize(keep);
    laneIndex_.resize(keep), bucketIndex_.resize(keep);
    runnable_.assign((keep + 63) / 64, 0);
    for (size_t i = 0; i < keep; ++i)
        if ((walk_[i].flags & (kRuns | kLanding)) == kRuns) runnable_[i >> 6] |= uint64_t(1) << (i & 63);
    holes_ = false;
}

AvatarLanes::Lane& AvatarLanes::At(Building* from, Building* to) {
    auto& slot = lanes_[Key{from->Id(), to->Id()}];
    if (slot) return *slot;
    // Both directions at once: each holds the other.
    auto make = [](Building* a, Building* b) {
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
        const auto count = static_cast<size_t>(std::ceil((length + 4.0f) / kBucketWidth)) + 1;
        lane->buckets.resize(count);
        lane->lastBucket = static_cast<float>(count - 1);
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

void AvatarLanes::Enter(uint32_t slot, Building* from, Building* to, const Vector3& pos) {
    Leave(slot);
    Lane& lane = At(from, to);
    Walker& w = walk_[slot];
    const BuildingTeam team = units_[slot]->team_;
    w.lane = &lane;
    laneIndex_[slot] = static_cast<uint32_t>(lane.units.size());
    lane.units.push_back(slot);
    ++lane.teamCount[TeamIndex(team)];
    w.team = team;
    w.x = pos.x, w.y = pos.y, w.z = pos.z;
    w.height = pos.y;
    SetFlag(slot, kRooted, transforms_[slot]->parent() == nullptr);
    const uint32_t b = lane.BucketAt(lane.Along(pos.x, pos.z));
    w.bucket = b;
    bucketIndex_[slot] = static_cast<uint32_t>(lane.buckets[b].size());
    lane.buckets[b].push_back(slot);
    ++live_;
}

void AvatarLanes::MoveBucket(uint32_t slot, Walker& w, uint32_t b) {
    Lane& lane = *w.lane;
    auto& from = lane.buckets[w.bucket];
    const uint32_t i = bucketIndex_[slot];
    const uint32_t moved = from.back();
    from[i] = moved;
    bucketIndex_[moved] = i;
    from.pop_back();
    w.bucket = b;
    bucketIndex_[slot] = static_cast<uint32_t>(lane.buckets[b].size());
    lane.buckets[b].push_back(slot);
}

void AvatarLanes::Record(uint32_t slot, const Vector3& pos) {
    Walker& w = walk_[slot];
    if (!w.lane) return;
    w.x = pos.x, w.y = pos.y, w.z = pos.z;
    const uint32_t b = w.lane->BucketAt(w.lane->Along(pos.x, pos.z));
    if (b != w.bucket) MoveBucket(slot, w, b);
}

void AvatarLanes::Leave(uint32_t slot) {
    Walker& w = walk_[slot];
    Lane* lane = w.lane;
    if (!lane) return;
    // Swap-remove keeps leaving O(1); the entry order of the rest decides which of two opponents in
    // reach is met first.
    const uint32_t i = laneIndex_[slot];
    const uint32_t last = lane->units.back();
    lane->units[i] = last;
    laneIndex_[last] = i;
    lane->units.pop_back();
    --lane->teamCount[TeamIndex(w.team)];
    auto& bucket = lane->buckets[w.bucket];
    const uint32_t bi = bucketIndex_[slot];
    const uint32_t moved = bucket.back();
    bucket[bi] = moved;
    bucketIndex_[moved] = bi;
    bucket.pop_back();
    w.lane = nullptr;
    w.bucket = kNone;
    laneIndex_[slot] = bucketIndex_[slot] = kNone;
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
    for (uint32_t b = lo; b <= hi; ++b)
        for (uint32_t other : lane->buckets[b]) {
            const Walker& o = walk[other];
            if (o.team == team) continue;
            const float dx = o.x - p.x, dy = o.y - p.y, dz = o.z - p.z;
            if (dx * dx + dy * dy + dz * dz > reach2) continue;
            if (laneIndex_[other] < best) best = laneIndex_[other], bestSlot = other;
        }
    return bestSlot == kNone ? nullptr : units_[bestSlot];
}

Avatar* AvatarLanes::OpponentInReach(const Avatar& unit) const {
    const Building* from = unit.fromBuilding.Get();
    const Building* to = unit.targetBuilding.Get();
    if (!from || !to) return nullptr;
    return FindOpponent(Find(to, from), unit.team_, unit.transform().position());
}

uint64_t AvatarLanes::BeginUpdate() {
    if (holes_) Compact();
    cursor_ = 0;
    ++epoch_;
    // Every unit moves at most once a frame: room for all of them, so the walk never reallocates.
    if (moved_.size() < walk_.size()) moved_.resize(walk_.size() + walk_.size() / 4 + 16);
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
    FlushMoved();
    return cursor_ < order_.size() ? order_[cursor_] : kNoOrder;
}

void AvatarLanes::Walk(uint32_t k, float dt) {
    Walker& w = walk_[k];
    if ((w.flags & (kRuns | kLanding)) != kRuns) return;
    Lane* lane = w.lane;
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
            const uint32_t b = lane->BucketAt(lane->Along(pos.x, pos.z));
            if (b != w.bucket) MoveBucket(k, w, b);
            moved_[movedCount_++] = k;
            const Building* target = lane->to;
            if (target->team != w.team && target->Immortal) {
                if (d < Avatar::kImmortalKillDistance) {
                    FlushMoved();
                    units_[k]->Kill();
                    ++epoch_;
                    return;
                }
            } else if (d <= Avatar::kArriveWalking) {
                FlushMoved();
                units_[k]->Arrive();
                ++epoch_;
                return;
            }
            w.timer += dt * speed;
            if (w.timer >= Avatar::kDuelInterval) {
                w.timer = 0;
                if (!lane->fromAlive) return;
                if (Avatar* other = FindOpponent(lane->opposite, w.team, pos)) {
                    FlushMoved();
                    units_[k]->Duel(other);
                    ++epoch_;
                }
            }
            return;
        }
    }
    FlushMoved();
    units_[k]->Step();
    ++epoch_;
}

void AvatarLanes::FlushMoved() {
    const Walker* walk = walk_.data();
    Transform* const* transforms = transforms_.data();
    for (size_t i = 0; i < movedCount_; ++i) {
        const uint32_t k = moved_[i];
        const Walker& w = walk[k];
        // Only x and z moved: a walking unit's height is the transform's own.
        if (w.flags & kRooted)
            transforms[k]->SetLocalPosition({w.x, w.height, w.z});
        else
            transforms[k]->SetPosition({w.x, w.height, w.z});
    }
    movedCount_ = 0;
}

// ---- unit ----------------------------------------------------------------------------------------------

float Avatar::UnitValue() {
    return 1.0f / static_cast<float>(RemoteConfigLoader::Get<MultiplyArmyConfig>().SafeMultiplier());
}

Avatar::~Avatar() {
    if (_lanes) _lanes->Unregister(_slot);
}

void Avatar::Attached() {
    // The slot's update order is taken now, where an Update of this component would be listed.
    _lanes = &AvatarLanes::Get();
    _slot = _lanes->Register(this);
}

void Avatar::Start() {
    if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kStarted, true);
}

void Avatar::OnEnable() {
    if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kEnabled, true);
}

float Avatar::collisionCheckTimer() const {
    return _lanes ? _lanes->Timer(_slot) : 0.0f;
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

void Avatar::EnterLane() {
    Building* from = fromBuilding.Get();
    Building* to = targetBuilding.Get();
    if (from && to && alive && gameObject().activeInHierarchy() && _lanes)
        _lanes->Enter(_slot, from, to, transform().position());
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
    _verticalTween.Kill();
    _turnTween.Kill();
    _danceSeq.Kill();
    // A wing left from an earlier life (despawned mid-flight) goes back before the new one starts.
    if (GameObject* w = wing.Get()) ObjectPool::Despawn(w);
    wing.Reset();
    fromBuilding = from;
    HasSword = newType == BuildingType::ATTACK || newType == BuildingType::ATTACK_AND_DEFENSE ||
               newType == BuildingType::GOLDEN;
    HasShield = newType == BuildingType::DEFENSE || newType == BuildingType::ATTACK_AND_DEFENSE ||
                newType == BuildingType::GOLDEN;
    // Back to the hand, and shown only when held (in one step: switching a piece on and off again
    // costs a pass over its parts).
    if (WieldingObject* w = swordParent.Get()) w->Init(HasSword);
    if (WieldingObject* w = shieldParent.Get()) w->Init(HasShield);
    SetVisual(team_, customizaion);
    bounces = 0;
    // Duels go through the lanes, not physics: the collider is only needed to pick up coins, so only a
    // player's unit carries it, and only while the level has coins left to collect.
    if (Collider* c = col.Get())
        c->SetEnabled(team_ == BuildingTeam::BLUE && LevelManager::UnitsCollectCoins());
    if (_lanes) _lanes->Timer(_slot) = 0;
    SetAlive(true);
    if (Animator* anim = animator.Get()) {
        anim->Play("Run");
        anim->SetFloat("RunCycleOffset", Random::Value());
    }
    if (MeshRenderer* s = menuFakeShadow.Get()) s->SetEnabled(false);
    MoveToBuilding(to);
    if (from && from->IsFlying()) Fly();
}

void Avatar::SetVisual(BuildingTeam visualTeam, const AvatarCustomizaion& customizaion) {
    customization = customizaion;
    // Until the customization catalogue exists the pieces are the template's own; every one is tinted
    // with the team's light material, shared (no per-unit material copies).
    const MaterialsManager* mm = MaterialsManager::Instance();
    if (!mm) return;
    const MaterialPtr& mat = mm->GetBuildingFit(visualTeam).lightMat;
    for (MeshRenderer* r : {head.Get(), body.Get(), sword.Get(), shield.Get()})
        if (r) r->SetSharedMaterial(mat);
}

void Avatar::MoveToBuilding(Building* b) {
    targetBuilding = b;
    if (b) {
        Transform& t = transform();
        Vector3 look = b->position();
        look.y = t.position().y;
        const Vector3 d = look - t.position();
        if (d.x * d.x + d.z * d.z > 1e-8f) t.LookAt(look);
    }
    EnterLane();
}

void Avatar::Bounce(Building* from, Building* next) {
    fromBuilding = from;
    ++bounces;
    MoveToBuilding(next);
    if (from && from->IsFlying()) {
        if (!flying) Fly();
    } else if (transform().position().y > 0.1f) {
        if (Animator* anim = animator.Get()) anim->Play("Run");
        Land(0);
    }
}

void Avatar::Fly() {
    SetFlying(true);
    SetLanding(false);
    if (Animator* anim = animator.Get()) anim->Play("Fly");
    _verticalTween.Kill();
    _verticalTween = DOMoveY(transform(), kFlyHeight, 0.25f);
    if (!wing && wingPrefab) {
        Transform* parent = backpackParent ? &backpackParent->transform() : &transform();
        if (GameObject* w = ObjectPool::Spawn(wingPrefab, parent->position(), parent->rotation(), parent)) {
            w->transform().SetLocalPosition(kBackpackOffset);
            w->transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
            wing = w;
        }
    }
}

void Avatar::Land(float height, std::function<void()> callback) {
    StartLanding(height);
    _landed = std::move(callback);
}

void Avatar::StartLanding(float height) {
    const float current = transform().position().y;
    const float duration = std::max(current - height, 0.75f) / 12.0f;
    const float end = height < current ? std::max(0.0f, height - 0.5f) : current;
    SetLanding(true);
    if (GameObject* w = wing.Get()) ObjectPool::Despawn(w);
    wing.Reset();
    // A landing cut short by a new one never calls back.
    _landed = nullptr;
    _arrivesAt.Reset();
    _verticalTween.Kill();
    // The callback and the building to arrive at wait on the unit: the tween's own callback holds
    // only a handle, small enough to need no allocation.
    Ref<Avatar> self = this;
    _verticalTween = DOMoveY(transform(), end, duration).SetEase(Ease::InQuad).OnComplete([self] {
        if (Avatar* a = self.Get()) a->Landed();
    });
}

void Avatar::Landed() {
    SetFlying(false);
    SetLanding(false);
    // Walking again: the batch takes the height the landing left.
    if (_lanes) _lanes->walk_[_slot].height = transform().position().y;
    std::function<void()> callback = std::move(_landed);
    _landed = nullptr;
    Building* arrival = _arrivesAt.Get();
    _arrivesAt.Reset();
    if (arrival && alive && gameObject().activeInHierarchy()) arrival->OnAvatarArrived(this);
    if (callback) callback();
}

void Avatar::Step() {
    if (!alive || landing) return;
    const float speed = BattleClock::GameSpeed();
    const float dt = Time::deltaTime();
    if (Building* target = targetBuilding.Get()) {
        Transform& t = transform();
        Vector3 pos = t.position();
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
        t.SetPosition(pos);
        if (_lanes) _lanes->Record(_slot, pos);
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
        DuelCheck(transform().position());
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

void Avatar::DowngradeType() {
    if (type_ == BuildingType::ATTACK_AND_DEFENSE) {
        type_ = BuildingType::DEFENSE;
        if (HasSword)
            if (WieldingObject* w = swordParent.Get()) w->FlyOut();
    } else {
        type_ = BuildingType::REGULAR;
        if (HasShield)
            if (WieldingObject* w = shieldParent.Get()) w->FlyOut();
        if (HasSword)
            if (WieldingObject* w = swordParent.Get()) w->FlyOut();
    }
    HasSword = false;
    if (type_ != BuildingType::DEFENSE) HasShield = false;
}

void Avatar::Kill() {
    if (Collider* c = col.Get()) c->SetEnabled(false);
    const bool wasAlive = alive;
    SetAlive(false);
    LeaveLane();
    if (!wasAlive) return;  // already dying or dancing
    if (gameObject().activeInHierarchy()) Die();
    if (team_ == BuildingTeam::BLUE)
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnAvatarDie(1);
}

void Avatar::Die() {
    // No routine per death (thousands of units fight): the turn is a tween and the pool's own delay
    // brings the body back after 3 s.
    if (Animator* anim = animator.Get()) anim->speed = 0;
    if (HasShield)
        if (WieldingObject* w = shieldParent.Get()) w->FlyOut();
    if (HasSword)
        if (WieldingObject* w = swordParent.Get()) w->FlyOut();
    HasShield = HasSword = false;
    if (flying) Land(0);
    Transform& t = transform();
    const float yaw = Random::Range(-75.0f, 75.0f);
    _turnTween.Kill();
    _turnTween = DORotate(t, t.eulerAngles() + Vector3(0, yaw, 0), 0.2f);
    if (Animator* anim = animator.Get()) {
        anim->speed = 1;
        anim->SetTrigger(static_cast<int>(Random::Value() + 0.5f) == 0 ? "Dead 0" : "Dead 1");
    }
    ObjectPool::Despawn(&gameObject(), 3.0f);
}

void Avatar::Dance() {
    SetAlive(false);
    LeaveLane();
    if (Animator* anim = animator.Get()) {
        anim->Play("Dance");
        anim->SetFloat("RunCycleOffset", Random::Value());
    }
    Transform& t = transform();
    _turnTween.Kill();
    _turnTween = DORotate(t, Vector3(0, 180, 0), 0.2f).SetDelay(Random::Range(0.0f, 0.999f));
    const float start = std::max(0.0f, Random::Range(-0.2f, 1.2f));
    _danceSeq.Kill();
    _danceSeq = TweenFacility::Sequence();
    _danceSeq.Append(DOJump(t, t.position(), 3.0f, 1, 0.5f).SetEase(Ease::Linear));
    _danceSeq.SetLoops(-1).SetDelay(start);
    _danceSeq.SetLink(&gameObject());
}

void Avatar::SetModeAttack(bool attack) {
    if (Animator* anim = animator.Get()) anim->SetBool("AttackMode", attack);
}

void Avatar::ActivateMenuFakeShadow(bool active) {
    if (MeshRenderer* s = menuFakeShadow.Get()) s->SetEnabled(active);
}

void Avatar::Retire() {
    LeaveLane();
    if (Collider* c = col.Get()) c->SetEnabled(false);
    gameObject().SetActive(false);
}

void Avatar::OnDisable() {
    if (_lanes) _lanes->SetFlag(_slot, AvatarLanes::kEnabled, false);
    LeaveLane();
    _verticalTween.Kill();
    _turnTween.Kill();
    _danceSeq.Kill();
}

void Avatar::OnDestroy() {
    LeaveLane();
}

}  // namespace lf
