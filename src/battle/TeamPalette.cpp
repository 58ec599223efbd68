// The two team colour schemes and the roof marks of the colour-blind one.
#include "battle/TeamPalette.h"

#include <cmath>

#include "battle/MaterialsManager.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/Transform.h"
#include "services/PrefsKeys.h"

namespace lf::TeamPalette {

namespace {

constexpr Color Rgb(unsigned hex) {
    return Color(static_cast<float>((hex >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((hex >> 8) & 0xFF) / 255.0f, static_cast<float>(hex & 0xFF) / 255.0f,
                 1.0f);
}
Color Scaled(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, 1};
}

// By team value: NONE, BLUE, RED, GREEN, YELLOW.
const std::array<TeamColors, 5>& Standard() {
    static const std::array<TeamColors, 5> colors = {{
        {{0.78f, 0.78f, 0.76f, 1}, {0.45f, 0.45f, 0.44f, 1}, {0.9f, 0.9f, 0.9f, 1}},
        {{0.25f, 0.55f, 0.95f, 1}, {0.12f, 0.28f, 0.6f, 1}, {0.45f, 0.75f, 1.0f, 1}},
        {{0.92f, 0.28f, 0.25f, 1}, {0.55f, 0.12f, 0.1f, 1}, {1.0f, 0.5f, 0.45f, 1}},
        {{0.35f, 0.8f, 0.35f, 1}, {0.15f, 0.45f, 0.15f, 1}, {0.6f, 1.0f, 0.6f, 1}},
        {{0.98f, 0.82f, 0.2f, 1}, {0.6f, 0.45f, 0.05f, 1}, {1.0f, 0.92f, 0.5f, 1}},
    }};
    return colors;
}

// Chosen for the largest smallest difference (CIEDE2000) between any two of the five light colours,
// seen with normal vision and under simulated protanopia, deuteranopia and tritanopia (the test in
// tests/battle/TeamPaletteTest.cpp gives the figures): a light neutral grey, a bright blue for the
// player, a deep brick for red, a violet for green and an amber for yellow.
const std::array<TeamColors, 5>& ColorBlind() {
    static const std::array<TeamColors, 5> colors = [] {
        const Color light[] = {Rgb(0xC7C7C2), Rgb(0x648FFF), Rgb(0x8C2D04), Rgb(0x5D3A9B), Rgb(0xE69F00)};
        std::array<TeamColors, 5> c{};
        for (size_t i = 0; i < 5; ++i) {
            const Color l = light[i];
            c[i] = {l,
                    Scaled(l, 0.55f),
                    {l.r + (1 - l.r) * 0.45f, l.g + (1 - l.g) * 0.45f, l.b + (1 - l.b) * 0.45f, 1}};
        }
        return c;
    }();
    return colors;
}

size_t Index(BuildingTeam team) {
    const int t = static_cast<int>(team);
    return t < 0 || t > 4 ? 0 : static_cast<size_t>(t);
}

// A white mark that stays bright whatever the roof's colour.
MaterialPtr MarkMaterial() {
    static MaterialPtr m = [] {
        auto mat = MakeMaterial("team_mark", {1, 1, 1, 1});
        mat->emission = {0.35f, 0.35f, 0.35f, 0};
        return mat;
    }();
    return m;
}

}  // namespace

Scheme Current() {
    return PrefsKeys::ColorBlindPalette.Get() == 1 ? Scheme::ColorBlind : Scheme::Standard;
}

Event<Scheme>& Changed() {
    static Event<Scheme> event;
    return event;
}

void SetScheme(Scheme scheme) {
    PrefsKeys::ColorBlindPalette.Set(scheme == Scheme::ColorBlind ? 1 : 0);
    if (MaterialsManager* mm = MaterialsManager::Instance()) mm->ApplyPalette();
    Changed().Invoke(scheme);
}

const TeamColors& Colors(BuildingTeam team, Scheme scheme) {
    return (scheme == Scheme::ColorBlind ? ColorBlind() : Standard())[Index(team)];
}

const char* MarkMesh(BuildingTeam team) {
    switch (team) {
        case BuildingTeam::BLUE:
            return "disc";
        case BuildingTeam::RED:
            return "arrow";
        case BuildingTeam::GREEN:
            return "cube";
        case BuildingTeam::YELLOW:
            return "ring";
        case BuildingTeam::NONE:
            break;
    }
    return "";
}

void ApplyMark(Transform& roof, BuildingTeam team, float roofHeight, float roofHalfWidth, float baseY) {
    GameObject* mark = nullptr;
    for (Transform* child : roof.children())
        if (child->gameObject().name() == "TeamMark") mark = &child->gameObject();
    const char* mesh = MarkMesh(team);
    const bool shown = Current() == Scheme::ColorBlind && *mesh;
    if (!shown) {
        if (mark) mark->SetActive(false);
        return;
    }
    if (!mark) {
        mark = GameObject::Create("TeamMark", &roof);
        auto* r = mark->AddComponent<MeshRenderer>();
        r->castShadows = false;
        r->SetSharedMaterial(MarkMaterial());
    }
    mark->SetActive(true);
    // On the slope towards the camera (which looks along +z), a little under half-way up.
    constexpr float kUp = 0.42f;
    const float slope = std::atan2(roofHeight, roofHalfWidth);
    mark->transform().SetLocalPosition(
        {0, baseY + roofHeight * kUp + 0.02f, -roofHalfWidth * (1 - kUp) - 0.03f});
    Quaternion tilt = glm::angleAxis(-slope, Vector3(1, 0, 0));
    // The green box stands on a corner: a diamond, apart from the disc and the ring.
    if (team == BuildingTeam::GREEN) tilt = tilt * glm::angleAxis(glm::radians(45.0f), Vector3(0, 1, 0));
    mark->transform().SetLocalRotation(tilt);
    if (auto* r = mark->GetComponent<MeshRenderer>()) {
        r->mesh = mesh;
        const float half = roofHalfWidth * (team == BuildingTeam::GREEN ? 0.3f : 0.4f);
        r->localBounds = {{0, 0, 0}, {half, 0.03f, half}};
    }
}

}  // namespace lf::TeamPalette

namespace lf {

void TeamMarkHolder::SetTeam(BuildingTeam t) {
    team = t;
    TeamPalette::ApplyMark(transform(), team, roofHeight, roofHalfWidth, baseY);
}

void TeamMarkHolder::Start() {
    TeamPalette::ApplyMark(transform(), team, roofHeight, roofHalfWidth, baseY);
    Ref<TeamMarkHolder> self = this;
    _listener = TeamPalette::Changed().Add([self](TeamPalette::Scheme) {
        if (TeamMarkHolder* h = self.Get())
            TeamPalette::ApplyMark(h->transform(), h->team, h->roofHeight, h->roofHalfWidth, h->baseY);
    });
}

void TeamMarkHolder::OnDestroy() {
    TeamPalette::Changed().Remove(_listener);
}

}  // namespace lf
