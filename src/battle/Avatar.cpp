#include "battle/Avatar.h"

#include <algorithm>
#include <cmath>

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
#include "battle/BattleClock.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/MultiplyArmyConfig.h"

namespace lf {

// ---- lanes ---------------------------------------------------------------------------------------------

size_t AvatarLanes::KeyHash::operator()(const Key& k) const {
    const auto a = reinterpret_cast<uintptr_t>(k.from);
    const auto b = reinterpret_cast<uintptr_t>(k.to);
    return std::hash<uintptr_t>()(a * 31u + (b ^ (b >> 7)));
}

AvatarLanes& AvatarLanes::Get() {
    return Engine::Get().Service<AvatarLanes>();
}

AvatarLanes::~AvatarLanes() {
    // Units that outlive the lanes (engine teardown) must not reach back into them.
    for (auto& [key, lane] : lanes_)
        for (Avatar* a : lane->units) {
            a->_lane = nullptr;
            a->_laneIndex = -1;
        }
    if (current_ == this) current_ = nullptr;
}

AvatarLanes::Lane& AvatarLanes::At(const Building* from, const Building* to) {
    auto& slot = lanes_[Key{from, to}];
    if (!slot) {
        slot = std::make_unique<Lane>();
        slot->from = from;
        slot->to = to;
    }
    return *slot;
}

const AvatarLanes::Lane* AvatarLanes::Find(const Building* from, const Building* to) const {
    auto it = lanes_.find(Key{from, to});
    return it == lanes_.end() ? nullptr : it->second.get();
}

void AvatarLanes::Enter(Avatar* a, const Building* from, const Building* to) {
    Leave(a);
    Lane& lane = At(from, to);
    a->_lane = &lane;
    a->_laneIndex = static_cast<int>(lane.units.size());
    lane.units.push_back(a);
    lane.teams.push_back(a->team_);
    lane.positions.push_back(a->transform().position());
    ++live_;
}

void AvatarLanes::SetPosition(Avatar* a, const Vector3& p) {
    if (auto* lane = static_cast<Lane*>(a->_lane)) lane->positions[static_cast<size_t>(a->_laneIndex)] = p;
}

void AvatarLanes::Leave(Avatar* a) {
    auto* lane = static_cast<Lane*>(a->_lane);
    if (!lane || a->_laneIndex < 0) return;
    // Swap-remove keeps leaving O(1); the order of the rest only decides which of two equally close
    // opponents is met first.
    const auto i = static_cast<size_t>(a->_laneIndex);
    Avatar* last = lane->units.back();
    lane->units[i] = last;
    lane->teams[i] = lane->teams.back();
    lane->positions[i] = lane->positions.back();
    last->_laneIndex = static_cast<int>(i);
    lane->units.pop_back();
    lane->teams.pop_back();
    lane->positions.pop_back();
    a->_lane = nullptr;
    a->_laneIndex = -1;
    --live_;
}

// ---- unit ----------------------------------------------------------------------------------------------

float Avatar::UnitValue() {
    return 1.0f / static_cast<float>(RemoteConfigLoader::Get<MultiplyArmyConfig>().SafeMultiplier());
}

void Avatar::EnterLane() {
    Building* from = fromBuilding.Get();
    Building* to = targetBuilding.Get();
    if (from && to && alive && gameObject().activeInHierarchy())
        AvatarLanes::Get().Enter(this, from, to);
    else
        LeaveLane();
}

void Avatar::LeaveLane() {
    if (!_lane) return;
    if (AvatarLanes* lanes = AvatarLanes::Current()) lanes->Leave(this);
}

void Avatar::Init(BuildingTeam newTeam, BuildingType newType, Building* from, Building* to,
                  const AvatarCustomizaion& customizaion) {
    team_ = newTeam;
    type_ = newType;
    flying = landing = false;
    _verticalTween.Kill();
    _turnTween.Kill();
    _danceSeq.Kill();
    // A wing left from an earlier life (despawned mid-flight) goes back before the new one starts.
    if (GameObject* w = wing.Get()) ObjectPool::Despawn(w);
    wing.Reset();
    fromBuilding = from;
    if (WieldingObject* w = swordParent.Get()) w->Init();
    if (WieldingObject* w = shieldParent.Get()) w->Init();
    SetVisual(team_, customizaion);
    bounces = 0;
    // Duels go through the lanes, not physics: the collider is only needed to pick up coins, so only a
    // player's unit carries it, and only while the level has coins left to collect.
    if (Collider* c = col.Get())
        c->SetEnabled(team_ == BuildingTeam::BLUE && LevelManager::UnitsCollectCoins());
    collisionCheckTimer = 0;
    alive = true;
    if (Animator* anim = animator.Get()) {
        anim->Play("Run");
        anim->SetFloat("RunCycleOffset", Random::Value());
    }
    HasSword = newType == BuildingType::ATTACK || newType == BuildingType::ATTACK_AND_DEFENSE ||
               newType == BuildingType::GOLDEN;
    HasShield = newType == BuildingType::DEFENSE || newType == BuildingType::ATTACK_AND_DEFENSE ||
                newType == BuildingType::GOLDEN;
    if (WieldingObject* w = swordParent.Get()) w->gameObject().SetActive(HasSword);
    if (WieldingObject* w = shieldParent.Get()) w->gameObject().SetActive(HasShield);
    if (GameObject* s = menuFakeShadow.Get()) s->SetActive(false);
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
    flying = true;
    landing = false;
    if (Animator* anim = animator.Get()) anim->Play("Fly");
    _verticalTween.Kill();
    _verticalTween = DOMoveY(transform(), kFlyHeight, 0.25f);
    if (!wing && wingPrefab) {
        Transform* parent = backpackParent ? &backpackParent->transform() : &transform();
        if (GameObject* w = ObjectPool::Spawn(wingPrefab, parent->position(), parent->rotation(), parent)) {
            w->transform().SetLocalPosition(Vector3(0));
            w->transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
            wing = w;
        }
    }
}

void Avatar::Land(float height, std::function<void()> callback) {
    const float current = transform().position().y;
    const float duration = std::max(current - height, 0.75f) / 12.0f;
    const float end = height < current ? std::max(0.0f, height - 0.5f) : current;
    landing = true;
    if (GameObject* w = wing.Get()) ObjectPool::Despawn(w);
    wing.Reset();
    _verticalTween.Kill();
    Ref<Avatar> self = this;
    _verticalTween = DOMoveY(transform(), end, duration).SetEase(Ease::InQuad).OnComplete([self, callback] {
        Avatar* a = self.Get();
        if (!a) return;
        a->flying = false;
        a->landing = false;
        if (callback) callback();
    });
}

void Avatar::Update() {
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
        AvatarLanes::SetPosition(this, pos);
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
    // Duel checks run on game time: at fast forward units cover more ground per second, and checking
    // by frame time alone would let opposing units slip past each other.
    collisionCheckTimer += dt * speed;
    if (collisionCheckTimer >= kDuelInterval) {
        collisionCheckTimer = 0;
        DuelCheck();
    }
}

void Avatar::Arrive() {
    Building* target = targetBuilding.Get();
    if (!target) return;
    if (!flying) {
        target->OnAvatarArrived(this);
        return;
    }
    Ref<Building> to = target;
    Ref<Avatar> self = this;
    Land(target->GetTopPosition().y - 0.5f, [self, to] {
        Avatar* a = self.Get();
        Building* b = to.Get();
        if (a && b && a->alive && a->gameObject().activeInHierarchy()) b->OnAvatarArrived(a);
    });
}

void Avatar::DuelCheck() {
    const Building* from = fromBuilding.Get();
    const Building* to = targetBuilding.Get();
    if (!from || !to) return;
    // Units coming the other way walk the lane to -> from.
    const AvatarLanes::Lane* lane = AvatarLanes::Get().Find(to, from);
    if (!lane || lane->units.empty()) return;
    // Heights change through tweens after Update, so read this unit's own position fresh; the others'
    // positions are as of their last move, at most a frame old.
    const Vector3 p = transform().position();
    const float reach = kDuelRadius + kColliderRadius;
    const float reach2 = reach * reach;
    const size_t n = lane->units.size();
    const Vector3* positions = lane->positions.data();
    const BuildingTeam* teams = lane->teams.data();
    for (size_t i = 0; i < n; ++i) {
        if (teams[i] == team_) continue;
        const float dx = positions[i].x - p.x, dy = positions[i].y - p.y, dz = positions[i].z - p.z;
        if (dx * dx + dy * dy + dz * dz > reach2) continue;
        Duel(lane->units[i]);
        return;
    }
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
    alive = false;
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
    alive = false;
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
    if (GameObject* s = menuFakeShadow.Get()) s->SetActive(active);
}

void Avatar::Retire() {
    LeaveLane();
    if (Collider* c = col.Get()) c->SetEnabled(false);
    gameObject().SetActive(false);
}

void Avatar::OnDisable() {
    LeaveLane();
    _verticalTween.Kill();
    _turnTween.Kill();
    _danceSeq.Kill();
}

void Avatar::OnDestroy() {
    LeaveLane();
}

}  // namespace lf
