/*
 * Assembles in code the objects a battle level is made of: buildings, the floors stacked on them,
 * link lines, building attachments, coins and obstacles. Each template function keeps its prefab,
 * a name paired with a builder that fills an empty object, in function-local statics, so it is
 * made on first use and later calls return the same reference. The builders share small helpers
 * that add children, meshes, particles and markers, then store the new parts in the fields of the
 * component that drives them. A building's builder also hands its Building the floor, line and
 * attachment templates.
 */
#include "battle/BattlePrefabs.h"

#include "battle/Building.h"
#include "battle/BuildingAttachment.h"
#include "battle/BuildingConnectionLine.h"
#include "battle/BuildingMid.h"
#include "battle/BuildingUi.h"
#include "battle/Coin.h"
#include "battle/Layers.h"
#include "battle/MaterialsManager.h"
#include "battle/Rotator.h"
#include "battle/SetMaterialColor.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"

namespace lf::BattlePrefabs {

namespace {

// Mesh bounds below are a centre and half-sizes, while collider sizes are full lengths. The same
// footprint is therefore kHalf in bounds and kFootprint in a BoxCollider.
constexpr float kHalf = kFootprint * 0.5f;
constexpr float kCoinRadius = 0.3f;
// The coin stands upright and is thin along z, so its turn about the vertical axis shows face and
// edge in turn.
constexpr float kCoinHalfThickness = 0.05f;
constexpr float kCoinSpin = 180;  // degrees per second about the vertical axis

// Copies the parent's layer at the moment of the call, so a builder has to set the root's layer
// before it adds the first child.
GameObject* Child(GameObject& parent, const char* name, Vector3 localPos = Vector3(0)) {
    GameObject* go = GameObject::Create(name, &parent.transform());
    go->SetLayer(parent.layer());
    go->transform().SetLocalPosition(localPos);
    return go;
}

MeshRenderer* Mesh(GameObject& go, const char* mesh, Bounds bounds) {
    auto* r = go.AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->localBounds = bounds;
    return r;
}

// Puts the effect on a child of its own at the parent's origin and only configures it. Nothing
// plays until Play is called on the returned component.
ParticleEffect* Particle(GameObject& parent, const char* name, const char* effect, float duration = 1.0f,
                         bool looping = false) {
    auto* p = Child(parent, name)->AddComponent<ParticleEffect>();
    p->effect = effect;
    p->duration = duration;
    p->looping = looping;
    return p;
}

// A flat ground marker whose bounds reach 0.35 past the footprint on every side. Its renderer is
// registered with the "_Color" property so SetMaterialColor can tint it, and the object starts
// inactive, so showing it means activating it.
SetMaterialColor* Marker(GameObject& parent, const char* name, const char* mesh) {
    GameObject* go = Child(parent, name, {0, 0.02f, 0});
    auto* r = Mesh(*go, mesh, {{0, 0.01f, 0}, {kHalf + 0.35f, 0.01f, kHalf + 0.35f}});
    auto* marker = go->AddComponent<SetMaterialColor>();
    marker->matRecolor.push_back({r, {"_Color"}});
    go->SetActive(false);
    return marker;
}

// Fills an empty object as a building. All types get the same body, label, markers and effects;
// only GOLDEN has another base mesh and the extra parts at the end. The layer comes first because
// the children copy it.
void BuildBuilding(GameObject& go, BuildingType type) {
    go.SetLayer(kLayerBuilding);
    auto* b = go.AddComponent<Building>();
    b->buildingType = type;
    b->raycastMask = kBuildingRaycastMask;
    b->wallMask = kBuildingWallMask;
    // None of these template functions asks for a building template in turn, so fetching them from
    // inside a building's builder cannot recurse.
    b->connectionLineTemplate = LineTemplate();
    b->midPrefab = FloorTemplate();
    b->iceAttachmentPrefab = IceAttachmentTemplate();
    b->mysteryAttachmentPrefab = MysteryAttachmentTemplate();
    b->wingsAttachmentPrefab = WingsAttachmentTemplate();

    auto* box = go.AddComponent<BoxCollider>();
    box->isStatic = true;  // buildings never move; RefreshBoxCollider pushes every height change
    // The building's origin is at ground level, so the centre is raised by half the height and the
    // box spans y from 0 to kBaseHeight. The roof is outside it.
    box->center = {0, kBaseHeight * 0.5f, 0};
    box->size = {kFootprint, kBaseHeight, kFootprint};
    b->boxCol = box;

    GameObject* base = Child(go, "Base");
    b->bottom = Mesh(*base, type == BuildingType::GOLDEN ? "tower_base_golden" : "tower_base",
                     {{0, kBaseHeight * 0.5f, 0}, {kHalf, kBaseHeight * 0.5f, kHalf}});
    GameObject* windows = Child(go, "Windows");
    // The windows' bounds stand 0.01 outside the walls. A half-height of 0.3 around the middle
    // covers 0.2 to 0.8 of the base height.
    b->windows.push_back(
        Mesh(*windows, "tower_windows",
             {{0, kBaseHeight * 0.5f, 0}, {kHalf + 0.01f, kBaseHeight * 0.3f, kHalf + 0.01f}}));
    // The crown and the golden mesh are children of the roof and move with it. The label, coin,
    // reaction and golden timer hang from the root at heights summed from base and roof, so moving
    // the roof does not carry them along.
    GameObject* roof = Child(go, "Roof", {0, kBaseHeight, 0});
    b->top =
        Mesh(*roof, "roof", {{0, kRoofHeight * 0.5f, 0}, {kHalf + 0.1f, kRoofHeight * 0.5f, kHalf + 0.1f}});

    // Label: counter and link pips above the roof.
    GameObject* labelGo = Child(go, "Label", {0, kBaseHeight + kRoofHeight + 0.6f, 0});
    auto* ui = labelGo->AddComponent<BuildingUi>();
    auto* counter = labelGo->AddComponent<TextLabel>();
    counter->fontSize = 0.6f;
    ui->counter = counter;
    GameObject* pips = Child(*labelGo, "Connections", {0, -0.45f, 0});
    ui->connectionsContainer = pips;
    for (int i = 0; i < BuildingUi::kMaxPips; ++i) {
        // Pips are 0.3 apart and the row is centred for three of them: i = 0, 1, 2 gives x = -0.3,
        // 0, 0.3. At 0.22 wide they leave a gap of 0.08.
        GameObject* pip = Child(*pips, "Pip", {(static_cast<float>(i) - 1.0f) * 0.3f, 0, 0});
        auto* s = pip->AddComponent<SpriteRenderer>();
        s->sprite = ui->RegularSprite;
        s->size = {0.22f, 0.22f};
        // Stored in creation order, so the index runs from the lowest x to the highest.
        ui->connectionFills.push_back(s);
    }
    GameObject* finger = Child(*labelGo, "TapFinger", {0.5f, -0.8f, 0});
    finger->AddComponent<SpriteRenderer>()->sprite = "tap_finger";
    finger->SetActive(false);
    ui->tapFinger = finger;
    b->ui = ui;

    GameObject* crown = Child(*roof, "Crown", {0, kRoofHeight + 0.2f, 0});
    Mesh(*crown, "crown", {{0, 0.2f, 0}, {0.35f, 0.2f, 0.35f}});
    // Zero scale as well as inactive: activating the crown alone shows nothing until its scale is
    // raised too.
    crown->transform().SetLocalScale(Vector3(0));
    crown->SetActive(false);
    b->crown = crown;
    // The coin a neutral building carries: no trigger, it is given up when the building is captured.
    GameObject* coin = Child(go, "Coin", {0, kBaseHeight + kRoofHeight + 1.2f, 0});
    Mesh(*coin, "coin", {{0, 0, 0}, {kCoinRadius, kCoinRadius, kCoinHalfThickness}});
    // Unlike the coin of CoinTemplate, this one stays on the building's layer and gets no
    // collider, so col is not assigned here.
    auto* buildingCoin = coin->AddComponent<Coin>();
    buildingCoin->rot = coin->AddComponent<Rotator>();
    buildingCoin->rot->rotation = {0, kCoinSpin, 0};
    coin->SetActive(false);
    b->coin = buildingCoin;

    b->arrowSelection = Marker(go, "ArrowSelection", "selection_arrow");
    b->snapSelection = Marker(go, "SnapSelection", "selection_ring");

    b->conqueredParticle = Particle(go, "Conquered", "conquered");
    b->coinShowerParticle = Particle(go, "CoinShower", "coin_shower", 1.5f);
    // The one looping effect of the four: the others have a set duration, while this one runs
    // until it is stopped.
    b->powerUpParticle = Particle(go, "PowerUp", "power_up", 1.0f, true);
    b->startSizeParticle = Particle(go, "StartSize", "start_size", 0.5f);
    GameObject* container = Child(go, "PowerUpContainer", {0, 0.05f, 0});
    Mesh(*container, "power_up_ring", {{0, 0.01f, 0}, {kHalf + 0.2f, 0.01f, kHalf + 0.2f}});
    container->SetActive(false);
    b->powerUpContainer = container;

    GameObject* reaction = Child(go, "Reaction", {0, kBaseHeight + kRoofHeight, 0});
    auto* emoji = reaction->AddComponent<SpriteRenderer>();
    emoji->size = {0.8f, 0.8f};
    // Only the renderer is off and its object stays active, so the emoji is shown by enabling the
    // component, not with SetActive as for the coin or the crown. The golden timer below works the
    // same way.
    emoji->SetEnabled(false);
    b->_reactionEmojiSprite = emoji;

    // For other types none of the golden fields is assigned here, so code that uses them has to
    // allow for that.
    if (type == BuildingType::GOLDEN) {
        GameObject* timer = Child(go, "GoldenTimer", {0, kBaseHeight + kRoofHeight + 1.0f, 0});
        auto* t = timer->AddComponent<TextLabel>();
        t->fontSize = 0.5f;
        t->SetEnabled(false);
        b->_goldenTowerTimerText = t;
        GameObject* mesh = Child(*roof, "GoldenMesh", {0, kRoofHeight, 0});
        b->_goldenTowerMesh = Mesh(*mesh, "golden_crown", {{0, 0.3f, 0}, {0.4f, 0.3f, 0.4f}});
        b->_goldenTowerFXPrefab = Prefab{"golden_boost_fx", [](GameObject& fx) {
                                             auto* p = fx.AddComponent<ParticleEffect>();
                                             p->effect = "golden_boost";
                                             p->looping = true;
                                             // Starts itself as soon as it is built, after the
                                             // effect name and looping are set.
                                             p->Play();
                                         }};
        b->_goldenLineFXPrefab = Prefab{"golden_line_fx", [](GameObject& fx) {
                                            // One unit long and starting at its origin: centre 0.5
                                            // with half-size 0.5 spans z from 0 to 1. A z scale is
                                            // thus the beam's length, so a scale of 4 ends it at z
                                            // = 4.
                                            Mesh(fx, "golden_beam", {{0, 0, 0.5f}, {0.05f, 0.05f, 0.5f}});
                                        }};
    }
}

}  // namespace

// The first call makes all five prefabs, whichever type is asked for. Each builder has its type
// written in, since it receives nothing but the object to fill.
const Prefab& BuildingTemplate(BuildingType type) {
    static const Prefab regular{"building_regular",
                                [](GameObject& go) { BuildBuilding(go, BuildingType::REGULAR); }};
    static const Prefab defense{"building_defense",
                                [](GameObject& go) { BuildBuilding(go, BuildingType::DEFENSE); }};
    static const Prefab attack{"building_attack",
                               [](GameObject& go) { BuildBuilding(go, BuildingType::ATTACK); }};
    static const Prefab attackDefense{"building_attack_defense", [](GameObject& go) {
                                          BuildBuilding(go, BuildingType::ATTACK_AND_DEFENSE);
                                      }};
    static const Prefab golden{"building_golden",
                               [](GameObject& go) { BuildBuilding(go, BuildingType::GOLDEN); }};
    switch (type) {
        case BuildingType::DEFENSE:
            return defense;
        case BuildingType::ATTACK:
            return attack;
        case BuildingType::ATTACK_AND_DEFENSE:
            return attackDefense;
        case BuildingType::GOLDEN:
            return golden;
        // REGULAR and any value without a case of its own get the regular building.
        default:
            return regular;
    }
}

// A floor's origin is at its underside and it fills y from 0 to kFloorHeight, so floors stacked
// without gaps sit kFloorHeight apart.
const Prefab& FloorTemplate() {
    static const Prefab floor{
        "building_floor", [](GameObject& go) {
            auto* mid = go.AddComponent<BuildingMid>();
            mid->rend = Mesh(*Child(go, "Wall"), "floor",
                             {{0, kFloorHeight * 0.5f, 0}, {kHalf, kFloorHeight * 0.5f, kHalf}});
            mid->windowRend =
                Mesh(*Child(go, "Windows"), "floor_windows",
                     {{0, kFloorHeight * 0.5f, 0}, {kHalf + 0.01f, kFloorHeight * 0.3f, kHalf + 0.01f}});
            mid->bricks = Particle(go, "Bricks", "bricks", 1.0f);
        }};
    return floor;
}

const Prefab& LineTemplate() {
    static const Prefab line{"connection_line", [](GameObject& go) {
                                 auto* lr = go.AddComponent<LineRenderer>();
                                 lr->width = 0.2f;
                                 lr->dashed = true;
                                 auto* l = go.AddComponent<BuildingConnectionLine>();
                                 l->lr = lr;
                             }};
    return line;
}

const Prefab& IceAttachmentTemplate() {
    static const Prefab ice{
        "building_ice", [](GameObject& go) {
            auto* a = go.AddComponent<BuildingAttachmentIce>();
            // Unit height around the origin: the attachment is scaled to the collider.
            auto* block = Mesh(go, "ice_block", {{0, 0, 0}, {kHalf + 0.1f, 0.5f, kHalf + 0.1f}});
            // Pale translucent blue: the building shows through the ice.
            block->SetSharedMaterial(MakeMaterial("ice", Color(0.72f, 0.9f, 1.0f, 0.75f)));
            // Loops for as long as it plays, so whoever starts it also has to stop it.
            a->particle = Particle(go, "IceParticle", "ice", 1.0f, true);
        }};
    return ice;
}

const Prefab& MysteryAttachmentTemplate() {
    static const Prefab mystery{
        "building_mystery", [](GameObject& go) {
            go.AddComponent<BuildingAttachmentMystery>();
            // Unit height around the origin like the ice block, but with full alpha, and 0.05
            // wider on each side than the ice.
            auto* box = Mesh(go, "mystery_box", {{0, 0, 0}, {kHalf + 0.15f, 0.5f, kHalf + 0.15f}});
            box->SetSharedMaterial(MakeMaterial("mystery", Color(0.55f, 0.42f, 0.78f, 1.0f)));
        }};
    return mystery;
}

// The half-width kHalf * 2 equals a whole footprint, so the wings span two footprints and stick
// out half a footprint on each side of the tower.
const Prefab& WingsAttachmentTemplate() {
    static const Prefab wings{"building_wings", [](GameObject& go) {
                                  go.AddComponent<BuildingAttachmentWings>();
                                  // The units' wing shape, spread wide enough to carry a tower.
                                  Mesh(go, "unit_wings", {{0, 0, 0}, {kHalf * 2.0f, 0.5f, 0.08f}});
                              }};
    return wings;
}

const Prefab& CoinTemplate() {
    static const Prefab coin{
        "coin", [](GameObject& go) {
            go.SetLayer(kLayerCoin);
            auto* c = go.AddComponent<Coin>();
            auto* col = go.AddComponent<SphereCollider>();
            col->isTrigger = true;
            col->isStatic = true;  // it only moves once collected, with its trigger off
            // The pick-up reach is set apart from the visible radius kCoinRadius, so either can
            // change without the other.
            col->radius = kCoinTriggerRadius;
            c->col = col;
            c->rot = go.AddComponent<Rotator>();
            c->rot->rotation = {0, kCoinSpin, 0};
            Mesh(go, "coin", {{0, 0, 0}, {kCoinRadius, kCoinRadius, kCoinHalfThickness}});
        }};
    return coin;
}

// A unit cube around its origin, with collider and mesh bounds matching, so the object's scale is
// the wall's size: scale (4, 1, 2) gives a wall 4 wide, 1 high and 2 deep. To stand on the ground
// it has to be raised by half its height.
const Prefab& ObstacleTemplate() {
    static const Prefab obstacle{"obstacle", [](GameObject& go) {
                                     go.SetLayer(kLayerWall);
                                     auto* box = go.AddComponent<BoxCollider>();
                                     box->isStatic = true;
                                     box->size = Vector3(1);
                                     Mesh(go, "wall", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
                                 }};
    return obstacle;
}

// A null parent makes the manager a root object. The default team materials are set before it is
// returned, and each call creates a new manager.
MaterialsManager* CreateMaterialsManager(GameObject* parent) {
    GameObject* go = GameObject::Create("MaterialsManager", parent ? &parent->transform() : nullptr);
    auto* mm = go->AddComponent<MaterialsManager>();
    mm->SetDefaultTeamMaterials();
    return mm;
}

}  // namespace lf::BattlePrefabs
