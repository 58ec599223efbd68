// The campaign world map of story mode: a chain of island nodes, one per campaign level, joined by roads
// over the water, with a small hero (the map avatar) standing on the node of the level to play. The
// camera looks down at that node and the main menu lies over it. Each time the story home scene opens
// the manager builds the part of the chain around the player and plays the entry animation of how the
// last visit ended (WorldMapStep: a fresh start, a win, a loss, a section unlocked). Play bumps the
// avatar into its node, fades to black and loads the level.
//
// With stars on (ProgressionStarsConfig) the campaign is cut into sections that end at a lock node: the
// map shows the current section and three nodes beyond it, each node shows its stars, the overview (the
// map view) scrolls over the section, any unlocked node can be picked to replay it (GameManager's pick,
// which never lowers the progress), and the next section opens with enough stars or a rewarded video.
// Without stars the map shows a window of nodes around the player.
//
// The screens (MapUi) follow the map through its events and command it; the manager knows no screen.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "progression/RegionsManager.h"
#include "util/GameTypes.h"

namespace lf {

class Animator;
class Camera;
class GameManager;
class MeshRenderer;
class UiImage;

// A region look of the map: how a node's island is coloured, which props stand on it, the colour of the
// water around it, and which in-level region its levels are played in.
struct ProgressMapRegionDatas {
    RegionsManager::VisualRegion m_RegionInGame = RegionsManager::VisualRegion::FOREST;
    bool m_RandomRot = true;
    Vector2 m_ScaleMultiplyBetween{0.8f, 1.2f};
    Color m_ColorIsland{0.45f, 0.72f, 0.38f, 1};
    Color m_ColorShore{0.93f, 0.86f, 0.66f, 1};
    Color m_WaterColor{0.32f, 0.7f, 0.86f, 1};

    // The island's look on its renderers.
    void SetIslsand(MeshRenderer& top, MeshRenderer& shore) const;
    // A prop of the look at a point under parent, turned and scaled at random (the map's own generator).
    GameObject* CreateProps(const Vector3& localPosition, Transform& parent, uint32_t seed) const;
    void SetWaterMat(MeshRenderer& water) const;
    void LoadRegionLevel() const;
};

// The layout of the map (the designer's values of the scene).
struct ProgressMapDatas {
    int _RangeLevelGeneration = 6;
    int _SpacingX = 3;
    int _SpacingY = 4;
    Vector2 _MultiplicatorOffsetLeftRight{1, 1};
    float _NodeRotRight = -12;
    float _NodeRotLeft = 12;
    int _NodeGroupRange = 5;
    Vector2 _MultiplicatorChangeGroup{0.4f, 1.5f};
    int _NodeDifferenceAtStart = 3;
    float _DelayBeforeFocusAtStart = 1.2f;
    float _TransitionDuration = 1.0f;
    float _MapTransitionDuration = 0.8f;
    Vector3 _TargetNodePositionOffset{0, 12.5f, -10.5f};
    Vector3 _TargetNodeLargePositionOffset{0, 17, -13};
    Vector3 _TargetNodeMapPositionOffset{0, 29, -13};
    Vector3 _TargetNodeRotationOffset{48, 0, 0};
    Vector3 _TargetNodeLargeRotationOffset{52, 0, 0};
    Vector3 _TargetNodeMapRotationOffset{64, 0, 0};
    int _DefaultFov = 50;
    int _LargeFov = 60;
    Vector3 _ShopPositionOffset{0, 4.5f, -5.5f};
    Vector3 _ShopRotationOffset{32, 0, 0};
    Vector3 _AvatarPositionOffset{0, 0.3f, -0.9f};
    Vector3 _AvatarRotationOffset{0, 180, 0};
    float _AvatarSpeed = 4;
    int _NextRegionEvery = 15;
    std::vector<ProgressMapRegionDatas> _RegionDatas;

    // The five looks in region order (forest, beach, ice, lava, desert).
    static ProgressMapDatas Default();
};

// One island node.
class MapNode : public Component {
public:
    ProgressMapRegionDatas m_RegionDatas;
    int m_Level = 0;
    int m_NbStarsEarned = 0;
    bool m_IsLocked = false;
    bool m_SectionLock = false;  // the lock marker shows
    bool m_ShowStars = false;    // the stars layout and an unlocked node
    Ref<MeshRenderer> m_BaseRenderer, m_Shore, m_TowerBase, m_TowerRoof;
    Ref<GameObject> m_Environment;

    // Level, lock state, colours, the island and its stars, from the map's state.
    void UpdateNode(int level);
    void UnlockLevel();
    void LockLevel();
    void SetSectionLockActive(bool active);
    // The player's colours (unlocked) or the opponent's (locked), as the battle's buildings wear them.
    void SetColorNode(bool unlockedColor);
    void BumpNode(float duration, float strength, int vibrato, std::function<void()> callback = nullptr);
    void BumpCantSelectNode();
    void BumpSelectNode();
    // The point the avatar stands on and the camera aims at.
    Vector3 Position() const;

private:
    Tween _bump, _shake;
};

// The map's hero.
class AvatarController : public Component {
public:
    Ref<Animator> m_AvatarAnimator;
    Ref<GameObject> m_Model;
    Ref<GameObject> m_FightParticles;

    static AvatarController* Create(Transform* parent);

    void MoveTo(const Vector3& position, float speed, std::function<void()> callback);
    void ExpulseCharacterTo(const Vector3& position, float speed, std::function<void()> callback);
    void TeleportToLevel(const Vector3& position);
    void LookAtCamera();
    bool IsFight() const { return _fight; }
    void SetFight(bool fight);
    bool IsDance() const { return _dance; }
    void SetDance(bool dance);
    bool IsMoving() const { return _move.IsActive(); }
    const std::string& State() const;

private:
    void Play(const char* state);
    bool _fight = false, _dance = false;
    Tween _move, _turn;
};

class WorldMapManager : public Component {
public:
    // How the last visit ended, carried into the next build of the map; never saved.
    static inline WorldMapStep s_WorldMapStep = WorldMapStep::START;
    static constexpr float kMapViewSmoothing = 0.1f;
    static constexpr float EXPULSION_RATIO = 0.5f;

    static WorldMapManager* Instance();
    // Creates the map of the story home scene (its camera, water, nodes, roads and avatar); it builds
    // itself and plays its entry animation when it starts.
    static WorldMapManager* Create();

    ProgressMapDatas m_Datas = ProgressMapDatas::Default();
    const ProgressMapDatas& Datas() const { return m_Datas; }
    AvatarController* Avatar() const { return _avatar.Get(); }
    Camera* MainCamera() const { return _camera.Get(); }

    // ---- what the screens follow
    // ---------------------------------------------------------------------------
    Event<bool> MapViewShown;        // the map view opens (true) or closes (false)
    Event<> UnlockPopupRequested;    // the unlock popup of the section's lock is due
    Event<bool> OkButtonShown;       // the map view's OK button
    Event<bool, float> LogoFade;     // the main menu's title fades in (true) or out over the seconds
    Event<bool, float> ContentFade;  // the main menu's buttons fade (and stop taking taps while out)

    // ---- the map
    // -------------------------------------------------------------------------------------------
    void InitMap();
    MapNode* GenerateNode(int level);
    MapNode* Node(int level) const;
    const std::map<int, Ref<MapNode>>& Nodes() const { return m_Nodes; }
    // The node the avatar stands on: the level Play starts.
    int CurrentLevel() const;
    bool StarsLayout() const;
    int SectionStartLevel() const { return _sectionStartNodeLevel; }
    int SectionLockedLevel() const { return _sectionLockedLevel; }
    // The section's lock is still closed (the player may not play its lock level yet).
    bool SectionLockClosed() const;
    void SetupWaterMaterial(int level);
    void BlackFade(bool show, float duration, std::function<void()> callback = nullptr);
    float BlackAlpha() const;
    void CameraFocusNode(int level, bool isLarge, bool smooth = true, Ease ease = Ease::InOutSine,
                         std::function<void()> callback = nullptr);
    void ChangeFov(int value, bool smooth = true, Ease ease = Ease::InOutSine);
    void CameraShopFocus(bool open);
    bool FollowAvatar() const { return m_FollowAvatar; }
    void SetFollowAvatar(bool follow);

    // ---- play and the entry animations
    // -----------------------------------------------------------------------
    void OnButtonStart();
    void StartGame();
    void WinGame();
    void LoseGame();
    void UnlockGame();
    // The entry animation is over (the menu or the map view is up).
    bool EntryDone() const { return _entryDone; }

    // ---- the map view
    // ------------------------------------------------------------------------------------------
    void DisplayAsMap();
    void DisplayAsHome();
    bool IsMapView() const { return _mapView; }
    // A vertical drag over the map: the pointer's move as a fraction of the screen height.
    void OnDragMap(float dragScreenAmount);
    float MapViewProgress() const { return mapView_CameraCurrentProgress; }
    Vector3 MapViewTarget() const { return mapView_CameraTargetPos; }
    void SelectMapLevel(MapNode* node);
    // Opens the next section (from its lock node): saved, then the map is built again.
    void OnUnlockNextSection();
    // Picks the first node of the section with the fewest stars (0, then 1, then 2) for a replay.
    void OnReplayLevels();
    // Stars earned in the current section and the price of its lock.
    int SectionStars() const;
    int SectionPrice() const;
    // Earned stars open the lock when they reach its price.
    bool CanUnlockWithStars() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void StartGameStars();
    void WinGameStars();
    void LoseGameStars();
    void OnButtonStartStars();
    void PlaceAvatarOn(int level);
    void ShowMenuWithContentHidden(float fade);
    void AfterEntry();
    void ZoomInAndEnter(int level);
    void LoadLevelOf(int level);
    void ComputeMapViewBounds();
    Routine IFollow();
    Routine IMapView();
    int PreviousLevel(int level) const;
    GameManager* Gm() const;

    std::map<int, Ref<MapNode>> m_Nodes;
    Ref<AvatarController> _avatar;
    Ref<Camera> _camera;
    Ref<UiImage> m_BlackFadeImage;
    std::vector<Ref<MeshRenderer>> m_WaterZone;
    bool m_FollowAvatar = false;
    RoutineHandle _followRoutine, _mapViewRoutine;
    int mapViewStartNodeLevel = 0, mapViewEndNodeLevel = 0;
    Vector3 mapView_CameraPosMin{0}, mapView_CameraPosMax{0}, mapView_CameraTargetPos{0};
    float mapView_CameraCurrentProgress = 0;
    int _sectionStartNodeLevel = 0, _sectionLockedLevel = 0;
    bool _mapView = false;
    bool _entryDone = false;
    Tween _cameraMove, _cameraTurn, _fov, _black;
    std::vector<Tween> _timers;
    int _openMapListener = 0;
    static inline Ref<WorldMapManager> s_instance;
};

}  // namespace lf
