// The colour-blind team colours: the four teams and neutral stay apart under simulated colour-vision
// deficiencies, the roof marks tell the teams by shape, and a change of scheme recolours what is shown.
//
// The measure: each light team colour (sRGB) is turned into linear RGB, passed through the full-severity
// simulation matrices of Machado, Oliveira and Fernandes (2009) for protanopia, deuteranopia and
// tritanopia (and through nothing for normal vision), turned into CIELAB (D65 white), and every pair is
// compared with the CIEDE2000 colour difference. The smallest difference of any pair under any of the
// four views must stay at or above 20 (differences under 10 are easily confused at a glance; the
// standard scheme falls to about 8 under protanopia).
#include "battle/TeamPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "battle/BattleSandbox.h"
#include "battle/Building.h"
#include "battle/MaterialsManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/PreferenceStore.h"
#include "platform/Presentation.h"
#include "services/PrefsKeys.h"

namespace lf {
namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

const Mat3 kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Mat3 kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
const Mat3 kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
const Mat3 kTritanopia = {
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

struct Lab {
    double L, a, b;
};

double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Lab Seen(const Color& c, const Mat3& m) {
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double X = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double Y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double Z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Deg(double r) {
    return r * 180.0 / M_PI;
}
double Rad(double d) {
    return d * M_PI / 180.0;
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation), kL = kC = kH = 1.
double DeltaE2000(const Lab& p, const Lab& q) {
    const double C1 = std::hypot(p.a, p.b), C2 = std::hypot(q.a, q.b), Cb = (C1 + C2) / 2;
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cb, 7) / (std::pow(Cb, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + G) * p.a, a2 = (1 + G) * q.a;
    const double C1p = std::hypot(a1, p.b), C2p = std::hypot(a2, q.b);
    auto hue = [](double b, double a) {
        double h = Deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = C2p - C1p;
    double dh = 0;
    if (C1p * C2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(C1p * C2p) * std::sin(Rad(dh / 2));
    const double Lb = (p.L + q.L) / 2, Cbp = (C1p + C2p) / 2;
    double hb = h1 + h2;
    if (C1p * C2p != 0) {
        if (std::abs(h1 - h2) <= 180)
            hb = (h1 + h2) / 2;
        else
            hb = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double T = 1 - 0.17 * std::cos(Rad(hb - 30)) + 0.24 * std::cos(Rad(2 * hb)) +
                     0.32 * std::cos(Rad(3 * hb + 6)) - 0.20 * std::cos(Rad(4 * hb - 63));
    const double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    const double Rc = 2 * std::sqrt(std::pow(Cbp, 7) / (std::pow(Cbp, 7) + std::pow(25.0, 7)));
    const double Sl = 1 + 0.015 * std::pow(Lb - 50, 2) / std::sqrt(20 + std::pow(Lb - 50, 2));
    const double Sc = 1 + 0.045 * Cbp, Sh = 1 + 0.015 * Cbp * T;
    const double Rt = -std::sin(Rad(2 * dTheta)) * Rc;
    return std::sqrt(std::pow(dL / Sl, 2) + std::pow(dC / Sc, 2) + std::pow(dH / Sh, 2) +
                     Rt * (dC / Sc) * (dH / Sh));
}

constexpr BuildingTeam kTeams[] = {BuildingTeam::NONE, BuildingTeam::BLUE, BuildingTeam::RED,
                                   BuildingTeam::GREEN, BuildingTeam::YELLOW};

// The smallest difference between two of the five light colours under one view.
double SmallestDifference(TeamPalette::Scheme scheme, const Mat3& view) {
    double smallest = 1e9;
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = i + 1; j < 5; ++j)
            smallest =
                std::min(smallest, DeltaE2000(Seen(TeamPalette::Colors(kTeams[i], scheme).light, view),
                                              Seen(TeamPalette::Colors(kTeams[j], scheme).light, view)));
    return smallest;
}

TEST(TeamPaletteTest, TheMeasureMatchesPublishedCiede2000Pairs) {
    // Pairs from Sharma, Wu and Dalal's test data (L, a, b) with their differences.
    struct Pair {
        Lab p, q;
        double dE;
    } pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    };
    for (const Pair& c : pairs) EXPECT_NEAR(DeltaE2000(c.p, c.q), c.dE, 1e-3);
}

TEST(TeamPaletteTest, ColourBlindTeamsStayApartUnderEveryDeficiency) {
    struct View {
        const char* name;
        const Mat3* m;
    } views[] = {{"normal", &kNormal},
                 {"protanopia", &kProtanopia},
                 {"deuteranopia", &kDeuteranopia},
                 {"tritanopia", &kTritanopia}};
    for (const View& v : views) {
        const double colorBlind = SmallestDifference(TeamPalette::Scheme::ColorBlind, *v.m);
        const double standard = SmallestDifference(TeamPalette::Scheme::Standard, *v.m);
        std::printf("smallest CIEDE2000 between team colours, %s: colour-blind %.1f, standard %.1f\n", v.name,
                    colorBlind, standard);
        EXPECT_GE(colorBlind, 20.0) << v.name;
    }
    // The check tells: the standard colours are confused under protanopia.
    EXPECT_LT(SmallestDifference(TeamPalette::Scheme::Standard, kProtanopia), 10.0);
}

class TeamPaletteWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        PreferenceStore::OpenInMemory();
    }
    void TearDown() override {
        Engine::Reset();
        PreferenceStore::OpenInMemory();
    }
};

TEST_F(TeamPaletteWorldTest, RoofMarksTellTheTeamsByShapeOnlyInTheColourBlindScheme) {
    std::set<std::string> shapes;
    for (BuildingTeam t : {BuildingTeam::BLUE, BuildingTeam::RED, BuildingTeam::GREEN, BuildingTeam::YELLOW})
        shapes.insert(TeamPalette::MarkMesh(t));
    EXPECT_EQ(shapes.size(), 4u) << "one shape per team";
    EXPECT_STREQ(TeamPalette::MarkMesh(BuildingTeam::NONE), "");

    GameObject* roof = GameObject::Create("Roof");
    auto mark = [&]() -> GameObject* {
        for (Transform* c : roof->transform().children())
            if (c->gameObject().name() == "TeamMark") return &c->gameObject();
        return nullptr;
    };
    TeamPalette::ApplyMark(roof->transform(), BuildingTeam::RED, 1, 1);
    EXPECT_EQ(mark(), nullptr) << "the standard scheme shows no marks";
    PrefsKeys::ColorBlindPalette.Set(1);
    TeamPalette::ApplyMark(roof->transform(), BuildingTeam::RED, 1, 1);
    ASSERT_NE(mark(), nullptr);
    EXPECT_EQ(mark()->GetComponent<MeshRenderer>()->mesh, "arrow");
    TeamPalette::ApplyMark(roof->transform(), BuildingTeam::GREEN, 1, 1);
    EXPECT_EQ(mark()->GetComponent<MeshRenderer>()->mesh, "cube");
    TeamPalette::ApplyMark(roof->transform(), BuildingTeam::NONE, 1, 1);
    EXPECT_FALSE(mark()->activeSelf()) << "neutral buildings carry no mark";
}

TEST_F(TeamPaletteWorldTest, AChangeOfSchemeRecoloursTheLiveMaterialsAndIsSaved) {
    BattleSandbox sandbox;
    Building* b = sandbox.AddBuilding({0, 0, 0}, BuildingTeam::RED);
    sandbox.StartPlay();
    MaterialsManager* mm = MaterialsManager::Instance();
    ASSERT_TRUE(mm);
    const MaterialPtr red = mm->GetBuildingFit(BuildingTeam::RED).lightMat;
    EXPECT_EQ(red->color, TeamPalette::Colors(BuildingTeam::RED, TeamPalette::Scheme::Standard).light);
    TeamPalette::SetScheme(TeamPalette::Scheme::ColorBlind);
    EXPECT_EQ(PrefsKeys::ColorBlindPalette.Get(), 1);
    EXPECT_EQ(red->color, TeamPalette::Colors(BuildingTeam::RED, TeamPalette::Scheme::ColorBlind).light)
        << "the same material object, recoloured";
    EXPECT_EQ(mm->GetLineFit(BuildingTeam::RED).mat->color, red->color) << "links follow";
    // A building that changes hands takes its new team's mark.
    b->SetTeam(BuildingTeam::GREEN);
    bool marked = false;
    std::vector<MeshRenderer*> renderers;
    b->gameObject().GetComponentsInChildren<MeshRenderer>(renderers, false);
    for (MeshRenderer* r : renderers) marked |= r->gameObject().name() == "TeamMark" && r->mesh == "cube";
    EXPECT_TRUE(marked);
    TeamPalette::SetScheme(TeamPalette::Scheme::Standard);
    EXPECT_EQ(red->color, TeamPalette::Colors(BuildingTeam::RED, TeamPalette::Scheme::Standard).light);
}

}  // namespace
}  // namespace lf
