// A unit walking (or flying) along a link from its sending building to a target. It arrives at the
// target (Building::OnAvatarArrived), fights units of another team coming the other way between the
// same two buildings, bounces on at a full own building, and dies or dances.
//
// A battle can hold a hundred thousand units, so a unit is not a scene object: it is a record of the
// world's unit batch (AvatarLanes), which keeps its hot state in contiguous arrays, moves it, pools it
// and hands the renderer what it draws. Its duel partners are found through the lanes of the two
// buildings it walks between, not a physics query. Only the collider of a player's unit while it can
// pick up coins is a scene object; a weapon it loses flies as a record of WeaponFlights.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/DueQueue.h"
#include "platform/Engine.h"
#include "platform/Figures.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Presentation.h"
#include "platform/Tween.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class GameObject;
class Avatar;

// One visible piece of a unit, in the unit's own space (it has no scale): the piece's origin and the box
// its mesh fills around that origin.
struct AvatarPiece {
    const char* mesh;
    Vector3 origin;
    Bounds bounds;
};

// The world's units, kept as a batch: every unit takes a slot, in the order it was made, with its hot
// state in contiguous arrays (position, duel clock, team, flags, lane). The engine runs the batch where
// the units' own Update calls would fall in the frame (UpdateBatch), so a unit made after a building
// still moves after that building grows, and the frame's events keep their order exactly.
// A walking unit moves with no virtual call; flying units, units whose target or sender is gone and
// units outside a lane take the unit's own step.
//
// Lanes: units by the ordered pair of buildings they walk between. Each lane holds the lane of the
// other direction and buckets its units by the distance along its axis, so a duel check looks only at
// the units of the opposite lane within reach of that distance (a handful) instead of the whole lane,
// and picks among those the one a scan of the whole lane in entry order would have met first.
//
// The pool: units that are done wait hidden (Despawn with a delay, in the order asked, by due time)
// and are then idle; Spawn takes the most recently idle one, or makes a new one. Prewarmed units come
// out in the order they were made, after the ones already idle. A unit never goes away before its
// scene does: every slot lives until the scene is left, so a unit pointer stays good until then.
// An engine service: one per world.
class AvatarLanes : public UpdateBatch, public FigureSource {
public:
    static constexpr uint32_t kNone = ~uint32_t(0);
    static constexpr uint16_t kNoBucket = 0xFFFF;
    static constexpr float kBucketWidth = 2.0f;
    // A bucket keeps its units in a few lists, so a duel check can follow them side by side and their
    // memory reads overlap (a power of two).
    static constexpr uint32_t kListsPerBucket = 2;

    struct Lane {
        const Building* from = nullptr;
        const Building* to = nullptr;
        Ref<Building> fromRef;
        Ref<Building> toRef;
        Lane* opposite = nullptr;  // the lane to -> from, made with this one
        uint32_t index = kNone;    // its number in the batch (what a walker holds)
        // Slots of the units on this lane, in the order they entered (leaving swaps the last one in).
        std::vector<uint32_t> units;
        std::array<uint32_t, 5> teamCount{};  // units on the lane by team
        // Buckets of the units by distance along the axis (from's position towards to's), clamped
        // at both ends, so units scattered off the line still sit in some bucket.
        float originX = 0, originZ = 0, axisX = 1, axisZ = 0;
        float start = 0;  // distance of the first bucket's lower edge
        float lastBucket = 0;
        // The first unit of each of a bucket's lists (kNone: empty), kListsPerBucket a bucket, a unit in
        // the list its slot number picks; the lists are linked through the units' walkers, so moving
        // between buckets never allocates. At most kNoBucket buckets.
        std::vector<uint32_t> buckets;
        uint32_t& Head(uint16_t bucket, uint32_t slot) {
            return buckets[bucket * kListsPerBucket + (slot & (kListsPerBucket - 1))];
        }
        float Along(float x, float z) const { return (x - originX) * axisX + (z - originZ) * axisZ; }
        // The bucket of a distance along the axis (written so that a NaN lands in the first one).
        uint16_t BucketAt(float along) const {
            const float b = (along - start) / kBucketWidth;
            return static_cast<uint16_t>(b > 0 ? (b < lastBucket ? b : lastBucket) : 0);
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
    // The batch if it exists, else null.
    static AvatarLanes* Current() { return current_; }

    // A unit at pos, shown, facing along +z: the most recently idle one, or a new one.
    static Avatar* Spawn(const Vector3& pos);
    // Hidden now and idle, or after `delay` seconds of scaled time (only the use it was asked for: a
    // unit spawned again meanwhile keeps its new life). A unit already idle is left alone.
    static void Despawn(Avatar* unit, float delay = 0);
    // Makes units until `count` are idle.
    static void Prewarm(int count);

    // The lane of units walking from -> to, or null when none ever walked it.
    const Lane* Find(const Building* from, const Building* to) const;
    // The unit in a slot, or null past the end.
    Avatar* UnitAt(uint32_t slot) const { return slot < units_.size() ? units_[slot] : nullptr; }
    // The unit a duel check of `unit` standing where it stands now would fight, or null.
    Avatar* OpponentInReach(const Avatar& unit) const;
    // Units standing on a lane.
    size_t LiveCount() const { return live_; }
    // Units made in this scene (walking, dying, hidden and idle ones).
    size_t SlotCount() const { return units_.size(); }
    size_t IdleCount() const { return idle_.size(); }
    size_t PendingDespawns() const { return pending_.size(); }
    // Calls f(Avatar&) for every shown unit, in the order they were made.
    template <class F>
    void ForEachShown(F&& f) const {
        for (Avatar* a : units_)
            if (Shown(*a)) f(*a);
    }
    // Shown units, in the order they were made (a copy: the calls may spawn and despawn).
    std::vector<Avatar*> Shown() const;

    uint64_t BeginUpdate() override;
    uint64_t UpdateUntil(uint64_t limit) override;
    void ListFigures(std::vector<Figure>& out) const override;

private:
    friend class Avatar;
    enum Flag : uint8_t {
        kStarted = 1,  // shown at the start of a frame since it was made
        kEnabled = 2,  // shown
        kAlive = 4,
        kLanding = 8,
        kFlying = 16,
        kCollider = 32,  // its coin collider follows it
    };

    // The hot state of one slot, read and written by every frame's walk, and its place on its lane. What
    // another unit's duel check reads of it (where it stands, its bucket's next unit, its entry number and
    // team) comes first, so passing over a unit in a crowded bucket costs one memory read.
    struct Walker {
        float x = 0, y = 0, z = 0;  // x, z: where the unit stands; y: its height at its last move, as
                                    // duels see it
        uint32_t next = kNone;      // the next unit of its bucket, kNone at the end
        uint32_t entry = kNone;     // its index in its lane's units (its entry order)
        uint8_t team = 0;           // the team the unit entered its lane with (a BuildingTeam)
        uint8_t flags = 0;
        uint16_t bucket = kNoBucket;  // its bucket on the lane
        float height = 0;             // where it stands: its height now (tweens set it)
        float timer = 0;              // the duel clock (collisionCheckTimer)
        uint32_t prev = kNone;        // the unit before it in its bucket, kNone for the bucket's first
        uint32_t lane = kNone;        // its lane's number (laneAt_), kNone off a lane
        BuildingTeam Team() const { return static_cast<BuildingTeam>(team); }
    };
    static_assert(sizeof(Walker) == 40);
    struct Pending {
        uint32_t slot;
        uint32_t generation;
    };
    // Which way a unit faces (degrees about the vertical axis) and the turn under way: kept beside the
    // other slots' so the turn tweens of a big fight's dying units write a dense array.
    struct Facing {
        float yaw = 0;
        float turnFrom = 0, turnTo = 0;
    };

    static bool Shown(const Avatar& a);
    Avatar* Make();
    void Show(uint32_t slot, bool shown);
    void DespawnNow(Avatar* a);
    void StepDespawns();
    void Clear();
    void Enter(uint32_t slot, Building* from, Building* to);
    void Leave(uint32_t slot);
    // Where a unit stands now: its duel view too when it is on a lane.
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
    void MoveBucket(uint32_t slot, Walker& w, uint16_t to);
    void Link(Lane& lane, uint32_t slot, uint16_t bucket);
    void Unlink(Lane& lane, uint32_t slot, uint16_t bucket);
    Lane* LaneOf(const Walker& w) const { return w.lane == kNone ? nullptr : laneAt_[w.lane]; }
    // One frame of the unit in a slot: the walk on the batch's arrays, or the unit's own step.
    void Walk(uint32_t slot, float dt);
    // The unit of a team other than `team` on `lane` within duel reach of p that a scan of the lane in
    // entry order would meet first, or null.
    Avatar* FindOpponent(const Lane* lane, BuildingTeam team, const Vector3& p) const;

    struct Key {
        ObjectId from;
        ObjectId to;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, std::unique_ptr<Lane>, KeyHash> lanes_;  // lanes never move once made
    std::vector<Lane*> laneAt_;        // lanes by number (null: dropped, its number free)
    std::vector<uint32_t> freeLanes_;  // numbers of dropped lanes

    // Units live in chunks, so a unit never moves; slots in the order they were made (update order).
    static constexpr size_t kChunk = 512;
    std::vector<std::unique_ptr<Avatar[]>> chunks_;
    std::vector<Avatar*> units_;
    std::vector<Walker> walk_;
    std::vector<Facing> facing_;
    std::vector<uint64_t> order_;
    std::vector<uint64_t> runnable_;   // a bit per slot: the unit takes a step this frame
    std::vector<uint32_t> unstarted_;  // slots made since the last frame began
    std::vector<uint32_t> idle_;       // the pool: spawns take from the back
    DueQueue<Pending> pending_;        // delayed despawns
    std::vector<Pending> due_;

    size_t cursor_ = 0;   // next slot of this frame's update
    uint64_t epoch_ = 1;  // bumped whenever game code ran that may have changed buildings
    size_t live_ = 0;
    Engine* engine_ = nullptr;
    int sceneListener_ = 0;
    int leaveListener_ = 0;
    int hookId_ = 0;
    static inline AvatarLanes* current_ = nullptr;
};

class alignas(64) Avatar {
public:
    static constexpr float kSpeed = 5.0f;            // world units per second at game speed 1
    static constexpr float kDuelInterval = 0.1f;     // seconds between duel checks
    static constexpr float kDuelRadius = 0.6f;       // look-around radius of the check
    static constexpr float kColliderRadius = 0.25f;  // the unit's own collider
    static constexpr float kArriveWalking = 0.75f;
    static constexpr float kArriveFlying = 1.0f;
    static constexpr float kImmortalKillDistance = 2.0f;
    static constexpr float kFlyHeight = 3.0f;
    // Where the pieces sit on the unit.
    static constexpr Vector3 kHeadOffset{0, 0.4f, 0};
    static constexpr Vector3 kBackpackOffset{0, 0.3f, -0.12f};
    static constexpr Vector3 kSwordOffset{0.2f, 0.25f, 0.05f};
    static constexpr Vector3 kShieldOffset{-0.2f, 0.22f, 0.05f};

    // The pieces, in drawing order: the body first, the menu shadow last.
    enum Piece : uint8_t { kBody, kHead, kSword, kShield, kWing, kShadow, kPieceCount };
    static const AvatarPiece& PieceOf(Piece p);

    BuildingTeam team_ = BuildingTeam::NONE;
    BuildingType type_ = BuildingType::REGULAR;
    Ref<Building> fromBuilding;
    Ref<Building> targetBuilding;
    int bouncesAllowed = 2;
    int bounces = 0;
    bool HasSword = false;
    bool HasShield = false;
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
    // Hides the unit and leaves its lane (arrival); Building::DespawnAvatar pools it later.
    void Retire();
    // Whether the unit carries its coin collider (a player's unit while the level has coins left).
    void SetCollectsCoins(bool on);
    bool CollectsCoins() const { return _collects; }

    // Where it stands and which way it faces (about the vertical axis, degrees; 0 faces +z).
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    float yaw() const;
    Quaternion rotation() const;
    Vector3 forward() const;
    // Shown in the world: between Spawn and Retire or Despawn.
    bool shown() const { return _shown; }
    bool idle() const { return _idle; }
    uint32_t slot() const { return _slot; }
    // Its use: a new one at every spawn.
    uint32_t spawnGeneration() const { return _generation; }

    // What the renderer draws.
    FigureAnimation animation() const { return _animation; }
    float animationSpeed() const { return _animationSpeed; }
    float runCycleOffset() const { return _runCycleOffset; }
    bool attackMode() const { return _attackMode; }
    int deadPose() const { return _deadPose; }
    bool HasWing() const { return _wing; }
    bool ShowsMenuShadow() const { return _menuShadow; }
    BuildingTeam visualTeam() const { return _visualTeam; }
    const MaterialPtr& material() const { return _material; }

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
    void SetHeight(float y);
    void FlyOut(Piece weapon);
    void TurnTo(float yaw, float duration, float delay = 0);
    void KillTweens();
    void SyncCollider();

    // What a unit's life (spawn, walk, arrival, duel, death) touches fills its first two cache lines
    // (the public fields above included); what only flyers, dancers, coin collectors and the menu use
    // comes after.
    FigureAnimation _animation = FigureAnimation::Run;
    uint8_t _deadPose = 0;
    uint32_t _slot = ~uint32_t(0);
    uint32_t _generation = 0;
    AvatarLanes* _lanes = nullptr;  // the batch holding this unit's slot
    MaterialPtr _material;
    Tween _verticalTween;
    Tween _turnTween;
    Sequence _danceSeq;
    float _animationSpeed = 1;
    float _runCycleOffset = 0;
    BuildingTeam _visualTeam = BuildingTeam::NONE;
    bool _wing = false;
    bool _collects = false;
    bool _shown = false;
    bool _idle = false;
    bool _attackMode = false;
    bool _menuShadow = false;
    std::function<void()> _landed;  // what the landing under way calls when it is down
    Ref<Building> _arrivesAt;       // the building a landing flyer arrives at
    Ref<GameObject> _collider;      // its coin collider's object, made the first time it is needed
    float _danceBase = 0;           // the height a dance jumps from
};

// The component on a unit's coin collider object: which unit it follows (for as long as the scene lasts).
class AvatarCollider : public Component {
public:
    Avatar* unit = nullptr;
};

}  // namespace lf
