// Screenshot tests: the OpenGL backend draws offscreen (EGL, no display) and the pictures are checked
// with tolerances where things should be: team colours at the buildings, a link line between a
// linked pair, text at a label, and a picture that changes while units walk.
#ifdef LF_HAVE_GL

#include <gtest/gtest.h>

#include <cmath>

#include "app/game/Screenshot.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "render/gl/EglContext.h"
#include "render/gl/GlRenderer.h"
#include "render/gl/PngWriter.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa's GL driver keeps allocations past exit that the leak checker would report as ours.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace lf {
namespace {

constexpr int kW = 270, kH = 480;

struct Rgb {
    float r, g, b;
};

Rgb Pixel(const std::vector<uint8_t>& img, int w, int x, int yFromTop) {
    size_t i = (static_cast<size_t>(yFromTop) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {img[i] / 255.0f, img[i + 1] / 255.0f, img[i + 2] / 255.0f};
}

// Projects a world point with a column-major view-projection into pixel coordinates from the top.
bool Project(const std::vector<float>& vp, Vector3 p, int w, int h, int& x, int& y) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = vp[static_cast<size_t>(i)];
    Vector4 c = m * Vector4(p, 1);
    if (c.w <= 0) return false;
    float nx = c.x / c.w, ny = c.y / c.w;
    x = static_cast<int>((nx + 1) * 0.5f * static_cast<float>(w));
    y = static_cast<int>((1 - (ny + 1) * 0.5f) * static_cast<float>(h));
    return x >= 0 && y >= 0 && x < w && y < h;
}

enum class Hue { Blue, Red, Grey, Other };

Hue Classify(Rgb c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    if (c.b > c.r + 0.15f && c.b > c.g + 0.05f) return Hue::Blue;
    if (c.r > c.b + 0.2f && c.r > c.g + 0.2f) return Hue::Red;
    if (mx - mn < 0.08f) return Hue::Grey;
    return Hue::Other;
}

// Counts the pixels of a hue in a small square around a point.
int CountHue(const std::vector<uint8_t>& img, int cx, int cy, int radius, Hue hue) {
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < kW && y < kH && Classify(Pixel(img, kW, x, y)) == hue) ++n;
    return n;
}

Hue TeamHue(int team) {
    return team == 1 ? Hue::Blue : team == 2 ? Hue::Red : Hue::Grey;
}

class GlScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EglContext probe;
        available = probe.Create();
        if (!available) reason = probe.error();
    }
    void SetUp() override {
        if (!available) GTEST_SKIP() << "no offscreen OpenGL: " << reason;
    }
    static inline bool available = false;
    static inline std::string reason;
};

// A hand-built scene: a red box in the middle of the view, a label over it, a blue line beside it. Drawn
// on desktop OpenGL 3.3 and on OpenGL ES 3.0, which the renderer must also run on.
class HandBuiltScene : public GlScreenshotTest, public ::testing::WithParamInterface<EglContext::Api> {};

TEST_P(HandBuiltScene, DrawsWhereItShould) {
    Engine::Reset();
    EglContext egl;
    if (!egl.Create(GetParam())) GTEST_SKIP() << egl.error();
    {
        GlRenderer renderer;
        ASSERT_TRUE(renderer.Init()) << "shaders must compile on "
                                     << (GetParam() == EglContext::Api::GlesOnly ? "ES" : "GL");
        GlFramebuffer target;
        ASSERT_TRUE(target.Create(kW, kH, 4));
        Camera::SetScreenSize({kW, kH});
        GameObject* cam = GameObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 8, -8});
        cam->transform().SetRotation(EulerDegrees(45, 0, 0));
        auto* camera = cam->AddComponent<Camera>();

        GameObject* box = GameObject::Create("box");
        auto* r = box->AddComponent<MeshRenderer>();
        r->mesh = "tower_base";
        r->localBounds = {{0, 0.5f, 0}, {0.8f, 0.5f, 0.8f}};
        r->SetSharedMaterial(MakeMaterial("red", {0.92f, 0.28f, 0.25f}));
        GameObject* labelGo = GameObject::Create("label");
        labelGo->transform().SetPosition({0, 2.5f, 0});
        auto* label = labelGo->AddComponent<TextLabel>();
        label->text = "88";
        label->fontSize = 1.2f;
        GameObject* lineGo = GameObject::Create("line");
        auto* line = lineGo->AddComponent<LineRenderer>();
        line->positions = {{3, 0.055f, -3}, {3, 0.055f, 3}};
        line->width = 0.4f;
        line->color = {0.25f, 0.55f, 0.95f, 1};

        target.Bind();
        renderer.Render(nullptr, kW, kH);
        std::vector<uint8_t> img = target.ReadPixels();
        EXPECT_GE(renderer.stats().drawCalls, 3);

        Vector3 boxPx = camera->WorldToScreenPoint({0, 0.6f, 0});
        EXPECT_GT(CountHue(img, static_cast<int>(boxPx.x), kH - static_cast<int>(boxPx.y), 4, Hue::Red), 60);
        Vector3 linePx = camera->WorldToScreenPoint({3, 0.055f, 0});
        EXPECT_GT(CountHue(img, static_cast<int>(linePx.x), kH - static_cast<int>(linePx.y), 2, Hue::Blue),
                  10);
        // The label's white digits (with a dark outline) sit at its anchor: both very light and very
        // dark pixels are there, which the ground and the box alone do not give.
        Vector3 labelPx = camera->WorldToScreenPoint({0, 2.5f, 0});
        int light = 0, dark = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -20; dx <= 20; ++dx) {
                Rgb c =
                    Pixel(img, kW, static_cast<int>(labelPx.x) + dx, kH - static_cast<int>(labelPx.y) + dy);
                light += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
                dark += c.r < 0.2f && c.g < 0.2f && c.b < 0.25f;
            }
        EXPECT_GT(light, 15);
        EXPECT_GT(dark, 15);
        // The corners show sky or ground, not black.
        Rgb corner = Pixel(img, kW, 2, 2);
        EXPECT_GT(corner.r + corner.g + corner.b, 0.6f);
    }
    Engine::Reset();
}

INSTANTIATE_TEST_SUITE_P(Apis, HandBuiltScene,
                         ::testing::Values(EglContext::Api::DesktopFirst, EglContext::Api::GlesOnly),
                         [](const auto& info) -> std::string {
                             return info.param == EglContext::Api::GlesOnly ? "Gles3" : "Gl33";
                         });

// The fixture level, stepped as the simulator does: blue (1, 30) links to the neutral 3 at 0.5 s and
// the flying blue 4 links to red 2; no bots, so the picture depends on the player's links alone.
TEST_F(GlScreenshotTest, FixtureLevelShowsTeamsLinksAndWalkingUnits) {
    ShotRequest req;
    req.levelFile = std::string(LF_TEST_FIXTURES) + "/render/battle.json";
    req.actionsFile = std::string(LF_TEST_FIXTURES) + "/render/battle_actions.json";
    req.width = kW;
    req.height = kH;
    ShotResult shot;
    const std::vector<double> moments = {0.25, 4.0, 4.5};
    ASSERT_TRUE(RenderLevelMoments(req, moments, shot)) << shot.error;
    ASSERT_EQ(shot.images.size(), moments.size());
    if (const char* dir = std::getenv("LF_SCREENSHOT_DIR")) {
        for (size_t i = 0; i < shot.images.size(); ++i)
            WritePng(std::string(dir) + "/fixture_" + std::to_string(i) + ".png", kW, kH, shot.images[i]);
    }

    for (size_t m = 0; m < moments.size(); ++m) {
        SCOPED_TRACE("moment " + std::to_string(moments[m]));
        ASSERT_EQ(shot.buildings[m].size(), 4u);
        for (const auto& b : shot.buildings[m]) {
            SCOPED_TRACE("building " + std::to_string(b.id));
            // Just below the top of the stack, where walls or roof show the team's colour.
            int x = 0, y = 0;
            ASSERT_TRUE(Project(shot.viewProjection[m], {b.x, b.height - 0.3f, b.z}, kW, kH, x, y));
            EXPECT_GT(CountHue(shot.images[m], x, y, 5, TeamHue(b.team)), 25);
        }
    }

    auto find = [&](size_t m, int id) {
        for (const auto& b : shot.buildings[m])
            if (b.id == id) return b;
        ADD_FAILURE() << "no building " << id;
        return shot.buildings[m].front();
    };
    // Before the actions no link exists; afterwards 1 -> 3 does, and it is drawn: blue pixels along the
    // ground between the two, where before there was none.
    EXPECT_TRUE(find(0, 1).links.empty());
    ASSERT_EQ(find(1, 1).links, std::vector<int>{3});
    auto blueAlong = [&](size_t m) {
        auto a = find(m, 1), b = find(m, 3);
        int hits = 0;
        for (float f = 0.3f; f <= 0.71f; f += 0.1f) {
            int x = 0, y = 0;
            Vector3 p(a.x + (b.x - a.x) * f, 0.055f, a.z + (b.z - a.z) * f);
            if (Project(shot.viewProjection[m], p, kW, kH, x, y) &&
                CountHue(shot.images[m], x, y, 2, Hue::Blue) > 0)
                ++hits;
        }
        return hits;
    };
    EXPECT_EQ(blueAlong(0), 0);
    EXPECT_GE(blueAlong(1), 4);

    // Units walk between 4.0 s and 4.5 s: the picture changes, mostly along the links.
    EXPECT_GT(shot.aliveUnits[1], 0);
    int changed = 0;
    const auto& a = shot.images[1];
    const auto& b = shot.images[2];
    for (size_t i = 0; i < a.size(); i += 4)
        changed += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60;
    EXPECT_GT(changed, 20);
    EXPECT_LT(changed, kW * kH / 4) << "the camera and the map stay put";
}

// Moment 0 is the first frame with the level built: every building is there and shows its team's colour,
// not an empty field before the loader has run.
TEST_F(GlScreenshotTest, MomentZeroShowsTheBuiltLevel) {
    ShotRequest req;
    req.levelFile = std::string(LF_TEST_FIXTURES) + "/render/battle.json";
    req.width = kW;
    req.height = kH;
    ShotResult shot;
    ASSERT_TRUE(RenderLevelMoments(req, {0.0}, shot)) << shot.error;
    ASSERT_EQ(shot.buildings.size(), 1u);
    ASSERT_EQ(shot.buildings[0].size(), 4u);
    for (const auto& b : shot.buildings[0]) {
        SCOPED_TRACE("building " + std::to_string(b.id));
        int x = 0, y = 0;
        ASSERT_TRUE(Project(shot.viewProjection[0], {b.x, b.height * 0.5f, b.z}, kW, kH, x, y));
        EXPECT_GT(CountHue(shot.images[0], x, y, 5, TeamHue(b.team)), 25);
    }
}

}  // namespace
}  // namespace lf

#endif  // LF_HAVE_GL
