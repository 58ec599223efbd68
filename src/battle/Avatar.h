// A unit walking (or flying) along a link from its sending building to a target. It arrives at the
// target (Building::OnAvatarArrived), fights units of another team coming the other way between the
// same two buildings, bounces on at a full own building, and dies or dances.
//
// Thousands of units live at once, so a unit keeps no per-frame allocations: its duel partners are
// found through the lane lists (AvatarLanes) of the two buildings it walks between, not a physics query.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Presentation.h"
#include "platform/Tween.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class Collider;
class WieldingObject;
class Avatar;

// Units by the ordered pair of buildings they walk between, so a duel check only looks at units on
// the opposite lane (target -> source). An engine service: one per world.
class AvatarLanes {
public:
    struct Lane {
        const Building* from = nullptr;
        const Building* to = nullptr;
        // Alive units on this lane and, at the same index, their team and last position: the duel
        // check scans these packed arrays instead of visiting every unit's transform.
        std::vector<Avatar*> units;
        std::vector<BuildingTeam> teams;
        std::vector<Vector3> positions;
    };
    void Enter(Avatar* a, const Building* from, const Building* to);
    void Leave(Avatar* a);
    // Records where a unit stands now (called by the unit after it moves).
    static void SetPosition(Avatar* a, const Vector3& p);
    // The lane of units walking from -> to, or null when none ever walked it.
    const Lane* Find(const Building* from, const Building* to) const;
    size_t LiveCount() const { return live_; }
    // The world's lanes (made on first use; a fresh engine gets fresh ones).
    static AvatarLanes& Get();
    // The lanes if they exist, else null (units leaving during teardown use this).
    static AvatarLanes* Current() { return current_; }

    AvatarLanes() { current_ = this; }
    ~AvatarLanes();
    AvatarLanes(const AvatarLanes&) = delete;
    AvatarLanes& operator=(const AvatarLanes&) = delete;

private:
    Lane& At(const Building* from, const Building* to);
    struct Key {
        const Building* from;
        const Building* to;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, std::unique_ptr<Lane>, KeyHash> lanes_;  // lanes never move once made
    size_t live_ = 0;
    static inline AvatarLanes* current_ = nullptr;
};

class Avatar : public Component {
public:
    static constexpr float kSpeed = 5.0f;            // world units per second at game speed 1
    static constexpr float kDuelInterval = 0.1f;     // seconds between duel checks
    static constexpr float kDuelRadius = 0.6f;       // look-around radius of the check
    static constexpr float kColliderRadius = 0.25f;  // the unit's own collider
    static constexpr float kArriveWalking = 0.75f;
    static constexpr float kArriveFlying = 1.0f;
    static constexpr float kImmortalKillDistance = 2.0f;
    static constexpr float kFlyHeight = 3.0f;

    BuildingTeam team_ = BuildingTeam::NONE;
    BuildingType type_ = BuildingType::REGULAR;
    bool HasSword = false;
    bool HasShield = false;

    // Scene references set up by the template.
    Ref<Collider> col;
    Ref<Animator> animator;
    uint32_t castMask = 0;
    Ref<GameObject> headParent;
    Ref<GameObject> bodyParent;
    Ref<GameObject> backpackParent;
    Ref<WieldingObject> swordParent;
    Ref<WieldingObject> shieldParent;
    Ref<MeshRenderer> bodyGuide;
    Prefab wingPrefab;
    Ref<GameObject> menuFakeShadow;

    // The visible items (tinted per team). Items come from the customization catalogue once it exists;
    // until then they are the template's own head, sword and shield pieces.
    Ref<MeshRenderer> head;
    Ref<MeshRenderer> body;
    Ref<MeshRenderer> sword;
    Ref<MeshRenderer> shield;
    Ref<GameObject> wing;
    AvatarCustomizaion customization;  // the look last given by SetVisual

    Ref<Building> fromBuilding;
    Ref<Building> targetBuilding;
    int bouncesAllowed = 2;
    int bounces = 0;
    bool alive = true;
    bool landing = false;
    float collisionCheckTimer = 0;
    bool flying = false;

    BuildingTeam team() const { return team_; }
    BuildingType type() const { return type_; }
    Building* FromBuilding() const { return fromBuilding.Get(); }
    bool IsArmed() const { return type_ != BuildingType::REGULAR; }
    // The value of one unit: 1 / SafeMultiplier (before the doubling rules).
    static float UnitValue();

    void Init(BuildingTeam newTeam, BuildingType newType, Building* from, Building* to,
              const AvatarCustomizaion& customizaion);
    void SetVisual(BuildingTeam visualTeam, const AvatarCustomizaion& customizaion);
    void MoveToBuilding(Building* b);
    void Bounce(Building* from, Building* next);
    void Fly();
    void Land(float height, std::function<void()> callback = nullptr);
    bool CanBounce() const { return bounces < bouncesAllowed; }
    void Kill();
    void Dance();
    void SetModeAttack(bool attack);
    void ActivateMenuFakeShadow(bool active);
    void Duel(Avatar* other);
    void DowngradeType();
    // Hides the unit and leaves its lane (arrival); Building::IDespawnAvatar pools it later.
    void Retire();

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void DuelCheck();
    void Arrive();
    void EnterLane();
    void LeaveLane();
    void Die();
    friend class AvatarLanes;
    int _laneIndex = -1;    // index in the lane's list, -1 when in none
    void* _lane = nullptr;  // AvatarLanes::Lane*, kept untyped so the header stays small
    Tween _verticalTween;
    Tween _turnTween;
    Sequence _danceSeq;
};

}  // namespace lf
