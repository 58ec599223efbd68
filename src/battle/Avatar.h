// A unit walking (or flying) along a link from its sending building to a target. It arrives at the
// target (Building::OnAvatarArrived), fights units of another team coming the other way between the
// same two buildings, bounces on at a full own building, and dies or dances.
//
// Thousands of units live at once, so a unit keeps no per-frame allocations and no Update of its own:
// the batch (AvatarLanes) moves it, and its duel partners are found through the lanes of the two
// buildings it walks between, not a physics query.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Engine.h"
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

// The world's units, kept as a batch: every unit takes a slot, in the order it was made, with its hot
// state in contiguous arrays (recorded position, duel clock, team, flags, lane). The engine runs the
// batch where the units' own Update calls would fall in the frame (UpdateBatch), so a unit made after a
// building still moves after that building grows, and the frame's events keep their order exactly.
// A walking unit moves with no virtual call and no transform read; flying units, units whose target or
// sender is gone and units outside a lane take the unit's own step.
//
// Lanes: units by the ordered pair of buildings they walk between. Each lane holds the lane of the
// other direction and buckets its units by the distance along its axis, so a duel check looks only at
// the units of the opposite lane within reach of that distance (a handful) instead of the whole lane,
// and picks among those the one a scan of the whole lane in entry order would have met first.
// An engine service: one per world.
class AvatarLanes : public UpdateBatch {
public:
    static constexpr uint32_t kNone = ~uint32_t(0);
    static constexpr float kBucketWidth = 2.0f;

    struct Lane {
        const Building* from = nullptr;
        const Building* to = nullptr;
        Ref<Building> fromRef;
        Ref<Building> toRef;
        Lane* opposite = nullptr;  // the lane to -> from, made with this one
        // Slots of the units on this lane, in the order they entered (leaving swaps the last one in).
        std::vector<uint32_t> units;
        std::array<uint32_t, 5> teamCount{};  // units on the lane by team
        // Buckets of the units by distance along the axis (from's position towards to's), clamped
        // at both ends, so units scattered off the line still sit in some bucket.
        float originX = 0, originZ = 0, axisX = 1, axisZ = 0;
        float start = 0;  // distance of the first bucket's lower edge
        float lastBucket = 0;
        std::vector<std::vector<uint32_t>> buckets;
        float Along(float x, float z) const { return (x - originX) * axisX + (z - originZ) * axisZ; }
        // The bucket of a distance along the axis (written so that a NaN lands in the first one).
        uint32_t BucketAt(float along) const {
            const float b = (along - start) / kBucketWidth;
            return static_cast<uint32_t>(b > 0 ? (b < lastBucket ? b : lastBucket) : 0);
        }
        // Cached for one stretch of the batch (see epoch_): the target's position and whether both
        // buildings still exist. The target's transform is read straight when it has no parent.
        const Transform* toTransform = nullptr;
        uint64_t epoch = 0;
        Vector3 goal{0};
        bool toAlive = false;
        bool fromAlive = false;
    };

    AvatarLanes();
    ~AvatarLanes() override;
    AvatarLanes(const AvatarLanes&) = delete;
    AvatarLanes& operator=(const AvatarLanes&) = delete;

    // The world's batch (made on first use; a fresh engine gets a fresh one).
    static AvatarLanes& Get();
    // The batch if it exists, else null (units leaving during teardown use this).
    static AvatarLanes* Current() { return current_; }

    // The lane of units walking from -> to, or null when none ever walked it.
    const Lane* Find(const Building* from, const Building* to) const;
    // The unit in a slot (a lane's `units`), or null for a slot whose unit is gone.
    Avatar* UnitAt(uint32_t slot) const { return slot < units_.size() ? units_[slot] : nullptr; }
    // The unit a duel check of `unit` standing where it stands now would fight, or null.
    Avatar* OpponentInReach(const Avatar& unit) const;
    // Units standing on a lane.
    size_t LiveCount() const { return live_; }
    // Slots ever taken by units still in the world (live, dying, hidden and pooled ones).
    size_t SlotCount() const { return units_.size(); }

    uint64_t BeginUpdate() override;
    uint64_t UpdateUntil(uint64_t limit) override;

private:
    friend class Avatar;
    enum Flag : uint8_t {
        kStarted = 1,  // its Start has run
        kEnabled = 2,  // between OnEnable and OnDisable: active and enabled
        kAlive = 4,
        kLanding = 8,
        kFlying = 16,
        kRooted = 32,  // its transform has no parent (set on entering a lane): world = local
    };

    // The hot state of one slot, read and written by every frame's walk: two slots share a cache line.
    struct Walker {
        float x = 0, y = 0, z = 0;  // where the unit stood at its last move, as duels see it
        float height = 0;           // the transform's height while it walks (tweens set it)
        float timer = 0;            // the duel clock (collisionCheckTimer)
        uint32_t bucket = kNone;    // its bucket on the lane
        Lane* lane = nullptr;
        uint8_t flags = 0;
        BuildingTeam team = BuildingTeam::NONE;  // the team the unit entered its lane with
    };

    uint32_t Register(Avatar* a);
    void Unregister(uint32_t slot);
    void Enter(uint32_t slot, Building* from, Building* to, const Vector3& pos);
    void Leave(uint32_t slot);
    // Records where a unit on a lane stands now (after it moved).
    void Record(uint32_t slot, const Vector3& pos);
    static constexpr uint8_t kRuns = kStarted | kEnabled | kAlive;
    void SetFlag(uint32_t slot, Flag f, bool on) {
        uint8_t& flags = walk_[slot].flags;
        flags = on ? static_cast<uint8_t>(flags | f) : static_cast<uint8_t>(flags & ~f);
        // The walk visits only the slots whose bit is set: those of units that take a step.
        const uint64_t bit = uint64_t(1) << (slot & 63);
        uint64_t& word = runnable_[slot >> 6];
        word = (flags & (kRuns | kLanding)) == kRuns ? word | bit : word & ~bit;
    }
    float& Timer(uint32_t slot) { return walk_[slot].timer; }
    Lane& At(Building* from, Building* to);
    void Refresh(Lane& lane);
    void MoveBucket(uint32_t slot, Walker& w, uint32_t to);
    // One frame of the unit in a slot: the walk on the batch's arrays, or the unit's own step.
    void Walk(uint32_t slot, float dt);
    // The unit of a team other than `team` on `lane` within duel reach of p that a scan of the lane in
    // entry order would meet first, or null.
    Avatar* FindOpponent(const Lane* lane, BuildingTeam team, const Vector3& p) const;
    // Writes the positions of the units moved since the last flush to their transforms: before any
    // game code runs, so it always finds them where they stand.
    void FlushMoved();
    void Compact();

    struct Key {
        ObjectId from;
        ObjectId to;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, std::unique_ptr<Lane>, KeyHash> lanes_;  // lanes never move once made

    // Slots, in update order.
    std::vector<Walker> walk_;
    std::vector<uint64_t> order_;
    std::vector<Avatar*> units_;
    std::vector<Transform*> transforms_;
    std::vector<uint32_t> laneIndex_;
    std::vector<uint32_t> bucketIndex_;
    std::vector<uint64_t> runnable_;  // a bit per slot: the unit takes a step this frame
    std::vector<uint32_t> moved_;     // slots whose transforms wait for FlushMoved
    size_t movedCount_ = 0;

    size_t cursor_ = 0;   // next slot of this frame's update
    uint64_t epoch_ = 1;  // bumped whenever game code ran that may have changed buildings
    bool holes_ = false;  // slots of destroyed units wait for Compact
    size_t live_ = 0;
    Engine* engine_ = nullptr;
    int sceneListener_ = 0;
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
    // Where the pieces sit on the unit's own object (its attachment points are that object).
    static constexpr Vector3 kHeadOffset{0, 0.4f, 0};
    static constexpr Vector3 kBackpackOffset{0, 0.3f, -0.12f};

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
    Ref<MeshRenderer> menuFakeShadow;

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
    // Read freely; changed only by the unit's own calls (the batch keeps a copy of each).
    bool alive = true;
    bool landing = false;
    bool flying = false;
    // Seconds of game time since the last duel check (kept by the batch).
    float collisionCheckTimer() const;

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

    ~Avatar() override;
    void Attached() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AvatarLanes;
    // One frame of the unit, as the batch runs it for units off the walking path.
    void Step();
    void DuelCheck(const Vector3& p);
    void Arrive();
    void EnterLane();
    void LeaveLane();
    void Die();
    void StartLanding(float height);
    void Landed();
    void SetAlive(bool v);
    void SetLanding(bool v);
    void SetFlying(bool v);
    AvatarLanes* _lanes = nullptr;  // the batch holding this unit's slot
    uint32_t _slot = ~uint32_t(0);
    std::function<void()> _landed;  // what the landing under way calls when it is down
    Ref<Building> _arrivesAt;       // the building a landing flyer arrives at
    Tween _verticalTween;
    Tween _turnTween;
    Sequence _danceSeq;
};

}  // namespace lf
