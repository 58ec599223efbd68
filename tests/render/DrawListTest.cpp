// Building the draw list from a hand-made scene of presentation components and figures, and the null
// renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Figures.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "render/common/DrawList.h"
#include "render/null/NullRenderer.h"

namespace lf {
namespace {

class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Camera::SetScreenSize({1080, 1920});
        GameObject* cam = GameObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 10, -10});
        cam->transform().SetRotation(EulerDegrees(45, 0, 0));
        camera = cam->AddComponent<Camera>();
    }
    void TearDown() override { Engine::Reset(); }

    MeshRenderer* AddMesh(const std::string& mesh, Vector3 pos, Color color = Color::White()) {
        GameObject* go = GameObject::Create(mesh);
        go->transform().SetPosition(pos);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->SetSharedMaterial(MakeMaterial("m", color));
        return r;
    }
    const DrawList& Build(DrawListOptions opt = {}) {
        opt.defaultGround = false;
        return builder.Build(nullptr, opt);
    }

    Camera* camera = nullptr;
    DrawListBuilder builder;
};

// Many objects that share a mesh are one batch (one instanced draw), whatever their material.
TEST_F(DrawListTest, ObjectsSharingAMeshAreOneBatch) {
    for (int i = 0; i < 50; ++i)
        AddMesh("unit_body", {i * 0.5f, 0, 0}, i % 2 ? Color{1, 0, 0} : Color{0, 0, 1});
    for (int i = 0; i < 7; ++i) AddMesh("floor", {0, i * 0.6f, 3});
    AddMesh("made_up_name", {2, 0, 2});
    const DrawList& list = Build();
    ASSERT_TRUE(list.hasCamera);
    ASSERT_NE(list.FindBatch("unit_body"), nullptr);
    EXPECT_EQ(list.FindBatch("unit_body")->instances.size(), 50u);
    EXPECT_EQ(list.FindBatch("floor")->instances.size(), 7u);
    EXPECT_EQ(list.FindBatch("cube")->instances.size(), 1u) << "an unknown mesh name draws as a cube";
    EXPECT_EQ(list.stats.units, 50);
    // Per-instance colours survive batching.
    EXPECT_FLOAT_EQ(list.FindBatch("unit_body")->instances[0].color.b, 1.0f);
    EXPECT_FLOAT_EQ(list.FindBatch("unit_body")->instances[1].color.r, 1.0f);
}

TEST_F(DrawListTest, HiddenThingsAreNotDrawn) {
    AddMesh("roof", {0, 0, 0});
    AddMesh("roof", {1, 0, 0})->SetEnabled(false);              // a disabled renderer is invisible
    AddMesh("roof", {2, 0, 0})->gameObject().SetActive(false);  // so is an inactive object
    AddMesh("roof", {3, 0, 0}, Color{1, 1, 1, 0});              // and a fully transparent material
    GameObject* parent = GameObject::Create("parent");
    AddMesh("roof", {4, 0, 0})->transform().SetParent(&parent->transform());
    parent->SetActive(false);  // and anything under an inactive parent
    const DrawList& list = Build();
    EXPECT_EQ(list.FindBatch("roof")->instances.size(), 1u);
}

// The mesh's unit box is stretched over localBounds and placed by the transform.
TEST_F(DrawListTest, MeshFillsItsBounds) {
    MeshRenderer* r = AddMesh("tower_base", {5, 0, 2});
    r->localBounds = {{0, 0.5f, 0}, {0.8f, 0.5f, 0.8f}};
    r->transform().SetLocalScale({2, 1, 1});
    const DrawList& list = Build();
    const InstanceData& inst = list.FindBatch("tower_base")->instances.at(0);
    Vector3 lo = Vector3(inst.model * Vector4(-0.5f, -0.5f, -0.5f, 1));
    Vector3 hi = Vector3(inst.model * Vector4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_NEAR(lo.x, 5 - 1.6f, 1e-4f);
    EXPECT_NEAR(hi.x, 5 + 1.6f, 1e-4f);
    EXPECT_NEAR(lo.y, 0, 1e-4f);
    EXPECT_NEAR(hi.y, 1, 1e-4f);
    EXPECT_NEAR(lo.z, 2 - 0.8f, 1e-4f);
    // It stands on the ground, so it casts a blob shadow there.
    ASSERT_EQ(list.shadows.size(), 1u);
    EXPECT_NEAR(list.shadows[0].model[3].y, 0.012f, 1e-4f);
    // A floating piece casts a fainter one than a grounded piece.
    r->castShadows = false;
    AddMesh("tower_base", {0, 0, 0});
    AddMesh("tower_base", {0, 5, 0});
    const DrawList& again = Build();
    ASSERT_EQ(again.shadows.size(), 2u);
    EXPECT_GT(again.shadows[0].color.a, again.shadows[1].color.a);
}

// World labels sit where their anchor projects and never shrink below the minimum size; screen
// labels use pixels directly.
TEST_F(DrawListTest, LabelsAreProjectedToTheScreen) {
    GameObject* go = GameObject::Create("label");
    go->transform().SetPosition({1, 2, 3});
    auto* label = go->AddComponent<TextLabel>();
    label->text = "<size=65%>MAX";
    label->fontSize = 0.6f;
    label->offset = {0, 0.5f, 0};
    GameObject* far = GameObject::Create("far label");
    far->transform().SetPosition({0, 0, 400});
    far->AddComponent<TextLabel>()->text = "9";
    GameObject* screen = GameObject::Create("screen label");
    screen->transform().SetPosition({100, 200, 0});
    auto* s = screen->AddComponent<TextLabel>();
    s->text = "HUD";
    s->worldSpace = false;
    s->fontSize = 1.0f;
    GameObject* behind = GameObject::Create("behind");
    behind->transform().SetPosition({0, 10, -30});
    behind->AddComponent<TextLabel>()->text = "not seen";

    const DrawList& list = Build();
    ASSERT_EQ(list.texts.size(), 3u);
    // Far first, the screen label last (on top).
    EXPECT_EQ(list.texts[0].text, "9");
    EXPECT_EQ(list.texts[2].text, "HUD");
    EXPECT_FLOAT_EQ(list.texts[2].screen.x, 100);
    EXPECT_FLOAT_EQ(list.texts[2].pixelSize, 40);
    const TextItem& near = list.texts[1];
    Vector3 expected = camera->WorldToScreenPoint({1, 2.5f, 3});
    EXPECT_NEAR(near.screen.x, expected.x, 0.5f);
    EXPECT_NEAR(near.screen.y, expected.y, 0.5f);
    EXPECT_GE(list.texts[0].pixelSize, DrawListOptions{}.minLabelPixels * 1920 - 1e-3f);
    EXPECT_GT(near.pixelSize, list.texts[0].pixelSize);
}

TEST_F(DrawListTest, LinesAndTrailsBecomeRibbons) {
    GameObject* go = GameObject::Create("line");
    auto* lr = go->AddComponent<LineRenderer>();
    lr->positions = {{0, 0.055f, 0}, {4, 0.055f, 0}, {4, 0.055f, 4}};
    lr->color = {0.2f, 0.4f, 1, 1};
    lr->width = 0.3f;
    const DrawList& list = Build();
    ASSERT_EQ(list.ribbons.size(), 12u) << "two segments, two triangles each";
    for (const ColorVertex& v : list.ribbons) {
        EXPECT_FLOAT_EQ(v.color.z, 1.0f);
        EXPECT_NEAR(v.position.y, 0.055f, 0.16f);
    }
    // The ribbon is as wide as the line.
    EXPECT_NEAR(glm::distance(list.ribbons[0].position, list.ribbons[1].position), 0.3f, 1e-3f);

    // A dashed line of 4 units draws 7 dashes on its first segment (0.4 long, 0.25 apart).
    lr->positions = {{0, 0.055f, 0}, {4, 0.055f, 0}};
    lr->dashed = true;
    EXPECT_EQ(Build().ribbons.size(), 7u * 6u);

    // The material's colour shows on a line left white; an explicit line colour wins.
    lr->dashed = false;
    lr->material = MakeMaterial("line", {0.5f, 0.5f, 0.5f, 1});
    EXPECT_NEAR(Build().ribbons.at(0).color.x, 0.2f, 1e-4f);
    lr->color = Color::White();
    EXPECT_NEAR(Build().ribbons.at(0).color.x, 0.5f, 1e-4f);
    // A line with one point draws nothing.
    lr->positions.resize(1);
    EXPECT_TRUE(Build().ribbons.empty());
}

TEST_F(DrawListTest, SwipeTrailFadesAlongItsLength) {
    GameObject* go = GameObject::Create("trail");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    for (int i = 0; i < 5; ++i) {
        go->transform().SetPosition({static_cast<float>(i), 0.1f, 0});
        Engine::Get().Tick(0.05);
    }
    ASSERT_GE(trail->points().size(), 4u);
    const DrawList& list = Build();
    ASSERT_FALSE(list.ribbons.empty());
    // Oldest point first: it is the faintest.
    EXPECT_LT(list.ribbons.front().color.w, list.ribbons.back().color.w);
}

TEST_F(DrawListTest, RunningUnitsBobAndPipsAreWorldUi) {
    GameObject* unit = GameObject::Create("unit");
    unit->AddComponent<Animator>()->Play("Run");
    GameObject* body = GameObject::Create("body", &unit->transform());
    body->AddComponent<MeshRenderer>()->mesh = "unit_body";
    std::vector<float> heights;
    for (double t : {0.0, 0.05, 0.1, 0.15, 0.2}) {
        DrawListOptions opt;
        opt.time = t;
        heights.push_back(Build(opt).FindBatch("unit_body")->instances.at(0).model[3].y);
    }
    EXPECT_GT(
        *std::max_element(heights.begin(), heights.end()) - *std::min_element(heights.begin(), heights.end()),
        0.02f)
        << "a running unit bobs as it goes";

    GameObject* pip = GameObject::Create("pip");
    pip->AddComponent<SpriteRenderer>()->sprite = "pip_regular";
    const DrawList& list = Build();
    const MeshBatch* disc = list.FindBatch("disc");
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->overlay) << "billboard sprites are drawn over the scene like labels";
}

// A unit as the battle builds one: an animator on the root, body, head and sword as child renderers.
GameObject* MakeUnit(Vector3 pos) {
    GameObject* unit = GameObject::Create("unit");
    unit->transform().SetPosition(pos);
    unit->AddComponent<Animator>()->Play("Run");
    auto part = [&](const char* mesh, Vector3 at, Bounds bounds) {
        GameObject* go = GameObject::Create(mesh, &unit->transform());
        go->transform().SetLocalPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->localBounds = bounds;
        r->SetSharedMaterial(MakeMaterial("team", Color(0.2f, 0.4f, 1, 1)));
    };
    part("unit_body", {0, 0, 0}, {{0, 0.2f, 0}, {0.15f, 0.2f, 0.12f}});
    part("unit_head", {0, 0.4f, 0}, {{0, 0.1f, 0}, {0.12f, 0.1f, 0.12f}});
    part("unit_sword", {0.2f, 0.25f, 0.05f}, {{0, 0.15f, 0}, {0.03f, 0.15f, 0.03f}});
    return unit;
}

// By their size on the screen units are drawn whole, as one simple instance with a simple sword, or,
// the tiniest, as two lit boxes in the crowd without a sword; the crowd shows only faces turned to the
// eye. Far floors and roofs are plain blocks.
TEST_F(DrawListTest, UnitsAndTowersLoseDetailWithDistance) {
    struct Case {
        float distance;  // along the view, from a point near the camera
        const char* body;
        const char* sword;
        bool crowd;
    };
    const Case cases[] = {
        {10, "unit_body", "unit_sword", false},
        {35, "unit_lod", "unit_sword_lod", false},
        {100, nullptr, nullptr, true},
    };
    const Vector3 eye = camera->transform().position();
    const Vector3 forward = camera->transform().forward();
    for (const Case& c : cases) {
        GameObject* unit = MakeUnit(eye + forward * c.distance);
        const DrawList& list = Build();
        SCOPED_TRACE(::testing::Message() << "at " << c.distance);
        for (const char* mesh : {"unit_body", "unit_lod", "unit_sword", "unit_sword_lod"}) {
            const bool wanted =
                (c.body && std::string(mesh) == c.body) || (c.sword && std::string(mesh) == c.sword);
            EXPECT_EQ(list.FindBatch(mesh) != nullptr, wanted) << mesh;
        }
        EXPECT_EQ(list.stats.units, 1);
        EXPECT_EQ(list.stats.crowdUnits, c.crowd ? 1 : 0);
        EXPECT_EQ(list.crowd.empty(), !c.crowd);
        if (c.crowd) {
            ASSERT_EQ(list.crowd.size() % 4, 0u);
            EXPECT_LE(list.crowd.size() / 4, 6u);  // at most three faces of each of the two boxes
            for (size_t q = 0; q < list.crowd.size(); q += 4) {
                const Vector3 a = list.crowd[q].position, b = list.crowd[q + 1].position,
                              d = list.crowd[q + 3].position;
                const Vector3 centre = (a + list.crowd[q + 2].position) * 0.5f;
                const Vector3 n = glm::cross(b - a, d - a);
                EXPECT_GT(std::abs(glm::dot(glm::normalize(n), glm::normalize(eye - centre))), 0.0f);
                EXPECT_GT(list.crowd[q].color.a, 0.99f);
            }
        }
        GameObject::Destroy(unit);
    }

    AddMesh("floor", eye + forward * 5.0f)->localBounds = {{0, 0, 0}, {1.2f, 0.15f, 1.2f}};
    AddMesh("roof", eye + forward * 400.0f)->localBounds = {{0, 0, 0}, {1.2f, 0.3f, 1.2f}};
    const DrawList& list = Build();
    EXPECT_NE(list.FindBatch("floor"), nullptr);
    EXPECT_EQ(list.FindBatch("roof"), nullptr);
    EXPECT_NE(list.FindBatch("roof_far"), nullptr);
}

// ---- figures -------------------------------------------------------------------------------------------

// The pieces of a battle unit, as the unit batch lists them.
enum : uint32_t { kBody = 1, kHead = 2, kSword = 4, kShield = 8, kWings = 16, kShadow = 32 };
const std::vector<FigurePiece>& UnitPieces() {
    static const std::vector<FigurePiece> pieces = [] {
        auto piece = [](const char* mesh, Vector3 origin, Bounds bounds) {
            FigurePiece p;
            p.mesh = mesh;
            p.origin = origin;
            p.bounds = bounds;
            return p;
        };
        std::vector<FigurePiece> v = {
            piece("unit_body", {0, 0, 0}, {{0, 0.2f, 0}, {0.15f, 0.2f, 0.12f}}),
            piece("unit_head", {0, 0, 0}, {{0, 0.5f, 0}, {0.12f, 0.1f, 0.12f}}),
            piece("unit_sword", {0.2f, 0.25f, 0.05f}, {{0, 0.15f, 0}, {0.03f, 0.15f, 0.03f}}),
            piece("unit_shield", {-0.2f, 0.22f, 0.05f}, {{0, 0.1f, 0}, {0.03f, 0.12f, 0.12f}}),
            piece("unit_wings", {0, 0.3f, -0.12f}, {{0, 0.1f, -0.05f}, {0.35f, 0.15f, 0.03f}}),
            piece("shadow", {0, 0, 0}, {{0, 0.005f, 0}, {0.25f, 0.005f, 0.25f}}),
        };
        v[4].flaps = true;
        v[5].usesMaterial = false;
        v[5].castShadows = false;
        return v;
    }();
    return pieces;
}

class FakeFigures : public FigureSource {
public:
    std::vector<Figure> figures;
    void ListFigures(std::vector<Figure>& out) const override {
        out.insert(out.end(), figures.begin(), figures.end());
    }
};

const char* StateName(FigureAnimation a) {
    switch (a) {
        case FigureAnimation::Run:
            return "Run";
        case FigureAnimation::Fly:
            return "Fly";
        case FigureAnimation::Dance:
            return "Dance";
        case FigureAnimation::Dead:
            return "DeadBack";
        case FigureAnimation::None:
            break;
    }
    return "Idle";
}

Figure UnitFigure(Vector3 position, float yaw, FigureAnimation animation, uint32_t mask) {
    Figure f;
    f.position = position;
    f.yaw = yaw;
    f.pieces = &UnitPieces();
    f.pieceMask = mask;
    f.animation = animation;
    return f;
}

// The same unit made of scene objects, as the battle used to make it: an animator on the unit's
// object, a mesh renderer per shown piece on a child at the piece's origin.
GameObject* MakeRendererUnit(const Figure& f, const MaterialPtr& material) {
    GameObject* unit = GameObject::Create("unit");
    unit->transform().SetPosition(f.position);
    unit->transform().SetRotation(f.tumbles ? f.rotation : EulerDegrees(0, f.yaw, 0));
    auto* animator = unit->AddComponent<Animator>();
    animator->Play(StateName(f.animation));
    animator->speed = f.animationSpeed;
    for (size_t i = 0; i < f.pieces->size(); ++i) {
        if (!(f.pieceMask >> i & 1u)) continue;
        const FigurePiece& p = (*f.pieces)[i];
        GameObject* go = GameObject::Create(p.mesh, &unit->transform());
        go->transform().SetLocalPosition(p.origin);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = p.mesh;
        r->localBounds = p.bounds;
        r->castShadows = p.castShadows;
        r->SetSharedMaterial(material);
    }
    return unit;
}

// What a draw list holds, copied so that two lists can be compared.
struct Snapshot {
    std::map<std::pair<std::string, bool>, std::vector<InstanceData>> batches;  // by mesh, transparent
    std::vector<InstanceData> shadows;
    std::vector<ColorVertex> crowd;
    DrawStats stats;

    explicit Snapshot(const DrawList& list) : shadows(list.shadows), crowd(list.crowd), stats(list.stats) {
        for (const MeshBatch& b : list.batches)
            if (!b.instances.empty()) batches[{b.mesh, b.transparent}] = b.instances;
    }
};

::testing::AssertionResult Near(const Vector4& a, const Vector4& b) {
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), Vector4(2e-4f)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

void ExpectSameInstances(const std::vector<InstanceData>& a, const std::vector<InstanceData>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int col = 0; col < 4; ++col)
            EXPECT_TRUE(Near(a[i].model[col], b[i].model[col])) << "column " << col;
        EXPECT_TRUE(Near(a[i].color, b[i].color));
        EXPECT_TRUE(Near(a[i].emission, b[i].emission));
    }
}

void ExpectSameDrawing(const Snapshot& renderers, const Snapshot& figures) {
    ASSERT_EQ(renderers.batches.size(), figures.batches.size());
    for (const auto& [key, instances] : renderers.batches) {
        SCOPED_TRACE(key.first);
        auto it = figures.batches.find(key);
        ASSERT_NE(it, figures.batches.end());
        ExpectSameInstances(instances, it->second);
    }
    {
        SCOPED_TRACE("blob shadows");
        ExpectSameInstances(renderers.shadows, figures.shadows);
    }
    ASSERT_EQ(renderers.crowd.size(), figures.crowd.size());
    for (size_t i = 0; i < renderers.crowd.size(); ++i) {
        EXPECT_TRUE(Near(Vector4(renderers.crowd[i].position, 1), Vector4(figures.crowd[i].position, 1)));
        EXPECT_TRUE(Near(renderers.crowd[i].color, figures.crowd[i].color));
    }
    EXPECT_EQ(renderers.stats.meshRenderers, figures.stats.meshRenderers);
    EXPECT_EQ(renderers.stats.units, figures.stats.units);
    EXPECT_EQ(renderers.stats.crowdUnits, figures.stats.crowdUnits);
}

class FigureDrawTest : public DrawListTest {
protected:
    // Draws f first as a unit made of mesh renderers, then as a figure, and compares the two lists
    // (the ground included: it is laid under the scene's extent). The figure takes the animator's id
    // as its seed, so both run the same phase.
    void ExpectDrawnAsRenderers(Figure f, const MaterialPtr& material, DrawListOptions opt) {
        opt.defaultGround = true;
        source.figures.clear();
        GameObject* unit = MakeRendererUnit(f, material);
        f.seed = unit->GetComponent<Animator>()->Id().slot;
        const Snapshot renderers(builder.Build(nullptr, opt));
        unit->SetActive(false);
        GameObject::Destroy(unit);
        f.material = material.get();
        source.figures = {f};
        const Snapshot figures(builder.Build(nullptr, opt));
        source.figures.clear();
        ExpectSameDrawing(renderers, figures);
    }
    FakeFigures source;
    MaterialPtr team = MakeMaterial("team", Color(0.2f, 0.4f, 1, 1));
};

// A figure's pieces land where mesh renderers at the pieces' origins on a unit object put them: the
// same instances, poses, colours, blob shadows, stats and scene extent.
TEST_F(FigureDrawTest, FiguresAreDrawnAsUnitsMadeOfRenderers) {
    team->emission = {0.1f, 0.05f, 0, 0};
    const MaterialPtr ghost = MakeMaterial("ghost", Color(0.9f, 0.9f, 0.9f, 0.5f));
    const uint32_t armed = kBody | kHead | kSword | kShield;
    struct Case {
        Vector3 position;
        float yaw;
        FigureAnimation animation;
        uint32_t mask;
        double time;
        float speed;
        bool translucent;
    };
    const Case cases[] = {
        {{1, 0, 2}, 30, FigureAnimation::Run, armed, 0.37, 1, false},
        {{-2, 3, 4}, 200, FigureAnimation::Fly, kBody | kHead | kSword | kWings, 0.21, 1.5f, false},
        {{0, 0, 1}, -75, FigureAnimation::Dance, kBody | kHead | kShield, 1.3, 0.5f, false},
        {{3, 0, 0}, 10, FigureAnimation::Dead, armed, 0.5, 1, false},
        {{0, 0, 0}, 0, FigureAnimation::None, kBody | kHead, 0, 1, false},
        {{1, 0, 3}, 45, FigureAnimation::Run, armed | kWings, 0.8, 2, true},
        {{2, 0, 2}, 90, FigureAnimation::Run, kSword | kShield, 0.1, 1, false},  // weapons only
        {{2, 0, 40}, 135, FigureAnimation::Fly, armed | kWings, 0.6, 1, false},  // small on the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "at " << c.position.x << ", " << c.position.z << " yaw " << c.yaw);
        Figure f = UnitFigure(c.position, c.yaw, c.animation, c.mask);
        f.animationSpeed = c.speed;
        DrawListOptions opt;
        opt.time = c.time;
        ExpectDrawnAsRenderers(f, c.translucent ? ghost : team, opt);
    }
}

// A tumbling figure (a weapon knocked out of a hand) turns by its full rotation, its yaw left aside:
// its pieces land where mesh renderers on an object with that rotation put them, near and far.
TEST_F(FigureDrawTest, TumblingFiguresAreDrawnWithTheirFullRotation) {
    // A lost sword or shield: the one piece, around the figure's own origin.
    static const std::vector<FigurePiece> weapons = [] {
        std::vector<FigurePiece> v(2);
        v[0].mesh = "unit_sword";
        v[0].bounds = {{0, 0.15f, 0}, {0.03f, 0.15f, 0.03f}};
        v[1].mesh = "unit_shield";
        v[1].bounds = {{0, 0.1f, 0}, {0.03f, 0.12f, 0.12f}};
        return v;
    }();
    struct Case {
        const std::vector<FigurePiece>* pieces;
        uint32_t mask;
        Vector3 position;
        Vector3 euler;  // degrees
        FigureAnimation animation;
    };
    const Case cases[] = {
        {&weapons, 1, {1, 0.4f, 2}, {35, -120, 70}, FigureAnimation::None},
        {&weapons, 2, {-1, 1.2f, 1}, {-80, 10, 160}, FigureAnimation::None},
        {&weapons, 1, {0.5f, 0, 3}, {0, 0, 90}, FigureAnimation::None},       // lying on the ground
        {&weapons, 3, {2, 0.8f, 30}, {120, 45, -30}, FigureAnimation::None},  // small on the screen
        {&weapons, 3, {0, 0.5f, 120}, {10, 20, 30}, FigureAnimation::None},   // too small to draw
        // Pieces off the origin, and an animation: both follow the rotation.
        {&UnitPieces(), kBody | kHead | kSword | kShield, {1, 0, 2}, {20, 75, -40}, FigureAnimation::Run},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "at " << c.position.x << ", " << c.position.y << ", " << c.position.z << " turned "
                     << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        Figure f = UnitFigure(c.position, 65, c.animation, c.mask);
        f.pieces = c.pieces;
        f.tumbles = true;
        f.rotation = EulerDegrees(c.euler.x, c.euler.y, c.euler.z);
        DrawListOptions opt;
        opt.time = 0.3;
        ExpectDrawnAsRenderers(f, team, opt);
    }
    // The rotation really is used: the same figure upright is drawn elsewhere.
    Figure f = UnitFigure({1, 0.4f, 2}, 0, FigureAnimation::None, 1);
    f.pieces = &weapons;
    f.material = team.get();
    source.figures = {f};
    const Vector4 upright = Build().FindBatch("unit_sword")->instances.at(0).model[1];
    f.tumbles = true;
    f.rotation = EulerDegrees(0, 0, 90);
    source.figures = {f};
    const Vector4 tipped = Build().FindBatch("unit_sword")->instances.at(0).model[1];
    source.figures.clear();
    EXPECT_NEAR(upright.y, 0.3f, 1e-4f);
    EXPECT_NEAR(tipped.y, 0, 1e-4f) << "the blade lies along the ground";
    EXPECT_NEAR(std::abs(tipped.x), 0.3f, 1e-4f);
}

// Farther and farther away, a figure switches detail at the same sizes on the screen as the renderer
// unit: whole, one simple instance, without its small pieces, then in the crowd.
TEST_F(FigureDrawTest, DetailChangesAtTheSameSizes) {
    // Translucent units never join the crowd: they show the sword, shield and wings vanishing.
    const MaterialPtr ghost = MakeMaterial("ghost", Color(0.9f, 0.9f, 0.9f, 0.5f));
    std::map<std::string, int> seen;
    for (float z = -8; z <= 200; z += 4) {
        for (FigureAnimation animation : {FigureAnimation::Run, FigureAnimation::Fly}) {
            for (const MaterialPtr& material : {team, ghost}) {
                SCOPED_TRACE(::testing::Message() << "z " << z << " " << material->name);
                Figure f = UnitFigure({0.5f, animation == FigureAnimation::Fly ? 3.0f : 0.0f, z}, 160,
                                      animation, kBody | kHead | kSword | kShield | kWings);
                DrawListOptions opt;
                opt.time = 0.05 * z;
                ExpectDrawnAsRenderers(f, material, opt);
                f.material = material.get();
                source.figures = {f};
                const DrawList& list = Build(opt);
                for (const char* mesh : {"unit_body", "unit_lod", "unit_sword", "unit_sword_lod"})
                    if (list.FindBatch(mesh)) ++seen[mesh];
                if (!list.crowd.empty()) ++seen["crowd"];
                if (list.FindBatch("unit_lod") && !list.FindBatch("unit_sword_lod")) ++seen["no sword"];
            }
        }
    }
    source.figures.clear();
    for (const char* level : {"unit_body", "unit_sword", "unit_lod", "unit_sword_lod", "no sword", "crowd"})
        EXPECT_GT(seen[level], 0) << "the sweep never drew " << level;
}

// Far away, many figures from several sources are the crowd: no instance each, one list of quads.
TEST_F(FigureDrawTest, FarFiguresAreTheCrowd) {
    FakeFigures second;
    for (int i = 0; i < 30; ++i) {
        FakeFigures& s = i % 2 ? second : source;
        Figure f =
            UnitFigure({i * 0.8f - 12, 0, 160}, i * 12.0f, FigureAnimation::Run, kBody | kHead | kSword);
        f.material = team.get();
        f.seed = static_cast<uint32_t>(i);
        s.figures.push_back(f);
    }
    const DrawList& list = Build();
    EXPECT_EQ(list.stats.units, 30);
    EXPECT_EQ(list.stats.crowdUnits, 30);
    EXPECT_EQ(list.stats.meshRenderers, 30);
    EXPECT_EQ(list.InstanceCount(), 0u) << "no instance, not even a simple sword";
    ASSERT_FALSE(list.crowd.empty());
    EXPECT_LE(list.crowd.size(), 30u * 6 * 4);
    // Lit in the team's blue, but for the faces' skin-coloured fronts.
    size_t blue = 0;
    for (const ColorVertex& v : list.crowd) blue += v.color.z > v.color.x;
    EXPECT_GT(blue, list.crowd.size() / 2);
}

// The mask says which pieces show; a figure without pieces or with none shown draws nothing.
TEST_F(FigureDrawTest, OnlyShownPiecesAreDrawn) {
    struct Case {
        uint32_t mask;
        const std::vector<FigurePiece>* pieces;
        std::vector<const char*> drawn;
    };
    static const std::vector<FigurePiece> none;
    const Case cases[] = {
        {kBody | kHead, &UnitPieces(), {"unit_body", "unit_head"}},
        {kBody | kHead | kShield, &UnitPieces(), {"unit_body", "unit_head", "unit_shield"}},
        {kBody | kHead | kSword | kWings,
         &UnitPieces(),
         {"unit_body", "unit_head", "unit_sword", "unit_wings"}},
        {kShadow, &UnitPieces(), {"disc"}},
        {~0u,
         &UnitPieces(),
         {"unit_body", "unit_head", "unit_sword", "unit_shield", "unit_wings", "disc"}},  // bits past the end
        {0, &UnitPieces(), {}},
        {~0u, &none, {}},
        {~0u, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask);
        Figure f = UnitFigure({0, 0, 1}, 0, FigureAnimation::None, c.mask);
        f.pieces = c.pieces;
        f.material = team.get();
        source.figures = {f};
        const DrawList& list = Build();
        EXPECT_EQ(list.stats.meshRenderers, static_cast<int>(c.drawn.size()));
        EXPECT_EQ(list.InstanceCount(), c.drawn.size());
        for (const char* mesh : c.drawn) EXPECT_NE(list.FindBatch(mesh), nullptr) << mesh;
        EXPECT_EQ(
            list.stats.units,
            std::find(c.drawn.begin(), c.drawn.end(), std::string("unit_body")) != c.drawn.end() ? 1 : 0);
    }
}

// The menu shadow keeps its own look, dark and see-through under the unit, whatever the team's
// material; it casts no blob of its own.
TEST_F(FigureDrawTest, ShadowPieceHasItsOwnLook) {
    Figure f = UnitFigure({1, 0, 1}, 0, FigureAnimation::None, kShadow);
    const MaterialPtr bright = MakeMaterial("bright", Color(1, 0.9f, 0.1f, 1));
    bright->emission = {0.5f, 0.5f, 0, 0};
    f.material = bright.get();
    source.figures = {f};
    const DrawList& list = Build();
    const MeshBatch* disc = list.FindBatch("disc");
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->transparent);
    ASSERT_EQ(disc->instances.size(), 1u);
    const InstanceData& shadow = disc->instances[0];
    EXPECT_LT(shadow.color.x + shadow.color.y + shadow.color.z, 0.5f);
    EXPECT_LT(shadow.color.w, 0.5f);
    EXPECT_EQ(shadow.emission, Vector4(0));
    EXPECT_NEAR(shadow.model[0].x, 0.5f, 1e-4f) << "as wide as its bounds";
    EXPECT_TRUE(list.shadows.empty());
}

// The animation moves the pieces over time (each figure in its own phase); a figure with no animation,
// or at speed 0, stands still; a dead one lies down; wings beat while flying.
TEST_F(FigureDrawTest, AnimationPosesThePieces) {
    struct Case {
        FigureAnimation animation;
        float speed;
        bool moves;
    };
    const Case cases[] = {
        {FigureAnimation::None, 1, false}, {FigureAnimation::Run, 1, true},
        {FigureAnimation::Run, 0, false},  {FigureAnimation::Fly, 1, true},
        {FigureAnimation::Dance, 1, true}, {FigureAnimation::Dead, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << StateName(c.animation) << " at speed " << c.speed);
        Figure f = UnitFigure({0, 0, 2}, 20, c.animation, kBody | kHead | kWings);
        f.animationSpeed = c.speed;
        f.seed = 7;
        source.figures = {f};
        float lowest = 1e9f, highest = -1e9f, narrowest = 1e9f, widest = -1e9f;
        for (double t = 0; t < 1; t += 0.05) {
            DrawListOptions opt;
            opt.time = t;
            const DrawList& list = Build(opt);
            const Matrix4& body = list.FindBatch("unit_body")->instances.at(0).model;
            const Matrix4& wings = list.FindBatch("unit_wings")->instances.at(0).model;
            lowest = std::min(lowest, body[3].y), highest = std::max(highest, body[3].y);
            const float span = glm::length(Vector3(wings[0])) / glm::length(Vector3(body[0]));
            narrowest = std::min(narrowest, span), widest = std::max(widest, span);
            // The head stays on the body, whatever the pose.
            const Matrix4& head = list.FindBatch("unit_head")->instances.at(0).model;
            EXPECT_NEAR(glm::distance(Vector3(head[3]), Vector3(body[3])), 0.3f, 1e-3f);
        }
        EXPECT_EQ(highest - lowest > 0.02f, c.moves);
        EXPECT_EQ(widest - narrowest > 0.1f, c.animation == FigureAnimation::Fly)
            << "wings beat only in flight";
        if (c.animation == FigureAnimation::Dead) {
            const Matrix4& body = Build().FindBatch("unit_body")->instances.at(0).model;
            EXPECT_LT(std::abs(Vector3(body[1]).y), 0.2f * glm::length(Vector3(body[1]))) << "lying down";
        }
    }

    // Two running figures alike but for their seed are not in step.
    Figure a = UnitFigure({0, 0, 2}, 0, FigureAnimation::Run, kBody);
    Figure b = a;
    b.position.x = 1;
    b.seed = a.seed + 1;
    source.figures = {a, b};
    float apart = 0;
    for (double t = 0; t < 0.5; t += 0.05) {
        DrawListOptions opt;
        opt.time = t;
        const auto& bodies = Build(opt).FindBatch("unit_body")->instances;
        ASSERT_EQ(bodies.size(), 2u);
        apart = std::max(apart, std::abs(bodies[0].model[3].y - bodies[1].model[3].y));
    }
    EXPECT_GT(apart, 0.01f);
}

// Sources register in the order they are made and leave when they go.
TEST_F(DrawListTest, FigureSourcesInTheOrderMade) {
    EXPECT_TRUE(FigureSource::All().empty());
    FakeFigures a;
    auto b = std::make_unique<FakeFigures>();
    {
        FakeFigures c;
        EXPECT_EQ(FigureSource::All(), (std::vector<FigureSource*>{&a, b.get(), &c}));
    }
    auto d = std::make_unique<FakeFigures>();
    EXPECT_EQ(FigureSource::All(), (std::vector<FigureSource*>{&a, b.get(), d.get()}));
    b.reset();
    EXPECT_EQ(FigureSource::All(), (std::vector<FigureSource*>{&a, d.get()}));
}

// With no figure to draw the list is exactly what the scene's renderers give: with no source, with one
// that lists nothing and with one whose figures show no piece.
TEST_F(DrawListTest, WithoutFiguresNothingChanges) {
    AddMesh("roof", {0, 0, 3});
    AddMesh("tower_base", {2, 0, 3});
    MakeRendererUnit(UnitFigure({1, 0, 1}, 30, FigureAnimation::Run, kBody | kHead | kSword),
                     MakeMaterial("team", Color(1, 0.2f, 0.2f, 1)));
    MakeRendererUnit(UnitFigure({1, 0, 150}, 30, FigureAnimation::Run, kBody | kHead | kSword),
                     MakeMaterial("team", Color(1, 0.2f, 0.2f, 1)));
    DrawListOptions opt;
    opt.time = 0.3;
    const Snapshot alone(builder.Build(nullptr, opt));
    ASSERT_EQ(alone.stats.units, 2);
    ASSERT_EQ(alone.stats.crowdUnits, 1);
    FakeFigures source;
    ExpectSameDrawing(alone, Snapshot(builder.Build(nullptr, opt)));
    source.figures = {UnitFigure({5, 0, 5}, 0, FigureAnimation::Run, 0)};
    ExpectSameDrawing(alone, Snapshot(builder.Build(nullptr, opt)));
}

TEST_F(DrawListTest, NoCameraDrawsNothing) {
    AddMesh("roof", {0, 0, 0});
    camera->gameObject().SetActive(false);
    const DrawList& list = Build();
    EXPECT_FALSE(list.hasCamera);
    EXPECT_EQ(list.InstanceCount(), 0u);
}

TEST_F(DrawListTest, NullRendererKeepsCounters) {
    for (int i = 0; i < 3; ++i) AddMesh("unit_body", {static_cast<float>(i), 0, 0});
    GameObject::Create("label")->AddComponent<TextLabel>()->text = "5";
    NullRenderer counting;
    NullRenderer framesOnly(false);
    for (int i = 0; i < 2; ++i) {
        counting.Render(nullptr, 1080, 1920);
        framesOnly.Render(nullptr, 1080, 1920);
    }
    EXPECT_EQ(counting.stats().frames, 2u);
    EXPECT_EQ(counting.stats().units, 3);
    EXPECT_EQ(counting.stats().labels, 1);
    EXPECT_EQ(counting.stats().instances, 3);
    EXPECT_EQ(framesOnly.stats().frames, 2u);
    EXPECT_EQ(framesOnly.stats().units, 0);
}

}  // namespace
}  // namespace lf
