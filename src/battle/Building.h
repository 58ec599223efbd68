// A tower of the level map: its score (a float, shown as an integer and as a stack of floors), its
// team and kind, its growth clock, its outgoing links and the units it sends along them.
//
// Set up by the level loader (Setup, then Init) before its creation step runs in Start. Every frame it
// grows while CanUpdate and not frozen; a growth tick adds a point, or, when the building holds links,
// sends units instead (SpawnAvatar). Units arriving call OnAvatarArrived, which adds to or takes from
// the score and captures the building when its exact score falls below zero.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Presentation.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "util/GameTypes.h"

namespace lf {

class Avatar;
class BoxCollider;
class BuildingAttachment;
class BuildingAttachmentIce;
class BuildingAttachmentMystery;
class BuildingAttachmentWings;
class BuildingConnectionLine;
class Coin;
class BuildingMid;
class BuildingUi;
class SetMaterialColor;

class Building : public Component {
public:
    enum class FreezeOrigin : int { POWER_UP = 0, ICE_TORNADO = 1 };

    // Geometry of the classic templates (see BattlePrefabs.h).
    static constexpr float kTopOffsetAboveFloors = 0.9f;  // GetTopPositionCalculated above the last floor
    static constexpr float kExtraColliderHeight = 2.5f;   // taller tap target while collecting crowns
    static constexpr int kScorePerFloor = 6;
    // The most floor objects one building draws. Far above a designed level's 999-point cap (166 floors),
    // so only a score pushed past its maximum (a huge start bonus from the tuning) reaches it: the tower
    // then stops growing on screen instead of spawning an object per few points.
    static constexpr int kMaxFloors = 200;

    // ---- state, in the order the game's data model lists it ----------------------------------------
    float _score = 0;
    BuildingTeam team = BuildingTeam::NONE;
    BuildingType buildingType = BuildingType::REGULAR;
    int id = 0;
    bool isMysteryBuilding = false;
    bool isFlyingBuilding = false;
    uint32_t raycastMask = 0;
    uint32_t wallMask = 0;

    // Presentation, set up by the template.
    Prefab connectionLineTemplate;
    Ref<BuildingUi> ui;
    Ref<ParticleEffect> conqueredParticle;
    Ref<ParticleEffect> coinShowerParticle;
    Ref<MeshRenderer> bottom;  // base piece
    Ref<MeshRenderer> top;     // roof
    Prefab midPrefab;
    std::vector<Ref<BuildingMid>> mids;  // bottom to top
    std::vector<Ref<MeshRenderer>> windows;
    Ref<BoxCollider> boxCol;
    Ref<ParticleEffect> powerUpParticle;
    Ref<ParticleEffect> startSizeParticle;
    Ref<GameObject> powerUpContainer;
    Prefab iceAttachmentPrefab;
    Prefab mysteryAttachmentPrefab;
    Prefab wingsAttachmentPrefab;
    Ref<GameObject> crown;
    Ref<Coin> coin;
    Ref<SetMaterialColor> arrowSelection;
    Ref<SetMaterialColor> snapSelection;
    Ref<SpriteRenderer> _reactionEmojiSprite;

    int startingScore = 20;
    int maxScore = 65;

    // Golden tower.
    Ref<TextLabel> _goldenTowerTimerText;
    Ref<MeshRenderer> _goldenTowerMesh;
    Prefab _goldenTowerFXPrefab;
    Prefab _goldenLineFXPrefab;
    Ref<GameObject> _goldenTowerActiveBoostFX;
    Ref<Building> _goldenTowerConnectedBuilding;
    std::vector<Ref<GameObject>> _goldenTowerLineFx;

    std::set<FreezeOrigin> _freezeOrigins;
    std::map<int, FreezeOrigin> _freezeHolds;  // live holds by id (AddFreezeHold)
    int _nextFreezeHold = 0;
    bool CanUpdate = false;  // growth runs only while true
    bool Immortal = false;   // enemy units take nothing (shield)
    int maxConnectionCount = 1;
    float growthRate = 0.5f;
    float extraGrowthByConnections = 0;
    float extraGrowthByHeight = 0;
    float scoreGrowth = 0;
    int avatarsSpawned = 0;
    int avatarsbounced = 0;
    float powerUpMultiplier = 1;
    bool hasCoinToGive = false;
    bool selectionAvailable = false;
    bool snapSelectionAvailable = false;
    Ref<BuildingAttachmentIce> iceEffect;
    Ref<BuildingAttachmentMystery> mysteryEffect;
    Ref<BuildingAttachmentWings> wings;
    std::vector<Ref<Building>> connectedBuildings;
    std::vector<Ref<BuildingConnectionLine>> connectionLines;
    std::optional<std::vector<Ref<Building>>> buildingsInRange;
    Tween _emojiReactionTweener;
    bool _allowExtraColliderHeight = false;
    bool _collectinCrown = false;

    Event<Building*, BuildingTeam, Building*> OnCaptured;  // (building, old team, capturing unit's source)
    // (building, old team): knocked to zero by something that is not a unit (a meteor, a hazard); the
    // building is neutral and holds no links when it is raised.
    Event<Building*, BuildingTeam> OnNeutralized;
    Event<Building*> OnResized;

    // ---- properties ----------------------------------------------------------------------------------
    // The score as an integer: truncated when within 0.01 above a whole number, else rounded up.
    int Score() const { return ScoreOf(_score); }
    static int ScoreOf(float score);
    int ConnectionCount() const { return static_cast<int>(connectedBuildings.size()); }
    int ID() const { return id; }
    int StartingScore() const { return startingScore; }
    int MaxScore() const { return maxScore; }
    bool IsFlying() const { return isFlyingBuilding; }
    bool IsMystery() const { return isMysteryBuilding; }
    bool IsGolden() const { return buildingType == BuildingType::GOLDEN; }
    bool Frozen() const { return !_freezeOrigins.empty(); }
    bool SelectionAvailable() const { return selectionAvailable; }
    void SetSelectionAvailable(bool available);  // shows arrowSelection in the team's selector colour
    bool SnapAvailable() const { return snapSelectionAvailable; }
    void SetSnapAvailable(bool available);  // shows snapSelection in the team's light colour
    Vector3 position() const;

    // ---- set-up and lifecycle ------------------------------------------------------------------------
    // What the level loader sets before the creation step (and again when it swaps building data).
    void Setup(BuildingTeam newTeam, BuildingType type, int newStartingScore, int newMaxScore, int newId,
               bool isMystery, bool isFlying);
    // CanUpdate on, power-up off, every freeze origin removed, tap finger hidden.
    void Init();
    void Start() override;   // the creation step
    void Update() override;  // growth
    void OnDestroy() override;

    // ---- score, team, floors -------------------------------------------------------------------------
    void IncreaseScore(float amount);  // capped at maxScore, no lower bound
    void SetTeam(BuildingTeam newTeam);
    void RefreshHeight(bool attacked);
    void PlayAllFallBricks();
    void TopUp();
    void GrowStartSize(int increment);
    void SetPowerUp(bool powerUp);
    void SetImmortal(bool immortal) { Immortal = immortal; }
    void SetFreeze(bool freeze, FreezeOrigin origin);
    void UnFreeze();
    // A timed freeze that ends on its own (a freeze power-up): each hold freezes the building with its
    // origin and is released by its id alone, so one freeze ending never thaws a later one of the same
    // origin. SetFreeze(false, origin) still thaws the origin at once and forgets its holds. Returns the
    // hold's id (never 0).
    int AddFreezeHold(FreezeOrigin origin);
    // Releases a hold: false when it was already gone (the origin was thawed meanwhile).
    bool ReleaseFreezeHold(int holdId);
    // The building turns neutral with no links and raises OnNeutralized (nothing when already neutral).
    // For score lost to something other than units; a unit that takes a building captures it.
    void Neutralize();
    void ShowTapFinger(bool show);
    void ShowConnectionsUi(bool show);
    Vector3 GetTopPosition() const;
    Vector3 GetTopPositionCalculated() const;
    // Where the roof comes to rest on the current stack (GetTopPosition while it is still moving there).
    Vector3 RoofRestPosition() const;
    float GetGrowthTickRate();
    void UpdateMaterial();
    void UpdateGoldenTowerMaterial();
    void UpdateScoreText();
    void RefreshConnections();
    void RefreshBoxCollider();
    BuildingAttachment* AddBuildingAttachment(const Prefab& attachmentTemplate);

    // ---- crown, coin, reactions ----------------------------------------------------------------------
    void AnimateCrown(bool show);
    bool HasCrownToCollect() const;
    void CollectCrown();
    // End-of-level animation of the prolonged win; fills in with the end sequences.
    // The prolonged win's flourish: the base, each floor from the bottom 0.05 s after the one below, then
    // the roof, each punched in scale. Returns the seconds until the roof's punch starts.
    float JumpAndSpinAnimation();
    void DoCoinShowerEffect();
    void ShowReaction(const std::string& sprite);
    // The coin this building carries is taken (collected for the player, or lost).
    void GiveUpCoin(bool collected);

    // ---- golden tower --------------------------------------------------------------------------------
    void OnGoldenTowerLinked(Building* target);
    void ActivateGoldenTowerBoost(const Prefab& effect);
    void DeactivateGoldenBoost();

    // ---- links ---------------------------------------------------------------------------------------
    bool AttemptConnectTo(Building* target);
    bool AttemptDisconnectFrom(Building* target);
    void DisconnectAll();
    // Cuts every outgoing link crossed by the swipe segment (world x, z); true if any was cut.
    bool AttemptCut(Vector2 from, Vector2 to);
    bool IsConnectedTo(const Building* other) const;
    bool CanConnectToMoreBuildings() const;
    bool CanReachBuilding(const Building* other) const;
    bool CanReachSpot(Vector3 spot) const;
    uint32_t GetMask() const;
    const std::vector<Ref<Building>>& GetBuildingsInReach();
    void ClearBuildingsInRangeCache() { buildingsInRange.reset(); }
    std::vector<Building*> GetConnectedBuildingsTo() const;
    BuildingConnectionLine* GetLineTo(const Building* target) const;

    // ---- units ---------------------------------------------------------------------------------------
    Building* GetNextConnectedBuilding() const;
    Routine SpawnAvatar();
    void OnAvatarArrived(Avatar* avatar);
    Routine IDespawnAvatar(Avatar* avatar);
    // Units sent and units passed on, over the building's life (simulator counters).
    int AvatarsSent() const { return avatarsSpawned; }

private:
    void ConnectTo(Building* target);
    void DisconnectFrom(Building* b);
    void GrowthTick();
    void Capture(Avatar* avatar);
    void LoseMystery();
    void PlaceReactionSprite();
    float StackTop() const;
    // The world height of a floor's top (GetTopPosition), kept while the top floor stays as it is.
    float TopOfFloor(const BuildingMid& m) const;
    struct TopCache {
        ObjectId floor;
        Vector3 position{0}, scale{0}, parentPosition{0}, parentScale{0};
        Quaternion rotation{0, 0, 0, 0}, parentRotation{0, 0, 0, 0};
        float top = 0;
    };
    mutable TopCache _topCache;
    bool _started = false;
    void DespawnAvatar(Avatar* avatar);
    void SyncOwnCollider() const;
    bool _reactionStarted = false;
    Tween _crownTween;
};

}  // namespace lf
