// The world map: building the chain, the entry animations, play, the map view and the sections.
#include "progression/WorldMapManager.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "battle/BattlePrefabs.h"
#include "battle/MaterialsManager.h"
#include "battle/TeamPalette.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "services/Tuning.h"
#include "services/tuning/ProgressionStarsConfig.h"

namespace lf {

namespace {

using Region = RegionsManager::VisualRegion;

// Builds a chain of level nodes with an avatar, a camera and a black fade, then plays an entry
// animation chosen by s_WorldMapStep. InitMap picks the range of levels, creates nodes in
// ascending order and starts the entry, whose delayed steps end in AfterEntry. Play fades to black
// and loads the level through GameManager. There are two layouts: a window around the player's
// progress, and star sections that end at a lock and add a scrollable overview. Camera tweens, the
// follow routine and the map view routine all move the same camera, so one is stopped before
// another takes over.
const ProgressionStarsConfig& StarsConfig() {
    return RemoteConfigLoader::Get<ProgressionStarsConfig>();
}

Quaternion Euler(const Vector3& degrees) {
    return Quaternion(glm::radians(degrees));
}

// Creates a child with its own material and returns the renderer. `half` is the half size stored
// in localBounds, so {0.44, 0.22, 0.44} describes a shape 0.88 wide and 0.44 high.
MeshRenderer* Shape(Transform& parent, const char* name, const char* mesh, Vector3 at, Vector3 half,
                    Color color) {
    GameObject* go = GameObject::Create(name, &parent);
    go->transform().SetLocalPosition(at);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->localBounds = {{0, 0, 0}, half};
    r->SetSharedMaterial(MakeMaterial(std::string("map_") + name, color));
    return r;
}

// The shared materials of the map's towers (the battle's team colours).
MaterialsManager* TeamMaterials() {
    return MaterialsManager::Instance();
}

}  // namespace

// ---- region looks
// --------------------------------------------------------------------------------------------

ProgressMapDatas ProgressMapDatas::Default() {
    ProgressMapDatas d;
    auto look = [](Region region, Color island, Color shore, Color water) {
        ProgressMapRegionDatas r;
        r.m_RegionInGame = region;
        r.m_ColorIsland = island;
        r.m_ColorShore = shore;
        r.m_WaterColor = water;
        return r;
    };
    // UpdateNode picks a look by its position in this list, so the order here is the order in
    // which regions appear along the chain.
    d._RegionDatas = {
        look(Region::FOREST, {0.42f, 0.7f, 0.36f, 1}, {0.9f, 0.84f, 0.64f, 1}, {0.3f, 0.66f, 0.84f, 1}),
        look(Region::BEACH, {0.95f, 0.86f, 0.6f, 1}, {0.98f, 0.93f, 0.78f, 1}, {0.22f, 0.74f, 0.82f, 1}),
        look(Region::ICE, {0.9f, 0.95f, 0.99f, 1}, {0.7f, 0.84f, 0.95f, 1}, {0.5f, 0.68f, 0.86f, 1}),
        look(Region::LAVA, {0.36f, 0.3f, 0.3f, 1}, {0.22f, 0.18f, 0.18f, 1}, {0.85f, 0.32f, 0.1f, 1}),
        look(Region::DESERT, {0.9f, 0.72f, 0.46f, 1}, {0.78f, 0.58f, 0.36f, 1}, {0.28f, 0.62f, 0.76f, 1}),
    };
    return d;
}

void ProgressMapRegionDatas::SetIslsand(MeshRenderer& top, MeshRenderer& shore) const {
    top.material().color = m_ColorIsland;
    shore.material().color = m_ColorShore;
}

GameObject* ProgressMapRegionDatas::CreateProps(const Vector3& localPosition, Transform& parent,
                                                uint32_t seed) const {
    // The generator is seeded per prop, so the same seed repeats the same rotation, scale and
    // choice of prop. Draws are taken in a fixed order; adding or moving one changes the look of
    // existing nodes.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    GameObject* prop = GameObject::Create("Prop", &parent);
    prop->transform().SetLocalPosition(localPosition);
    if (m_RandomRot)
        prop->transform().SetLocalRotation(
            glm::angleAxis(glm::radians(unit(rng) * 360.0f), Vector3(0, 1, 0)));
    // Linear between the two limits: with limits 0.8 and 1.2, a draw of 0.25 gives 0.9, and the
    // final scale is 0.55 * 0.9 = 0.495.
    const float scale =
        m_ScaleMultiplyBetween.x + (m_ScaleMultiplyBetween.y - m_ScaleMultiplyBetween.x) * unit(rng);
    prop->transform().SetLocalScale(Vector3(0.55f * scale));
    RegionScenery::BuildProp(m_RegionInGame, *prop, unit(rng));
    return prop;
}

void ProgressMapRegionDatas::SetWaterMat(MeshRenderer& water) const {
    water.material().color = m_WaterColor;
}

void ProgressMapRegionDatas::LoadRegionLevel() const {
    if (GameManager* gm = GameManager::Instance())
        if (RegionsManager* regions = gm->Regions()) regions->LoadEnvironment(m_RegionInGame);
}

// ---- nodes
// --------------------------------------------------------------------------------------------------

Vector3 MapNode::Position() const {
    return transform().position();
}

// Recomputes everything a node derives from its level: lock state, colours, region look, props and
// stars. It writes to the renderers, so GenerateNode assigns those first. It can be called again
// on the same node, since the old props are destroyed before new ones are made.
void MapNode::UpdateNode(int level) {
    m_Level = level;
    const WorldMapManager* map = WorldMapManager::Instance();
    const GameManager* gm = GameManager::Instance();
    const int progress = gm ? gm->LevelProgress() : 0;
    const bool stars = map && map->StarsLayout() && gm && gm->progressionStars;
    // The two layouts compare differently. With stars, lastUnlockedLevel itself is open. Without
    // them, the level equal to the progress is still locked: at progress 5, node 4 is blue and
    // node 5, the next to win, is red.
    m_IsLocked = stars ? level > gm->progressionStars->lastUnlockedLevel : level >= progress;
    SetColorNode(!m_IsLocked);
    if (map && !map->Datas()._RegionDatas.empty()) {
        const auto& looks = map->Datas()._RegionDatas;
        const int every = std::max(1, map->Datas()._NextRegionEvery);
        // With a new region every 10 levels and five looks, level 23 gives 23 / 10 = 2, the third
        // look, and level 50 gives 5 % 5 = 0, the first again.
        m_RegionDatas = looks[static_cast<size_t>((level / every) % static_cast<int>(looks.size()))];
        if (MeshRenderer* top = m_BaseRenderer.Get())
            if (MeshRenderer* shore = m_Shore.Get()) m_RegionDatas.SetIslsand(*top, *shore);
        if (GameObject* old = m_Environment.Get()) GameObject::Destroy(old);
        GameObject* env = GameObject::Create("Props", &transform());
        // Quarter turns by level keep neighbouring nodes from showing their three anchors in the
        // same arrangement.
        const float yaw = 90.0f * static_cast<float>(level % 4);
        env->transform().SetLocalRotation(glm::angleAxis(glm::radians(yaw), Vector3(0, 1, 0)));
        const Vector3 anchors[] = {{-0.85f, 0.12f, 0.1f}, {0.9f, 0.12f, -0.2f}, {0.2f, 0.12f, 0.95f}};
        // Unsigned arithmetic wraps without trouble here. The seed depends on the level alone, so
        // a node gets the same props each time the map is built, and ++seed gives its three props
        // different draws.
        uint32_t seed = static_cast<uint32_t>(level) * 2654435761u;
        for (const Vector3& a : anchors) m_RegionDatas.CreateProps(a, env->transform(), ++seed);
        m_Environment = env;
    }
    m_ShowStars = stars && !m_IsLocked;
    // m_ShowStars can be true only when gm and its progressionStars exist, so the dereference
    // needs no test of its own.
    m_NbStarsEarned = m_ShowStars ? gm->progressionStars->GetStarsForLevel(level) : 0;
}

// Only the materials and the team mark change here; m_IsLocked is left to the caller, so
// UnlockLevel and LockLevel set both together. Without a MaterialsManager the node keeps its
// colours.
void MapNode::SetColorNode(bool unlockedColor) {
    const MaterialsManager* materials = TeamMaterials();
    if (!materials) return;
    const BuildingTeam team = unlockedColor ? BuildingTeam::BLUE : BuildingTeam::RED;
    const auto& fit = materials->GetBuildingFit(team);
    if (MeshRenderer* r = m_TowerBase.Get()) r->SetSharedMaterial(fit.darkMat);
    if (MeshRenderer* r = m_TowerRoof.Get()) {
        r->SetSharedMaterial(fit.lightMat);
        TeamMarkHolder* mark = r->gameObject().GetComponent<TeamMarkHolder>();
        // The holder is added on the first colouring and reused afterwards. Its measures follow
        // the roof made in GenerateNode: half height 0.22 gives a height of 0.44 with the base at
        // -0.22, and the half width is 0.44.
        if (!mark) {
            mark = r->gameObject().AddComponent<TeamMarkHolder>();
            mark->roofHeight = 0.44f;
            mark->roofHalfWidth = 0.44f;
            mark->baseY = -0.22f;
        }
        mark->SetTeam(team);
    }
}

void MapNode::UnlockLevel() {
    SetColorNode(true);
    m_IsLocked = false;
    BumpNode(0.25f, 1, 10);
}

void MapNode::LockLevel() {
    SetColorNode(false);
    m_IsLocked = true;
}

void MapNode::SetSectionLockActive(bool active) {
    m_SectionLock = active;
}

void MapNode::BumpNode(float duration, float strength, int vibrato, std::function<void()> callback) {
    _bump.Kill(true);
    // The scale returns to 1 before each punch, so quick repeated bumps do not start from a
    // half-punched size and leave the node larger or smaller.
    transform().SetLocalScale(Vector3(1));
    _bump = DOPunchScale(transform(), Vector3(strength * 0.25f), duration, vibrato).SetUpdate(true);
    _bump.SetLink(&gameObject());
    if (callback) _bump.OnComplete(std::move(callback));
}

void MapNode::BumpSelectNode() {
    BumpNode(0.25f, 1, 10);
}

void MapNode::BumpCantSelectNode() {
    BumpNode(0.25f, 1, 10);
    _shake.Kill(true);
    // The delay equals the length of the bump above, so the sideways shake follows it instead of
    // overlapping.
    _shake = DOShakePosition(transform(), 0.5f, Vector3(0.35f, 0, 0), 10, 90).SetDelay(0.25f).SetUpdate(true);
    _shake.SetLink(&gameObject());
}

// ---- the avatar -------------------------------------------------------------------------------------------

AvatarController* AvatarController::Create(Transform* parent) {
    GameObject* go = GameObject::Create("MapAvatar", parent);
    auto* a = go->AddComponent<AvatarController>();
    a->m_AvatarAnimator = go->AddComponent<Animator>();
    GameObject* model = GameObject::Create("Model", &go->transform());
    model->transform().SetLocalScale(Vector3(2.2f));
    const MaterialsManager* materials = TeamMaterials();
    const MaterialPtr light = materials ? materials->GetBuildingFit(BuildingTeam::BLUE).lightMat : nullptr;
    const MaterialPtr dark = materials ? materials->GetBuildingFit(BuildingTeam::BLUE).darkMat : nullptr;
    auto part = [&](const char* name, const char* mesh, Vector3 at, Bounds b, const MaterialPtr& m) {
        GameObject* p = GameObject::Create(name, &model->transform());
        p->transform().SetLocalPosition(at);
        auto* r = p->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->localBounds = b;
        r->SetSharedMaterial(m);
    };
    part("Body", "unit_body", {0, 0, 0}, {{0, 0.2f, 0}, {0.15f, 0.2f, 0.12f}}, light);
    part("Head", "unit_head", {0, 0.4f, 0}, {{0, 0.1f, 0}, {0.12f, 0.1f, 0.12f}}, light);
    part("Sword", "unit_sword", {0.2f, 0.25f, 0.05f}, {{0, 0.15f, 0}, {0.03f, 0.15f, 0.03f}}, dark);
    part("Shield", "unit_shield", {-0.2f, 0.22f, 0.05f}, {{0, 0.1f, 0}, {0.03f, 0.12f, 0.12f}}, dark);
    a->m_Model = model;
    GameObject* dust = GameObject::Create("FightParticles", &go->transform());
    auto* p = dust->AddComponent<ParticleEffect>();
    p->effect = "dust";
    p->looping = true;
    p->color = {0.93f, 0.9f, 0.82f, 1};
    // The dust starts hidden; SetFight shows it while the model is hidden.
    dust->SetActive(false);
    a->m_FightParticles = dust;
    a->Play("Idle");
    return a;
}

const std::string& AvatarController::State() const {
    static const std::string none;
    const Animator* anim = m_AvatarAnimator.Get();
    return anim ? anim->currentState : none;
}

void AvatarController::Play(const char* state) {
    if (Animator* anim = m_AvatarAnimator.Get()) {
        anim->SetTrigger(state);
        anim->Play(state);
    }
}

// Turns towards the target for a quarter of a second, then walks there at constant speed and calls
// back on arrival. A new call kills the running move and turn first, so the latest destination
// wins.
void AvatarController::MoveTo(const Vector3& position, float speed, std::function<void()> callback) {
    Vector3 target = position;
    // The avatar keeps its own height, so only x and z of the position count; the height comes
    // from the last TeleportToLevel.
    target.y = transform().position().y;
    _move.Kill();
    _turn.Kill();
    const Vector3 from = transform().position();
    const float distance = glm::length(target - from);
    // Distance 6 at speed 3 takes 2 seconds; a speed of zero or less gives a move of zero duration
    // instead of a division by zero.
    const float seconds = speed > 0 ? distance / speed : 0;
    Ref<AvatarController> self = this;
    auto walk = [self, target, seconds, callback] {
        AvatarController* a = self.Get();
        if (!a) return;
        a->Play("Run");
        a->_move = DOMove(a->transform(), target, seconds).SetEase(Ease::Linear).SetUpdate(true);
        a->_move.OnComplete([self, callback] {
            if (AvatarController* b = self.Get()) b->Play("Idle");
            if (callback) callback();
        });
    };
    // Too short a way has no direction to normalise, so the turn is skipped. The walk step still
    // runs, which keeps the callback coming for an avatar already in place.
    if (distance > 1e-4f) {
        const Vector3 dir = glm::normalize(target - from);
        _turn =
            DORotateQuaternion(transform(), glm::quatLookAtLH(dir, Vector3(0, 1, 0)), 0.25f).SetUpdate(true);
        _turn.OnComplete(walk);
    } else {
        walk();
    }
}

// Throws the avatar to a point, then returns it to idle and turns it to a yaw of 180 degrees. The
// callback waits for that last turn, so it comes a quarter of a second after landing, and it does
// not come if the avatar is gone by then.
void AvatarController::ExpulseCharacterTo(const Vector3& position, float speed,
                                          std::function<void()> callback) {
    Vector3 target = position;
    target.y = transform().position().y;
    _move.Kill();
    _turn.Kill();
    const Vector3 from = transform().position();
    const float distance = glm::length(target - from);
    if (distance > 1e-4f)
        transform().SetRotation(glm::quatLookAtLH(glm::normalize(from - target), Vector3(0, 1, 0)));
    Play("Death 0");
    Ref<AvatarController> self = this;
    // OutCubic starts fast and slows towards the end, which reads as a throw; MoveTo uses a linear
    // ease for a steady walk.
    _move =
        DOMove(transform(), target, speed > 0 ? distance / speed : 0).SetEase(Ease::OutCubic).SetUpdate(true);
    _move.OnComplete([self, callback] {
        AvatarController* a = self.Get();
        if (!a) return;
        a->Play("Idle");
        a->_turn = DORotate(a->transform(), {0, 180, 0}, 0.25f).SetUpdate(true);
        if (callback) a->_turn.OnComplete(callback);
    });
}

// Unlike MoveTo, this takes the full position including its height, so it sets the level at which
// later walks take place.
void AvatarController::TeleportToLevel(const Vector3& position) {
    _move.Kill();
    transform().SetPosition(position);
    Play("Idle");
}

void AvatarController::LookAtCamera() {
    _turn.Kill();
    _turn = DORotate(transform(), {0, 180, 0}, 0.25f).SetUpdate(true);
}

// During a fight the dust stands in for the model. Passing false shows the model and hides the
// dust but plays no animation; the caller starts the next one.
void AvatarController::SetFight(bool fight) {
    _fight = fight;
    if (GameObject* m = m_Model.Get()) m->SetActive(!fight);
    if (GameObject* d = m_FightParticles.Get()) {
        d->SetActive(fight);
        if (fight)
            if (auto* p = d->GetComponent<ParticleEffect>()) p->Play();
    }
    if (fight) _dance = false;
}

// Both values show the model again. Starting a dance also ends a fight, because the two share the
// model and the dust; SetFight(true) clears the dance in turn.
void AvatarController::SetDance(bool dance) {
    _dance = dance;
    if (GameObject* m = m_Model.Get()) m->SetActive(true);
    if (dance) {
        _fight = false;
        if (GameObject* d = m_FightParticles.Get()) d->SetActive(false);
        Play("Dance");
    } else {
        Play("Idle");
    }
}

// ---- the manager ------------------------------------------------------------------------------------------

WorldMapManager* WorldMapManager::Instance() {
    return s_instance.Get();
}

WorldMapManager* WorldMapManager::Create() {
    return GameObject::Create("WorldMap")->AddComponent<WorldMapManager>();
}

GameManager* WorldMapManager::Gm() const {
    return GameManager::Instance();
}

void WorldMapManager::Awake() {
    s_instance = this;
    // The shared team materials have to exist before the avatar is created below and before Start
    // builds the nodes, since both read their colours from this manager.
    if (!MaterialsManager::Instance()) BattlePrefabs::CreateMaterialsManager(&gameObject());
    GameObject* camObject = GameObject::Create("MapCamera", &transform());
    camObject->SetTag("MainCamera");
    auto* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = static_cast<float>(m_Datas._DefaultFov);
    cam->backgroundColor = {0.55f, 0.8f, 0.95f, 1};
    _camera = cam;
    // The sea under the chain.
    GameObject* water = GameObject::Create("Water", &transform());
    water->transform().SetLocalPosition({0, -0.45f, 0});
    auto* w = water->AddComponent<MeshRenderer>();
    w->mesh = "ground";
    w->localBounds = {{0, 0, 0}, {400, 0.25f, 400}};
    w->castShadows = false;
    w->SetSharedMaterial(MakeMaterial("map_water", {0.3f, 0.66f, 0.84f, 1}));
    m_WaterZone.push_back(w);
    _avatar = AvatarController::Create(&transform());
    // The black of the fades, over every screen.
    Canvas* canvas = Canvas::Create("MapFade", 40);
    canvas->transform().SetParent(&transform());
    // The image starts opaque, so nothing of the map is seen until an entry step fades it out.
    UiImage* black = UiImage::Create(canvas->rect(), "Black", "", Color(0, 0, 0, 1));
    // The image lies over every screen even at zero alpha; without this it could take the touches
    // meant for the buttons beneath.
    black->raycastTarget = false;
    black->rect()->Stretch();
    m_BlackFadeImage = black;
    Ref<WorldMapManager> self = this;
    // The event matters only in the star layout, which is the one with an overview. The handle is
    // kept so that OnDestroy can remove the listener.
    _openMapListener = GameManager::EventOnOpenMap.Add([self] {
        if (WorldMapManager* m = self.Get(); m && m->StarsLayout()) m->DisplayAsMap();
    });
}

void WorldMapManager::Start() {
    InitMap();
}

void WorldMapManager::OnDestroy() {
    GameManager::EventOnOpenMap.Remove(_openMapListener);
    _cameraMove.Kill();
    _cameraTurn.Kill();
    _fov.Kill();
    _black.Kill();
    for (Tween& t : _timers) t.Kill();
    if (s_instance.Get() == this) s_instance.Reset();
}

// True when the config is enabled and the manager holds star data. Code that runs after a true
// result dereferences gm and progressionStars without testing them again.
bool WorldMapManager::StarsLayout() const {
    const GameManager* gm = Gm();
    return StarsConfig().enabled && gm && gm->progressionStars;
}

int WorldMapManager::CurrentLevel() const {
    const GameManager* gm = Gm();
    return gm ? gm->LevelToPlay() : 0;
}

bool WorldMapManager::SectionLockClosed() const {
    const GameManager* gm = Gm();
    if (!StarsLayout() || !gm) return false;
    // With a section from 10 to its lock at 20, the start 10 is below 20 and the lock is closed.
    // OnUnlockNextSection moves the start to 20, which opens it.
    return gm->progressionStars->currentSectionStartLevel < _sectionLockedLevel;
}

MapNode* WorldMapManager::Node(int level) const {
    auto it = m_Nodes.find(level);
    return it == m_Nodes.end() ? nullptr : it->second.Get();
}

// Falls back to the level itself when there is no node before it, as at the start of the chain.
// Callers can therefore get back the same level they passed in.
int WorldMapManager::PreviousLevel(int level) const {
    return Node(level - 1) ? level - 1 : level;
}

void WorldMapManager::InitMap() {
    GameManager* gm = Gm();
    const int progress = gm ? gm->LevelProgress() : 0;
    // The star data is brought in line with the progress before anything below reads the section
    // start, which decides which nodes exist.
    if (StarsLayout()) gm->progressionStars->AdjustWithLevelProgressIfNeeded(progress, StarsConfig());
    if (UiImage* black = m_BlackFadeImage.Get()) black->color.a = 1;
    MapViewShown.Invoke(false);
    if (gm)
        if (RegionsManager* regions = gm->Regions()) regions->ClearRegion();
    int from = 0, to = 0;
    if (StarsLayout()) {
        const auto [x, y] =
            StarsConfig().GetLevelsSectionBounds(gm->progressionStars->currentSectionStartLevel);
        from = x;
        to = y + 2;  // the lock and the nodes just past it
        _sectionStartNodeLevel = x;
        _sectionLockedLevel = y;
    } else {
        // With a range of 5, progress 12 builds levels 7 to 16, and progress 3 builds 0 to 7
        // because the lower end stops at 0.
        from = std::max(0, progress - m_Datas._RangeLevelGeneration);
        to = progress + m_Datas._RangeLevelGeneration - 1;
    }
    mapViewStartNodeLevel = from;
    mapViewEndNodeLevel = to;
    // Ascending order is required: GenerateNode places a node relative to the one before it and
    // lays the road between them.
    for (int level = from; level <= to; ++level)
        if (MapNode* node = GenerateNode(level); node && StarsLayout() && level == _sectionLockedLevel)
            node->SetSectionLockActive(true);
    const int current = CurrentLevel();
    // The sea takes the colours of the node before the current one when it exists. This comes
    // after the loop because it reads the region look stored on that node.
    SetupWaterMaterial(Node(current - 1) ? current - 1 : current);
    _entryDone = false;
    // The step is static and set before the map opens, for instance by OnUnlockNextSection, so it
    // tells a new map how the player arrived.
    switch (s_WorldMapStep) {
        case WorldMapStep::START:
            StartGame();
            break;
        case WorldMapStep::WIN:
            WinGame();
            break;
        case WorldMapStep::LOSE:
            LoseGame();
            break;
        case WorldMapStep::UNLOCK:
            UnlockGame();
            break;
    }
}

// Adds one node to the end of the chain and returns it, or null when that level already has one.
// Positions accumulate: each is the previous node's plus an offset, and a chain without a previous
// node starts from the origin.
MapNode* WorldMapManager::GenerateNode(int level) {
    if (Node(level)) return nullptr;
    const MapNode* previous = Node(level - 1);
    const Vector3 base = previous ? previous->transform().position() : Vector3(0);
    // Odd levels step to one side and even levels to the other, which gives the zigzag; the two
    // sides have separate widths.
    const float across =
        level % 2 != 0 ? m_Datas._MultiplicatorOffsetLeftRight.y : -m_Datas._MultiplicatorOffsetLeftRight.x;
    const bool groupStart = m_Datas._NodeGroupRange > 0 && level % m_Datas._NodeGroupRange == 0;
    // Levels divisible by the group range use different spacing multipliers, which sets groups
    // apart. OnButtonStart tests the same condition to adjust the walking speed.
    const Vector2 group = groupStart ? m_Datas._MultiplicatorChangeGroup : Vector2(1);
    const Vector3 position = base + Vector3(across * group.x * static_cast<float>(m_Datas._SpacingX), 0,
                                            group.y * static_cast<float>(m_Datas._SpacingY));

    GameObject* go = GameObject::Create("Node_" + std::to_string(level), &transform());
    go->transform().SetPosition(position);
    go->transform().SetRotation(glm::angleAxis(
        glm::radians(level % 2 != 0 ? m_Datas._NodeRotRight : m_Datas._NodeRotLeft), Vector3(0, 1, 0)));
    auto* node = go->AddComponent<MapNode>();
    Transform& t = go->transform();
    node->m_Shore =
        Shape(t, "Shore", "sphere", {0, -0.22f, 0}, {1.55f, 0.32f, 1.45f}, {0.9f, 0.84f, 0.64f, 1});
    node->m_BaseRenderer =
        Shape(t, "Island", "sphere", {0, -0.05f, 0}, {1.3f, 0.2f, 1.22f}, {0.42f, 0.7f, 0.36f, 1});
    node->m_TowerBase =
        Shape(t, "TowerBase", "tower_base", {0, 0.45f, 0.35f}, {0.38f, 0.32f, 0.38f}, {1, 1, 1, 1});
    node->m_TowerRoof = Shape(t, "TowerRoof", "roof", {0, 0.98f, 0.35f}, {0.44f, 0.22f, 0.44f}, {1, 1, 1, 1});
    // UpdateNode colours the shapes and hangs the props, so it comes after the four renderers are
    // assigned.
    node->UpdateNode(level);
    m_Nodes[level] = node;

    if (previous) {
        // A road from the previous node: a plank turned towards this one, as long as the way between.
        const Vector3 from = previous->transform().position();
        const Vector3 delta = position - from;
        const float length = glm::length(delta);
        GameObject* road = GameObject::Create("Road_" + std::to_string(level), &transform());
        // The centre of the plank is halfway between the nodes, lowered by 0.12 so that it sits
        // beneath the top of the islands.
        road->transform().SetPosition(from + delta * 0.5f + Vector3(0, -0.12f, 0));
        if (length > 1e-4f)
            road->transform().SetRotation(glm::quatLookAtLH(delta / length, Vector3(0, 1, 0)));
        // The mesh has a half length of 0.5 along z, one unit in all, so scaling z by the distance
        // makes it span exactly from node to node.
        road->transform().SetLocalScale({1, 1, length});
        auto* r = road->AddComponent<MeshRenderer>();
        r->mesh = "cube";
        r->localBounds = {{0, 0, 0}, {0.32f, 0.06f, 0.5f}};
        r->castShadows = false;
        r->SetSharedMaterial(MakeMaterial("map_road", {0.76f, 0.6f, 0.42f, 1}));
    }
    return node;
}

void WorldMapManager::SetupWaterMaterial(int level) {
    const MapNode* node = Node(level);
    if (!node) return;
    for (const Ref<MeshRenderer>& ref : m_WaterZone)
        if (MeshRenderer* w = ref.Get()) node->m_RegionDatas.SetWaterMat(*w);
}

// The previous fade is killed first, so two tweens never write the alpha together. Without an
// image the callback runs at once, because level loading and the lose entries wait for it.
void WorldMapManager::BlackFade(bool show, float duration, std::function<void()> callback) {
    UiImage* black = m_BlackFadeImage.Get();
    _black.Kill();
    if (!black) {
        if (callback) callback();
        return;
    }
    _black = DOFade(black, show ? 1.0f : 0.0f, duration).SetUpdate(true);
    _black.SetLink(&gameObject());
    if (callback) _black.OnComplete(std::move(callback));
}

float WorldMapManager::BlackAlpha() const {
    const UiImage* black = m_BlackFadeImage.Get();
    return black ? black->color.a : 0;
}

// Points the camera at a node, near or wide, and calls back when it is there. A level without a
// node falls back to the current level. With no camera or no node at all the callback still runs,
// so an entry that waits on it reaches AfterEntry.
void WorldMapManager::CameraFocusNode(int level, bool isLarge, bool smooth, Ease ease,
                                      std::function<void()> callback) {
    Camera* cam = _camera.Get();
    const MapNode* node = Node(level);
    if (!node) node = Node(CurrentLevel());
    if (!cam || !node) {
        if (callback) callback();
        return;
    }
    // Running camera tweens are ended before either branch; otherwise they would keep moving the
    // camera away from the position set below.
    _cameraMove.Kill(true);
    _cameraTurn.Kill(true);
    const Vector3 offset =
        isLarge ? m_Datas._TargetNodeLargePositionOffset : m_Datas._TargetNodePositionOffset;
    const Vector3 rotation =
        isLarge ? m_Datas._TargetNodeLargeRotationOffset : m_Datas._TargetNodeRotationOffset;
    Transform& t = cam->transform();
    const Vector3 target = node->Position() + offset;
    if (!smooth) {
        t.SetPosition(target);
        t.SetRotation(Euler(rotation));
        // In the immediate case the callback runs inside this call, before the caller's next line.
        if (callback) callback();
        return;
    }
    _cameraTurn = DORotate(t, rotation, m_Datas._TransitionDuration).SetEase(ease).SetUpdate(true);
    _cameraMove = DOMove(t, target, m_Datas._TransitionDuration).SetEase(ease).SetUpdate(true);
    if (callback) _cameraMove.OnComplete(std::move(callback));
}

void WorldMapManager::ChangeFov(int value, bool smooth, Ease ease) {
    Camera* cam = _camera.Get();
    if (!cam) return;
    _fov.Kill(true);
    if (!smooth) {
        cam->fieldOfView = static_cast<float>(value);
        return;
    }
    // The tween reads and writes through a Ref, so a camera destroyed halfway reads as 0 and takes
    // no write.
    Ref<Camera> ref = cam;
    _fov = TweenFacility::To([ref] { return ref ? ref->fieldOfView : 0.0f; },
                             [ref](float v) {
                                 if (Camera* c = ref.Get()) c->fieldOfView = v;
                             },
                             static_cast<float>(value), m_Datas._TransitionDuration)
               .SetEase(ease)
               .SetUpdate(true)
               .SetLink(&cam->gameObject());
}

void WorldMapManager::CameraShopFocus(bool open) {
    const int current = CurrentLevel();
    // The shop looks at the node before the current one, the same choice InitMap makes for the
    // water, and closing returns the camera to that node.
    const int focus = Node(current - 1) ? current - 1 : current;
    Camera* cam = _camera.Get();
    const MapNode* node = Node(focus);
    if (!cam || !node) return;
    if (open) {
        _cameraMove.Kill(true);
        _cameraTurn.Kill(true);
        _cameraTurn = DORotate(cam->transform(), m_Datas._ShopRotationOffset, 0.5f)
                          .SetEase(Ease::Linear)
                          .SetUpdate(true);
        _cameraMove = DOMove(cam->transform(), node->Position() + m_Datas._ShopPositionOffset, 0.5f)
                          .SetEase(Ease::Linear)
                          .SetUpdate(true);
    } else {
        CameraFocusNode(focus, false, true, Ease::InOutSine);
    }
}

void WorldMapManager::SetFollowAvatar(bool follow) {
    // Asking for the state already set does nothing, so a second request does not start another
    // routine.
    if (follow == m_FollowAvatar) return;
    m_FollowAvatar = follow;
    if (follow) {
        // Turning the follow off only clears the flag, and the loop notices on its next frame. If
        // it is turned on again before that, the old loop would carry on beside the new one, so it
        // is stopped here.
        StopRoutine(_followRoutine);
        _followRoutine = StartRoutine(IFollow());
    }
}

Routine WorldMapManager::IFollow() {
    // A camera tween left running would write the position as well and fight with the loop below.
    _cameraMove.Kill(true);
    _cameraTurn.Kill(true);
    while (m_FollowAvatar) {
        Camera* cam = _camera.Get();
        const AvatarController* avatar = _avatar.Get();
        if (cam && avatar) {
            // Only the position follows the avatar. The rotation stays as CameraFocusNode left it,
            // which is why the entries focus a node before they start following.
            const Vector3 target = avatar->transform().position() + m_Datas._TargetNodePositionOffset;
            // At 60 frames per second the step is 50 / 60, about 0.83 of the way; from 0.02 s per
            // frame it reaches 1 and the camera sits exactly on the target. The cap prevents
            // overshooting after a long frame.
            const float k = std::min(1.0f, Time::unscaledDeltaTime() * 50);
            cam->transform().SetPosition(glm::mix(cam->transform().position(), target, k));
        }
        co_await NextFrame();
    }
}

void WorldMapManager::PlaceAvatarOn(int level) {
    AvatarController* avatar = _avatar.Get();
    const MapNode* node = Node(level);
    if (!node) node = Node(CurrentLevel());
    if (!avatar || !node) return;
    // Teleporting sets only the position and the idle state, so the resting rotation is applied
    // separately afterwards.
    avatar->TeleportToLevel(node->Position() + m_Datas._AvatarPositionOffset);
    avatar->transform().SetRotation(Euler(m_Datas._AvatarRotationOffset));
}

void WorldMapManager::ShowMenuWithContentHidden(float fade) {
    if (GameManager* gm = Gm()) gm->ShowMainMenuUI(true, true, fade);
    // The content is hidden at once while the menu fades in; ZoomInAndEnter brings it back when
    // the camera has arrived.
    ContentFade.Invoke(false, 0);
}

// The common end of the entries. A request to open the map made earlier is held until now, so that
// the overview does not interrupt an entry animation.
void WorldMapManager::AfterEntry() {
    _entryDone = true;
    GameManager* gm = Gm();
    if (gm && gm->IsMapRequested()) {
        // The request is cleared even when the overview is already open or the layout has none, so
        // it cannot open the map at a later entry.
        gm->ClearMapRequest();
        if (StarsLayout() && !_mapView) DisplayAsMap();
    }
}

// ---- entry animations -------------------------------------------------------------------------------------

namespace {
// A delayed step bound to the map (killed with it), on real time.
Tween After(WorldMapManager& map, float seconds, std::function<void()> fn) {
    Tween t = TweenFacility::DelayedCall(seconds, std::move(fn), true);
    t.SetLink(&map.gameObject());
    return t;
}
}  // namespace

// Begins wide and a few nodes back, fades in, then glides to the node before the current one,
// where the avatar waits. Pressing Play later walks it to the current node.
void WorldMapManager::StartGame() {
    if (StarsLayout()) {
        StartGameStars();
        return;
    }
    const float d = m_Datas._DelayBeforeFocusAtStart;
    const int current = CurrentLevel();
    const int previous = PreviousLevel(current);
    PlaceAvatarOn(previous);
    ChangeFov(m_Datas._LargeFov, false);
    // With current level 2 and a difference of 5 the focus stops at 0; a level outside the built
    // range falls back to the current node inside CameraFocusNode.
    CameraFocusNode(std::max(0, current - m_Datas._NodeDifferenceAtStart), true, false);
    ShowMenuWithContentHidden(d * 0.5f);
    BlackFade(false, d * 0.5f);
    Ref<WorldMapManager> self = this;
    // The delay equals the fade's duration, so the camera starts to glide as the black is gone.
    _timers.push_back(After(*this, d * 0.5f, [self, previous] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        m->ZoomInAndEnter(previous);
    }));
}

// The end of an entry step: back to the normal view while the camera glides onto the node, then the
// logo gives way to the map's content.
void WorldMapManager::ZoomInAndEnter(int level) {
    ChangeFov(m_Datas._DefaultFov, true);
    Ref<WorldMapManager> self = this;
    // The content appears and AfterEntry runs only when the camera has arrived, since this
    // callback is tied to the end of its move.
    CameraFocusNode(level, false, true, Ease::InOutSine, [self] {
        if (WorldMapManager* n = self.Get()) {
            n->LogoFade.Invoke(false, 0.5f);
            n->ContentFade.Invoke(true, 0.5f);
            n->AfterEntry();
        }
    });
}

void WorldMapManager::StartGameStars() {
    const float d = m_Datas._DelayBeforeFocusAtStart;
    const int current = CurrentLevel();
    // True when the player has reached the end of the section and it has not been opened; the
    // entry then shows the overview and offers the unlock instead of zooming in.
    const bool atLock = current == _sectionLockedLevel && SectionLockClosed();
    // Here the avatar stands on the current level itself, because in this layout Play starts the
    // fight without a walk.
    PlaceAvatarOn(current);
    ChangeFov(m_Datas._LargeFov, false);
    if (atLock) {
        ChangeFov(m_Datas._DefaultFov, true);
        DisplayAsMap();
    } else {
        // The starting view stays within the section: for a section from 10 to 20, level 12 with a
        // difference of 5 would give 7 and is held at 10. std::clamp needs the start not to exceed
        // the lock.
        CameraFocusNode(
            std::clamp(current - m_Datas._NodeDifferenceAtStart, _sectionStartNodeLevel, _sectionLockedLevel),
            true, false);
        ShowMenuWithContentHidden(d * 0.5f);
    }
    OkButtonShown.Invoke(!atLock);
    BlackFade(false, d * 0.5f);
    Ref<WorldMapManager> self = this;
    _timers.push_back(After(*this, d * 0.5f, [self, atLock, current] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        if (atLock) {
            // The popup waits two more seconds so that the overview is seen first. The inner timer
            // joins _timers too, and OnDestroy kills it with the others.
            m->_timers.push_back(After(*m, 2.0f, [self] {
                if (WorldMapManager* n = self.Get()) {
                    n->UnlockPopupRequested.Invoke();
                    n->AfterEntry();
                }
            }));
            return;
        }
        m->ZoomInAndEnter(current);
    }));
}

void WorldMapManager::WinGame() {
    if (StarsLayout()) {
        WinGameStars();
        return;
    }
    const float d = m_Datas._DelayBeforeFocusAtStart;
    // The progress has already moved past the level just won, so the node to celebrate is the one
    // before the current level.
    const int won = PreviousLevel(CurrentLevel());
    PlaceAvatarOn(won);
    CameraFocusNode(won, false, false);
    // UpdateNode has already painted the won node as open. It is locked again while the screen is
    // black so that UnlockLevel can show the change of colour after the fade.
    if (MapNode* node = Node(won)) node->LockLevel();
    if (AvatarController* a = _avatar.Get()) a->SetFight(true);
    BlackFade(false, d * 0.5f);
    Ref<WorldMapManager> self = this;
    _timers.push_back(After(*this, d * 0.5f, [self, won] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        if (AvatarController* a = m->_avatar.Get()) a->SetDance(true);
        if (MapNode* node = m->Node(won)) node->UnlockLevel();
        if (GameManager* gm = m->Gm()) gm->ShowMainMenuUI(true, true, 0.5f);
        m->LogoFade.Invoke(false, 0);
        m->ContentFade.Invoke(true, 0);
        m->AfterEntry();
    }));
}

// Plays a win in three parts: a fight behind the fade, a dance on the won node, then a walk to the
// next one. The menu or the unlock popup comes only after the walk.
void WorldMapManager::WinGameStars() {
    const float d = m_Datas._DelayBeforeFocusAtStart;
    const int current = CurrentLevel();
    const int won = PreviousLevel(current);
    PlaceAvatarOn(won);
    CameraFocusNode(won, false, false);
    if (AvatarController* a = _avatar.Get()) a->SetFight(true);
    const bool atLock = current == _sectionLockedLevel && SectionLockClosed();
    OkButtonShown.Invoke(!atLock);
    BlackFade(false, d * 0.5f);
    Ref<WorldMapManager> self = this;
    _timers.push_back(After(*this, d * 0.5f, [self] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        if (AvatarController* a = m->_avatar.Get()) a->SetDance(true);
        m->LogoFade.Invoke(false, 0);
        m->ContentFade.Invoke(true, 0);
    }));
    // Both timers start now, so the walk begins 2 seconds after the entry starts, not 2 seconds
    // after the dance. The dance shows for 2 - d / 2 seconds.
    _timers.push_back(After(*this, 2.0f, [self, current, atLock] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        AvatarController* avatar = m->_avatar.Get();
        const MapNode* target = m->Node(current);
        // With nobody to walk or nowhere to go the entry is closed here; otherwise _entryDone
        // would stay false and a waiting map request would not be served.
        if (!avatar || !target) {
            m->AfterEntry();
            return;
        }
        m->SetFollowAvatar(true);
        avatar->SetDance(false);
        avatar->MoveTo(target->Position() + m->m_Datas._AvatarPositionOffset, m->m_Datas._AvatarSpeed,
                       [self, current, atLock] {
                           WorldMapManager* n = self.Get();
                           if (!n) return;
                           // Following stops before the overview may open, because DisplayAsMap
                           // moves the camera itself.
                           n->SetFollowAvatar(false);
                           if (AvatarController* a = n->_avatar.Get()) a->LookAtCamera();
                           if (MapNode* node = n->Node(current)) {
                               node->UnlockLevel();
                               // UnlockLevel has just started a bump of its own; this one replaces
                               // it with more vibration.
                               node->BumpNode(0.25f, 1, 20);
                           }
                           if (atLock) {
                               n->DisplayAsMap();
                               // The popup comes a second after the overview opens, and AfterEntry
                               // waits for it, so a stored map request is handled last.
                               n->_timers.push_back(After(*n, 1.0f, [self] {
                                   if (WorldMapManager* o = self.Get()) {
                                       o->UnlockPopupRequested.Invoke();
                                       o->AfterEntry();
                                   }
                               }));
                           } else {
                               if (GameManager* gm = n->Gm()) gm->ShowMainMenuUI(true, true, 0.5f);
                               n->AfterEntry();
                           }
                       });
    }));
}

// Shows the fight on the lost level, then throws the avatar back to the node before it, where Play
// will start its walk again. The throw begins when the fade is over, so it is seen in full.
void WorldMapManager::LoseGame() {
    if (StarsLayout()) {
        LoseGameStars();
        return;
    }
    const float d = m_Datas._DelayBeforeFocusAtStart;
    const int current = CurrentLevel();
    PlaceAvatarOn(current);
    // This sets the camera's rotation and starting position at once; the follow routine then keeps
    // only the position up to date.
    CameraFocusNode(current, false, false);
    if (AvatarController* a = _avatar.Get()) a->SetFight(true);
    SetFollowAvatar(true);
    Ref<WorldMapManager> self = this;
    BlackFade(false, d * 0.5f, [self, current] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        AvatarController* avatar = m->_avatar.Get();
        const MapNode* back = m->Node(m->PreviousLevel(current));
        if (!avatar || !back) {
            m->AfterEntry();
            return;
        }
        // The model has to be visible again before the throw, since the fight hides it.
        avatar->SetFight(false);
        avatar->ExpulseCharacterTo(back->Position(), 5, [self] {
            WorldMapManager* n = self.Get();
            if (!n) return;
            if (GameManager* gm = n->Gm()) gm->ShowMainMenuUI(true, true, 0.5f);
            n->LogoFade.Invoke(false, 0);
            n->ContentFade.Invoke(true, 0);
            n->SetFollowAvatar(false);
            n->AfterEntry();
        });
    });
}

// In this layout the avatar belongs on the level to play, so it is pushed only part of the way and
// then walks back. Two moves are chained: the throw's callback starts the walk, and the walk's
// callback shows the menu and ends the entry.
void WorldMapManager::LoseGameStars() {
    const float d = m_Datas._DelayBeforeFocusAtStart;
    const int current = CurrentLevel();
    PlaceAvatarOn(current);
    AvatarController* avatar = _avatar.Get();
    const Vector3 at = avatar ? avatar->transform().position() : Vector3(0);
    Vector3 target = at;
    if (const MapNode* previous = Node(current - 1)) {
        // A fraction of the way to the previous node: for a ratio of 0.5 and a node 8 units away,
        // the avatar lands 4 units off.
        target = at + (previous->Position() - at) * EXPULSION_RATIO;
    } else if (const MapNode* next = Node(current + 1)) {
        // A short push away from the next node.
        target = at + (2.0f * at - next->Position() - at) * 0.125f;
    }
    CameraFocusNode(current, false, false);
    if (avatar) avatar->SetFight(true);
    SetFollowAvatar(true);
    const bool atLock = current == _sectionLockedLevel && SectionLockClosed();
    OkButtonShown.Invoke(!atLock);
    Ref<WorldMapManager> self = this;
    BlackFade(false, d * 0.5f, [self, target, current] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        AvatarController* a = m->_avatar.Get();
        const MapNode* node = m->Node(current);
        if (!a || !node) {
            m->AfterEntry();
            return;
        }
        a->SetFight(false);
        a->ExpulseCharacterTo(target, 5, [self, current] {
            WorldMapManager* n = self.Get();
            if (!n) return;
            const MapNode* back = n->Node(current);
            AvatarController* b = n->_avatar.Get();
            if (!back || !b) return;
            b->MoveTo(back->Position() + n->m_Datas._AvatarPositionOffset, n->m_Datas._AvatarSpeed,
                      [self, current] {
                          WorldMapManager* o = self.Get();
                          if (!o) return;
                          if (AvatarController* c = o->_avatar.Get()) c->LookAtCamera();
                          if (GameManager* gm = o->Gm()) gm->ShowMainMenuUI(true, true, 0.5f);
                          o->LogoFade.Invoke(false, 0);
                          o->ContentFade.Invoke(true, 0);
                          if (MapNode* node = o->Node(current)) node->BumpNode(0.25f, 1, 20);
                          // The camera follows through both the throw and the walk, and is
                          // released only when the avatar is back.
                          o->SetFollowAvatar(false);
                          o->AfterEntry();
                      });
        });
    });
}

void WorldMapManager::UnlockGame() {
    Haptics::Medium();
    const float d = m_Datas._DelayBeforeFocusAtStart;
    const int current = CurrentLevel();
    PlaceAvatarOn(current);
    ChangeFov(m_Datas._LargeFov, false);
    // The upper limit is raised to the section start when the lock level lies below it, because
    // std::clamp has no defined result when its lower limit is greater than the upper one.
    CameraFocusNode(std::clamp(current - m_Datas._NodeDifferenceAtStart, _sectionStartNodeLevel,
                               std::max(_sectionStartNodeLevel, _sectionLockedLevel)),
                    true, false);
    ShowMenuWithContentHidden(d * 0.5f);
    OkButtonShown.Invoke(true);
    BlackFade(false, d * 0.5f);
    Ref<WorldMapManager> self = this;
    _timers.push_back(After(*this, d * 0.5f, [self, current] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        m->ZoomInAndEnter(current);
    }));
}

// ---- play
// -----------------------------------------------------------------------------------------------------

void WorldMapManager::LoadLevelOf(int level) {
    // The node's region is made current before the level is loaded, so the scenery is chosen by
    // where the level stands on the map.
    if (const MapNode* node = Node(level)) node->m_RegionDatas.LoadRegionLevel();
    if (GameManager* gm = Gm()) gm->LoadCurrentLevelDelay();
}

// Walks the avatar to the current level, fights there and loads it behind black. The steps are
// chained by callbacks: arrival, half a second of fight, half a second of fade, load.
void WorldMapManager::OnButtonStart() {
    if (StarsLayout()) {
        OnButtonStartStars();
        return;
    }
    GameManager* gm = Gm();
    const int current = CurrentLevel();
    AvatarController* avatar = _avatar.Get();
    const MapNode* node = Node(current);
    if (gm) gm->ShowMainMenuUI(false, true, 1.0f);
    // Nothing to animate must not keep the player from playing, so the level loads directly.
    if (!avatar || !node) {
        LoadLevelOf(current);
        return;
    }
    SetFollowAvatar(true);
    const bool groupStart = m_Datas._NodeGroupRange > 0 && current % m_Datas._NodeGroupRange == 0;
    // The first level of a group is placed with its own spacing in GenerateNode, so its walk runs
    // at double speed; at twice the distance it would last as long as a normal one.
    const float speed = m_Datas._AvatarSpeed * (groupStart ? 2.0f : 1.0f);
    Ref<WorldMapManager> self = this;
    avatar->MoveTo(node->Position() + m_Datas._AvatarPositionOffset, speed, [self, current] {
        WorldMapManager* m = self.Get();
        if (!m) return;
        m->SetFollowAvatar(false);
        if (AvatarController* a = m->_avatar.Get()) a->SetFight(true);
        if (MapNode* n = m->Node(current)) n->BumpNode(0.25f, 1, 20);
        m->_timers.push_back(After(*m, 0.5f, [self, current] {
            if (WorldMapManager* n = self.Get())
                n->BlackFade(true, 0.5f, [self, current] {
                    if (WorldMapManager* o = self.Get()) o->LoadLevelOf(current);
                });
        }));
    });
}

void WorldMapManager::OnButtonStartStars() {
    GameManager* gm = Gm();
    const int current = CurrentLevel();
    // The lock level waits for its section to open: Play shows the overview and the unlock instead.
    if (gm && !gm->IsLevelUnlocked(current)) {
        DisplayAsMap();
        // A locked level elsewhere only gets the overview; the popup belongs to the section's
        // lock.
        if (current == _sectionLockedLevel) UnlockPopupRequested.Invoke();
        return;
    }
    if (gm) gm->ShowMainMenuUI(false, true, 1.0f);
    // The camera is held still for the fight: its tweens end and following stops. No walk is
    // needed, as the entries and SelectMapLevel have put the avatar on this node.
    _cameraMove.Kill(true);
    _cameraTurn.Kill(true);
    SetFollowAvatar(false);
    if (AvatarController* a = _avatar.Get()) a->SetFight(true);
    if (MapNode* n = Node(current)) n->BumpNode(0.25f, 1, 20);
    Ref<WorldMapManager> self = this;
    _timers.push_back(After(*this, 0.5f, [self, current] {
        if (WorldMapManager* m = self.Get())
            m->BlackFade(true, 0.5f, [self, current] {
                if (WorldMapManager* n = self.Get()) n->LoadLevelOf(current);
            });
    }));
}

// ---- the map view
// ------------------------------------------------------------------------------------------

void WorldMapManager::ComputeMapViewBounds() {
    const MapNode* first = Node(_sectionStartNodeLevel);
    const MapNode* lock = Node(_sectionLockedLevel);
    const MapNode* current = Node(CurrentLevel());
    if (!first || !lock) return;
    if (!current) current = first;
    const Vector3 offset = m_Datas._TargetNodeMapPositionOffset;
    mapView_CameraPosMin = first->Position() + offset;
    mapView_CameraPosMax = lock->Position() + offset;
    const Vector3 target = current->Position() + offset;
    const float span = mapView_CameraPosMax.z - mapView_CameraPosMin.z;
    // A section of one node (or nodes side by side) has no length to scroll along.
    mapView_CameraCurrentProgress =
        std::abs(span) > 1e-4f ? std::clamp((target.z - mapView_CameraPosMin.z) / span, 0.0f, 1.0f) : 0.0f;
    // The target lies on the straight line between the two ends, so the camera does not swing from
    // side to side with the nodes.
    mapView_CameraTargetPos =
        mapView_CameraPosMin + (mapView_CameraPosMax - mapView_CameraPosMin) * mapView_CameraCurrentProgress;
}

void WorldMapManager::DisplayAsMap() {
    if (!StarsLayout()) return;
    _mapView = true;
    MapViewShown.Invoke(true);
    if (GameManager* gm = Gm()) gm->ShowMainMenuUI(false, true, 0.25f);
    LogoFade.Invoke(false, 0.1f);
    ContentFade.Invoke(true, 0);
    // The follow routine would pull the camera back to the avatar each frame, so it is switched
    // off before the overview takes the camera.
    SetFollowAvatar(false);
    OkButtonShown.Invoke(CurrentLevel() != _sectionLockedLevel || !SectionLockClosed());
    // The bounds come first because the routine started below reads the target position from them.
    ComputeMapViewBounds();
    // The routine has no end of its own; without this stop, opening the overview twice would leave
    // two loops moving the camera.
    StopRoutine(_mapViewRoutine);
    _mapViewRoutine = StartRoutine(IMapView());
}

// Glides into the overview, then eases towards mapView_CameraTargetPos on each frame until
// StopRoutine ends it. OnDragMap and SelectMapLevel only change that target; this loop carries the
// camera there.
Routine WorldMapManager::IMapView() {
    Camera* cam = _camera.Get();
    if (!cam) co_return;
    _cameraMove.Kill(true);
    _cameraTurn.Kill(true);
    _cameraTurn =
        DORotate(cam->transform(), m_Datas._TargetNodeMapRotationOffset, m_Datas._MapTransitionDuration)
            .SetEase(Ease::OutSine)
            .SetUpdate(true);
    _cameraMove = DOMove(cam->transform(), mapView_CameraTargetPos, m_Datas._MapTransitionDuration)
                      .SetEase(Ease::OutSine)
                      .SetUpdate(true);
    // The wait matches the length of the tweens in real time, so the loop does not write the
    // position while they still do.
    co_await WaitRealtime(m_Datas._MapTransitionDuration);
    for (;;) {
        if (Camera* c = _camera.Get()) {
            Transform& t = c->transform();
            // A fixed share of the remaining way per frame: with a share of 0.1 and 10 units left,
            // the camera moves 1, then 0.9, then 0.81.
            t.SetPosition(t.position() + (mapView_CameraTargetPos - t.position()) * kMapViewSmoothing);
        }
        co_await NextFrame();
    }
}

void WorldMapManager::OnDragMap(float dragScreenAmount) {
    if (!_mapView) return;
    // The amount is subtracted, so the map moves with the finger: a drag of 0.2 at progress 0.5
    // gives 0.3. The clamp stops the view at the section's first node and its lock.
    mapView_CameraCurrentProgress = std::clamp(mapView_CameraCurrentProgress - dragScreenAmount, 0.0f, 1.0f);
    mapView_CameraTargetPos =
        mapView_CameraPosMin + (mapView_CameraPosMax - mapView_CameraPosMin) * mapView_CameraCurrentProgress;
}

void WorldMapManager::SelectMapLevel(MapNode* node) {
    if (!node) return;
    Haptics::Light();
    GameManager* gm = Gm();
    // A node marked locked is refused before GameManager is asked, so the popup below is reached
    // only by a lock node that is not marked locked.
    if (node->m_IsLocked || !gm) {
        node->BumpCantSelectNode();
        return;
    }
    const bool lockNode = node->m_Level == _sectionLockedLevel;
    // SelectLevel has the last word and changes the level to play; the avatar, the bounds and the
    // button are updated only after it accepts.
    if (!gm->SelectLevel(node->m_Level)) {
        // The closed lock of the section: its unlock is offered instead.
        if (lockNode && SectionLockClosed())
            UnlockPopupRequested.Invoke();
        else
            node->BumpCantSelectNode();
        return;
    }
    node->BumpSelectNode();
    PlaceAvatarOn(node->m_Level);
    // The selection has changed CurrentLevel, so the target is worked out again and the overview
    // glides to the chosen node.
    ComputeMapViewBounds();
    OkButtonShown.Invoke(_sectionLockedLevel != node->m_Level || !SectionLockClosed());
}

void WorldMapManager::DisplayAsHome() {
    _mapView = false;
    MapViewShown.Invoke(false);
    // The overview loop has to stop here, or it would drag the camera back to the map target
    // during the move home.
    StopRoutine(_mapViewRoutine);
    CameraFocusNode(CurrentLevel(), false, true, Ease::OutSine);
    if (GameManager* gm = Gm()) gm->ShowMainMenuUI(true, true, 0.5f);
    LogoFade.Invoke(false, 0.1f);
    ContentFade.Invoke(true, 0);
    SetFollowAvatar(true);
}

// Returns 0 outside the star layout, as SectionPrice does, so callers need no test of the layout
// before reading them.
int WorldMapManager::SectionStars() const {
    const GameManager* gm = Gm();
    if (!StarsLayout() || !gm) return 0;
    return gm->progressionStars->StarsAmountForSection(gm->progressionStars->currentSectionStartLevel,
                                                       StarsConfig());
}

int WorldMapManager::SectionPrice() const {
    const GameManager* gm = Gm();
    if (!StarsLayout() || !gm) return 0;
    return StarsConfig().GetUnlockStarsForSection(gm->progressionStars->currentSectionStartLevel);
}

bool WorldMapManager::CanUnlockWithStars() const {
    // Earning the price is enough (a price met and not opening would read as a fault to the player).
    return SectionStars() >= SectionPrice();
}

// Opens the next section when the player stands at the lock, then leaves the map through the
// normal continue path. The star price is not tested here: CanUnlockWithStars answers that, and a
// caller has to ask it beforehand.
void WorldMapManager::OnUnlockNextSection() {
    GameManager* gm = Gm();
    if (!StarsLayout() || !gm) return;
    ProgressionStarsData& stars = *gm->progressionStars;
    const auto bounds = StarsConfig().GetLevelsSectionBounds(stars.currentSectionStartLevel);
    // The progress must be exactly the lock level. This also ignores a second press: once the
    // start has moved, the bounds belong to the next section and its lock is further on.
    if (gm->LevelProgress() != bounds.second) return;
    // The old lock level becomes the first level of the new section. It is saved at once, before
    // the fade, so closing the game during the fade does not lose the unlock.
    stars.currentSectionStartLevel = bounds.second;
    stars.Save();
    // Tells the next map to play UnlockGame; it is static because this map may be gone by the time
    // it is read.
    s_WorldMapStep = WorldMapStep::UNLOCK;
    // A level picked for replay is dropped, so it does not remain the level to play in the new
    // section.
    gm->ClearLevelSelection();
    // The callback captures nothing and looks up the GameManager when it runs, so it depends on no
    // object that might be gone after the fade.
    BlackFade(true, 0.5f, [] {
        if (GameManager* g = GameManager::Instance()) g->OnContinueButtonPressed();
    });
}

void WorldMapManager::OnReplayLevels() {
    // Looks for a level with 0 stars first, then 1, then 2, and selects the first match, so the
    // weakest result is offered. Levels with 3 stars are never offered, and if there are no others
    // nothing happens.
    for (int stars = 0; stars < 3; ++stars)
        for (const auto& [level, ref] : m_Nodes) {
            MapNode* node = ref.Get();
            // Nodes not reached yet show no stars: they are not a replay.
            if (!node || node->m_IsLocked || level < _sectionStartNodeLevel || level >= _sectionLockedLevel)
                continue;
            if (node->m_NbStarsEarned == stars) {
                SelectMapLevel(node);
                return;
            }
        }
}

}  // namespace lf
