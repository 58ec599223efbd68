// Building the draw list from a hand-made scene of presentation components, and the null renderer.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Engine.h"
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
