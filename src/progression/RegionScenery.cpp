// The regions' scenery, built from the renderer's simple shapes: a ground of the region's colour and
// props (trees, palms, snowy pines and ice blocks, dark rocks and lava pools, cacti and dunes) laid in a
// band around the box of the level's buildings, so they frame the map and never stand on it.
//
// The props are placed by a generator of their own, seeded with the region and the box: the shared
// random generator of the game (which a level seeds to replay its choices) is never touched.
#include <algorithm>
#include <random>

#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "progression/RegionsManager.h"

namespace lf {

namespace {

using Region = RegionsManager::VisualRegion;

// Full width of the ground; Template halves it, so the ground reaches 200 units each way from its
// centre.
constexpr float kGroundSize = 400;
constexpr float kInnerMargin = 2.2f;  // clear ground between the buildings and the first props
constexpr float kBand = 9.0f;         // depth of the band of props
constexpr int kPropCount = 46;

// Positions are local to the parent, so the turn and scale given to a prop carry all its pieces
// along. Sizes are half extents: a piece whose centre height equals its half height stands exactly
// on the ground, as a trunk at 0.45 with a half height of 0.45 does.
MeshRenderer* Shape(GameObject& parent, const char* name, const char* mesh, Vector3 centre, Vector3 half,
                    Color color, Color emission = Color::Clear()) {
    GameObject* go = GameObject::Create(name, &parent.transform());
    go->transform().SetLocalPosition(centre);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->localBounds = {{0, 0, 0}, half};
    auto m = MakeMaterial(std::string("region_") + name, color);
    m->emission = emission;
    r->SetSharedMaterial(m);
    return r;
}

const Color kBark{0.45f, 0.3f, 0.18f, 1};
const Color kLeaf{0.29f, 0.58f, 0.3f, 1};
const Color kLeafDark{0.2f, 0.46f, 0.25f, 1};
const Color kStone{0.62f, 0.6f, 0.56f, 1};

void Tree(GameObject& p) {
    Shape(p, "Trunk", "cube", {0, 0.45f, 0}, {0.13f, 0.45f, 0.13f}, kBark);
    // The canopy spans heights 0.65 to 1.85 and the trunk ends at 0.9, so they overlap and no gap
    // shows at any scale.
    Shape(p, "Canopy", "sphere", {0, 1.25f, 0}, {0.62f, 0.6f, 0.62f}, kLeaf);
}
void Bush(GameObject& p) {
    Shape(p, "Bush", "sphere", {0, 0.25f, 0}, {0.5f, 0.32f, 0.45f}, kLeafDark);
}
void Palm(GameObject& p) {
    Shape(p, "Trunk", "cube", {0.05f, 0.8f, 0}, {0.09f, 0.8f, 0.09f}, {0.62f, 0.47f, 0.3f, 1});
    Shape(p, "Fronds", "sphere", {0.1f, 1.62f, 0}, {0.85f, 0.16f, 0.85f}, {0.3f, 0.66f, 0.32f, 1});
}
void BeachRock(GameObject& p) {
    Shape(p, "Rock", "sphere", {0, 0.15f, 0}, {0.45f, 0.25f, 0.38f}, {0.78f, 0.74f, 0.66f, 1});
}
void SnowPine(GameObject& p) {
    Shape(p, "Trunk", "cube", {0, 0.25f, 0}, {0.1f, 0.25f, 0.1f}, kBark);
    // The three pieces overlap in height: the trunk ends at 0.5, the lower roof spans 0.3 to 1.2
    // and the upper one 0.92 to 1.68.
    Shape(p, "Lower", "roof", {0, 0.75f, 0}, {0.6f, 0.45f, 0.6f}, {0.86f, 0.93f, 0.96f, 1});
    Shape(p, "Upper", "roof", {0, 1.3f, 0}, {0.4f, 0.38f, 0.4f}, {0.95f, 0.98f, 1.0f, 1});
}
void IceBlock(GameObject& p) {
    Shape(p, "Ice", "cube", {0, 0.3f, 0}, {0.4f, 0.3f, 0.35f}, {0.68f, 0.87f, 0.98f, 1},
          {0.05f, 0.1f, 0.14f, 0});
}
void DarkRock(GameObject& p) {
    Shape(p, "Rock", "sphere", {0, 0.25f, 0}, {0.55f, 0.4f, 0.5f}, {0.27f, 0.22f, 0.22f, 1});
}
void LavaPool(GameObject& p) {
    // Lies from height 0 to 0.04, just above the ground's top face, so the ground does not hide
    // it.
    Shape(p, "Lava", "disc", {0, 0.02f, 0}, {0.75f, 0.02f, 0.6f}, {1.0f, 0.45f, 0.1f, 1},
          {0.9f, 0.35f, 0.05f, 0});
}
void Cactus(GameObject& p) {
    const Color green{0.36f, 0.56f, 0.3f, 1};
    Shape(p, "Stem", "cube", {0, 0.6f, 0}, {0.14f, 0.6f, 0.14f}, green);
    Shape(p, "ArmLeft", "cube", {-0.25f, 0.75f, 0}, {0.1f, 0.25f, 0.1f}, green);
    Shape(p, "ArmRight", "cube", {0.24f, 0.95f, 0}, {0.1f, 0.22f, 0.1f}, green);
}
void Dune(GameObject& p) {
    // The centre is below the ground, so only the cap of the sphere shows, 0.16 high before
    // scaling.
    Shape(p, "Dune", "sphere", {0, -0.12f, 0}, {1.1f, 0.28f, 0.8f}, {0.88f, 0.68f, 0.42f, 1});
}
void DesertRock(GameObject& p) {
    Shape(p, "Rock", "sphere", {0, 0.2f, 0}, {0.45f, 0.35f, 0.4f}, {0.7f, 0.5f, 0.36f, 1});
}
void Stone(GameObject& p) {
    Shape(p, "Stone", "sphere", {0, 0.12f, 0}, {0.32f, 0.2f, 0.28f}, kStone);
}

using PropBuilder = void (*)(GameObject&);

// The props of a region, the first ones more often.
std::vector<PropBuilder> Props(Region region) {
    // Repeats in a list are its weights: in the forest three entries of six are trees, so half of
    // the picks give a tree.
    switch (region) {
        case Region::FOREST:
            return {Tree, Tree, Tree, Bush, Bush, Stone};
        case Region::BEACH:
            return {Palm, Palm, BeachRock, Bush};
        case Region::ICE:
            return {SnowPine, SnowPine, IceBlock, IceBlock, Stone};
        case Region::LAVA:
            return {DarkRock, DarkRock, LavaPool, DarkRock};
        case Region::DESERT:
            return {Cactus, Cactus, Dune, DesertRock};
        case Region::COUNT:
            break;
    }
    // The list must never be empty, because BuildProp takes size() - 1 as its last index.
    return {Stone};
}

const char* TemplateName(Region region) {
    switch (region) {
        case Region::FOREST:
            return "region_forest";
        case Region::BEACH:
            return "region_beach";
        case Region::ICE:
            return "region_ice";
        case Region::LAVA:
            return "region_lava";
        case Region::DESERT:
            return "region_desert";
        case Region::COUNT:
            break;
    }
    return "region";
}

}  // namespace

namespace RegionScenery {

Color GroundColor(Region region) {
    // Light, soft grounds: every team colour and the neutral grey stay clear of them.
    switch (region) {
        case Region::FOREST:
            return {0.66f, 0.76f, 0.52f, 1};
        case Region::BEACH:
            return {0.93f, 0.86f, 0.66f, 1};
        case Region::ICE:
            return {0.86f, 0.92f, 0.96f, 1};
        case Region::LAVA:
            return {0.5f, 0.42f, 0.4f, 1};
        case Region::DESERT:
            return {0.9f, 0.74f, 0.5f, 1};
        case Region::COUNT:
            break;
    }
    return {0.86f, 0.79f, 0.62f, 1};
}

// Maps pick from 0..1 onto the list: in the forest 0.7 * 6 = 4.2 gives index 4, a bush. A negative
// pick uses the first entry, and a pick of 1 would give index 6, one past the end, so it is capped
// at 5.
void BuildProp(Region region, GameObject& parent, float pick) {
    const std::vector<PropBuilder> kinds = Props(region);
    const auto index = static_cast<size_t>(std::max(0.0f, pick) * static_cast<float>(kinds.size()));
    kinds[std::min(kinds.size() - 1, index)](parent);
}

Prefab Template(Region region) {
    // The region is captured by value because the builder runs after this function has returned.
    // It makes the ground and two empty containers; the props come only with Arrange, which needs
    // the box of the buildings.
    return {TemplateName(region), [region](GameObject& go) {
                auto* scenery = go.AddComponent<RegionObject>();
                scenery->region = region;
                GameObject* ground = GameObject::Create("Ground", &go.transform());
                // With a half height of 0.25 this puts the top face at height 0, the level on
                // which the props are built.
                ground->transform().SetLocalPosition({0, -0.25f, 0});
                auto* g = ground->AddComponent<MeshRenderer>();
                g->mesh = "ground";
                g->localBounds = {{0, 0, 0}, {kGroundSize * 0.5f, 0.25f, kGroundSize * 0.5f}};
                g->castShadows = false;
                g->SetSharedMaterial(MakeMaterial("region_ground", GroundColor(region)));
                // Props have a container of their own so that Arrange can empty it without
                // touching the ground or the lights.
                scenery->props = GameObject::Create("Props", &go.transform());
                scenery->Lights = GameObject::Create("Lights", &go.transform());
            }};
}

}  // namespace RegionScenery

// Can be called again for a new box: the old props are removed first. The box is stored before the
// container is checked, so it is kept even when there is nothing to fill.
void RegionObject::Arrange(Vector2 lo, Vector2 hi) {
    _lo = lo;
    _hi = hi;
    GameObject* parent = props.Get();
    if (!parent) return;
    while (parent->transform().childCount() > 0) {
        GameObject& child = parent->transform().GetChild(0)->gameObject();
        // Detaching is what lowers childCount, so the loop ends no matter when Destroy takes
        // effect.
        child.transform().SetParent(nullptr);
        GameObject::Destroy(&child);
    }
    // For a box from (0, 0) to (10, 6) the inner edge runs from (-2.2, -2.2) to (12.2, 8.2) and
    // the outer one from (-11.2, -11.2) to (21.2, 17.2). Props fall between the two.
    const Vector2 innerLo = lo - Vector2(kInnerMargin), innerHi = hi + Vector2(kInnerMargin);
    const Vector2 outerLo = innerLo - Vector2(kBand), outerHi = innerHi + Vector2(kBand);
    // The same region and box give the same props.
    const auto key = static_cast<uint32_t>(static_cast<int>(region) * 7919 + static_cast<int>(lo.x * 13) +
                                           static_cast<int>(hi.y * 31) + 1);
    // The seed depends on the region, lo.x and hi.y; the other two edges act only through the
    // ranges below. The standard fixes the numbers of mt19937 but not those of the distributions,
    // so another standard library may lay the props out differently.
    std::mt19937 rng(key);
    std::uniform_real_distribution<float> x(outerLo.x, outerHi.x), z(outerLo.y, outerHi.y);
    std::uniform_real_distribution<float> unit(0, 1);
    int placed = 0;
    // Points in the inner box are thrown away, so the loop is capped at 920 attempts. In the 10 by
    // 6 example about one point in six is lost; a very large box loses far more and may end with
    // fewer than 46 props.
    for (int attempt = 0; placed < kPropCount && attempt < kPropCount * 20; ++attempt) {
        const Vector2 p(x(rng), z(rng));
        // All four tests must hold to reject a point, so the strips beside the buildings stay
        // usable. Vector2's y is the world's z here.
        if (p.x > innerLo.x && p.x < innerHi.x && p.y > innerLo.y && p.y < innerHi.y) continue;
        // The order of these draws is part of the layout: adding, removing or swapping one changes
        // the props that a given box gets.
        const float pick = unit(rng), turn = unit(rng), size = unit(rng);
        GameObject* prop = GameObject::Create("Prop", &parent->transform());
        prop->transform().SetLocalPosition({p.x, 0, p.y});
        prop->transform().SetLocalRotation(glm::angleAxis(glm::radians(turn * 360.0f), Vector3(0, 1, 0)));
        // Scales run from 0.8 to 1.4. Only a prop's centre is kept out of the inner box, so its
        // edge may reach into the margin: the widest, a dune of half width 1.1, reaches 1.54 at
        // full scale, still less than kInnerMargin. A larger prop or scale needs that margin
        // checked again.
        prop->transform().SetLocalScale(Vector3(0.8f + size * 0.6f));
        RegionScenery::BuildProp(region, *prop, pick);
        // Each call makes new renderers, so a removal of shadows asked for earlier has to be
        // applied to them again.
        if (_shadowsRemoved) {
            std::vector<MeshRenderer*> renderers;
            prop->GetComponentsInChildren<MeshRenderer>(renderers, true);
            for (MeshRenderer* r : renderers) r->castShadows = false;
        }
        ++placed;
    }
}

}  // namespace lf
