// The procedural models. Each is a handful of convex pieces (boxes, prisms, cones, low spheres)
// with flat normals, which gives the faceted low-poly look and keeps vertex counts small enough to
// draw ten thousand units.
#include "render/common/MeshLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

namespace lf {
namespace {

constexpr float kPi = 3.14159265358979f;

// Collects triangles. Every piece is convex, so a face is oriented outwards by comparing its normal
// with the direction from the piece's centre to the face.
class MeshBuilder {
public:
    Matrix4 xf{1};  // applied to every piece added

    void Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 pieceCentre, Vector3 tint, float absolute) {
        a = Apply(a), b = Apply(b), c = Apply(c);
        Vector3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        if (len < 1e-12f) return;
        n /= len;
        Vector3 centroid = (a + b + c) / 3.0f;
        if (glm::dot(n, centroid - Apply(pieceCentre)) < 0) std::swap(b, c), n = -n;
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (const Vector3& p : {a, b, c}) mesh.vertices.push_back({p, n, tint, absolute});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
    }
    // A flat quad shares its four corners between its two triangles (a third fewer vertices to
    // transform than two separate triangles, which matters for ten thousand units).
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 centre, Vector3 tint, float absolute) {
        a = Apply(a), b = Apply(b), c = Apply(c), d = Apply(d);
        Vector3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        if (len < 1e-12f) return;
        n /= len;
        if (glm::dot(n, (a + b + c + d) * 0.25f - Apply(centre)) < 0) std::swap(b, d), n = -n;
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (const Vector3& p : {a, b, c, d}) mesh.vertices.push_back({p, n, tint, absolute});
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    void Box(Vector3 lo, Vector3 hi, Vector3 tint = Vector3(1), float absolute = 0) {
        Vector3 c = (lo + hi) * 0.5f;
        auto P = [&](int i) {
            return Vector3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        };
        static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                            {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (auto& f : faces) Quad(P(f[0]), P(f[1]), P(f[2]), P(f[3]), c, tint, absolute);
    }

    // A prism or frustum along y: `sides` corners, radii at the bottom and top (a top radius of 0
    // makes a cone or pyramid). `phase` turns the corners (in radians).
    void Prism(Vector3 base, float height, float rBottom, float rTop, int sides, Vector3 tint = Vector3(1),
               float absolute = 0, float phase = 0) {
        Vector3 top = base + Vector3(0, height, 0);
        Vector3 centre = base + Vector3(0, height * 0.5f, 0);
        auto corner = [&](int i, float r, float y) {
            float a = phase + 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
            return Vector3(base.x + std::cos(a) * r, y, base.z + std::sin(a) * r);
        };
        for (int i = 0; i < sides; ++i) {
            Vector3 b0 = corner(i, rBottom, base.y), b1 = corner(i + 1, rBottom, base.y);
            Vector3 t0 = corner(i, rTop, top.y), t1 = corner(i + 1, rTop, top.y);
            if (rTop > 0)
                Quad(b0, b1, t1, t0, centre, tint, absolute);
            else
                Triangle(b0, b1, top, centre, tint, absolute);
            if (rBottom > 0) Triangle(base, b0, b1, centre, tint, absolute);
            if (rTop > 0) Triangle(top, t0, t1, centre, tint, absolute);
        }
    }

    // A smooth low sphere with shared vertices: an icosahedron, split once when `split` (42 corners,
    // 80 faces) or not (12 corners, 20 faces, for distant units).
    void SmoothSphere(Vector3 centre, Vector3 radii, bool split, Vector3 tint = Vector3(1),
                      float absolute = 0) {
        const float t = (1 + std::sqrt(5.0f)) / 2;
        std::vector<Vector3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
        std::vector<std::array<uint32_t, 3>> faces = {
            {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
            {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
            {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
        for (auto& p : v) p = glm::normalize(p);
        if (split) {
            std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
            auto middle = [&](uint32_t i, uint32_t j) {
                auto key = std::minmax(i, j);
                auto it = mid.find(key);
                if (it != mid.end()) return it->second;
                v.push_back(glm::normalize(v[i] + v[j]));
                return mid[key] = static_cast<uint32_t>(v.size() - 1);
            };
            std::vector<std::array<uint32_t, 3>> finer;
            for (auto& f : faces) {
                uint32_t ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
                finer.insert(finer.end(), {{f[0], ab, ca}, {f[1], bc, ab}, {f[2], ca, bc}, {ab, bc, ca}});
            }
            faces = std::move(finer);
        }
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        Vector3 c = Apply(centre);
        for (auto& p : v) {
            Vector3 world = Apply(centre + p * radii);
            // The normal of an ellipsoid point: the unit direction divided by the radii.
            Vector3 n = glm::normalize(Vector3(xf * Vector4(p / radii, 0)));
            if (glm::dot(n, world - c) < 0) n = -n;
            mesh.vertices.push_back({world, n, tint, absolute});
        }
        for (auto& f : faces) {
            Vector3 a = mesh.vertices[base + f[0]].position, b = mesh.vertices[base + f[1]].position,
                    d = mesh.vertices[base + f[2]].position;
            bool outward = glm::dot(glm::cross(b - a, d - a), (a + b + d) / 3.0f - c) >= 0;
            mesh.indices.insert(mesh.indices.end(), {base + f[0], base + (outward ? f[1] : f[2]),
                                                     base + (outward ? f[2] : f[1])});
        }
    }

    MeshData mesh;

private:
    Vector3 Apply(Vector3 p) const { return Vector3(xf * Vector4(p, 1)); }
};

const Vector3 kDark(0.45f);  // recesses: windows, doors, trims
const Vector3 kShade(0.8f);  // ledges and rims
const Vector3 kWood(0.45f, 0.3f, 0.18f);
const Vector3 kSteel(0.82f, 0.85f, 0.9f);
const Vector3 kGold(1.0f, 0.78f, 0.2f);
const Vector3 kSkin(1.0f, 0.85f, 0.7f);

// Window recesses on the four walls of a box of half-width w, between heights y0 and y1.
// A flat panel just outside the face of a box of half-width w, facing out along `side` (0 front -z,
// 1 back +z, 2 left -x, 3 right +x), centred at c along the face. One quad: windows are many, so they
// must be cheap.
void Panel(MeshBuilder& b, int side, float w, float c, float halfWidth, float y0, float y1, Vector3 tint,
           float absolute) {
    const float out = w + 0.006f;
    Vector3 p[4];
    for (int k = 0; k < 4; ++k) {
        float u = (k == 0 || k == 3) ? c - halfWidth : c + halfWidth;
        float y = k < 2 ? y0 : y1;
        switch (side) {
            case 0:
                p[k] = {u, y, -out};
                break;
            case 1:
                p[k] = {u, y, out};
                break;
            case 2:
                p[k] = {-out, y, u};
                break;
            default:
                p[k] = {out, y, u};
                break;
        }
    }
    b.Quad(p[0], p[1], p[2], p[3], Vector3(0, (y0 + y1) * 0.5f, 0), tint, absolute);
}

// Window recesses on the four walls of a box of half-width w, between heights y0 and y1.
void Windows(MeshBuilder& b, float w, float y0, float y1, int perSide, Vector3 tint, float absolute) {
    float cell = 2 * w / static_cast<float>(perSide);
    for (int i = 0; i < perSide; ++i) {
        float c = -w + cell * (static_cast<float>(i) + 0.5f);
        for (int side = 0; side < 4; ++side) Panel(b, side, w, c, cell * 0.225f, y0, y1, tint, absolute);
    }
}

MeshData TowerBase() {
    MeshBuilder b;
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, -0.38f, 0.5f}, kShade);    // plinth
    b.Box({-0.44f, -0.38f, -0.44f}, {0.44f, 0.46f, 0.44f});        // walls
    b.Box({-0.47f, 0.40f, -0.47f}, {0.47f, 0.5f, 0.47f}, kShade);  // cornice
    Panel(b, 0, 0.44f, 0, 0.12f, -0.38f, 0.02f, kWood, 0.8f);      // door (front)
    Windows(b, 0.44f, 0.12f, 0.32f, 2, kDark, 0);
    return b.mesh;
}

MeshData Floor() {
    MeshBuilder b;
    b.Box({-0.44f, -0.5f, -0.44f}, {0.44f, 0.5f, 0.44f});
    b.Box({-0.47f, -0.5f, -0.47f}, {0.47f, -0.36f, 0.47f}, kShade);  // ledge between floors
    Windows(b, 0.44f, -0.18f, 0.32f, 2, kDark, 0);
    return b.mesh;
}

// Window panes for the four walls of a floor or base; drawn with the window material.
MeshData WindowPanes() {
    MeshBuilder b;
    for (int i = 0; i < 2; ++i) {
        float c = -0.25f + 0.5f * static_cast<float>(i);
        for (int side = 0; side < 4; ++side) Panel(b, side, 0.494f, c, 0.1f, -0.35f, 0.35f, Vector3(1), 0);
    }
    return b.mesh;
}

MeshData Roof() {
    MeshBuilder b;
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, -0.32f, 0.5f}, kShade);              // eave
    b.Prism({0, -0.32f, 0}, 0.62f, 0.62f, 0.0f, 4, Vector3(1), 0, kPi / 4);  // pyramid roof
    b.Prism({0, 0.26f, 0}, 0.24f, 0.02f, 0.02f, 4, kWood, 1);                // flag pole
    b.Box({0.02f, 0.36f, -0.01f}, {0.2f, 0.48f, 0.01f}, Vector3(0.95f), 0);  // flag in team colour
    return b.mesh;
}

MeshData Obstacle() {
    MeshBuilder b;
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.25f, 0.5f});
    b.Box({-0.42f, 0.25f, -0.42f}, {0.42f, 0.5f, 0.42f}, kShade);
    // Battlements along the top edge.
    for (int i = 0; i < 3; ++i) {
        float x = -0.3f + 0.3f * static_cast<float>(i);
        b.Box({x - 0.08f, 0.5f - 0.01f, -0.42f}, {x + 0.08f, 0.5f, 0.42f}, kShade);
    }
    return b.mesh;
}

MeshData UnitHead() {
    MeshBuilder b;
    b.SmoothSphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);                      // helmet in team colour
    b.Box({-0.3f, -0.28f, 0.3f}, {0.3f, 0.12f, 0.47f}, kSkin, 1);             // face
    b.Box({-0.2f, -0.08f, 0.46f}, {-0.07f, 0.06f, 0.5f}, Vector3(0.08f), 1);  // eyes look along +z
    b.Box({0.07f, -0.08f, 0.46f}, {0.2f, 0.06f, 0.5f}, Vector3(0.08f), 1);
    b.Prism({0, 0.3f, 0}, 0.2f, 0.3f, 0.0f, 6, kShade);  // helmet tip
    return b.mesh;
}

MeshData UnitBody() {
    MeshBuilder b;
    b.Prism({0, -0.1f, 0}, 0.6f, 0.42f, 0.3f, 6);                  // torso
    b.Box({-0.42f, 0.2f, -0.08f}, {-0.3f, 0.45f, 0.08f}, kShade);  // arms
    b.Box({0.3f, 0.2f, -0.08f}, {0.42f, 0.45f, 0.08f}, kShade);
    b.Box({-0.22f, -0.5f, -0.1f}, {-0.04f, -0.1f, 0.1f}, kDark, 0.3f);  // legs
    b.Box({0.04f, -0.5f, -0.1f}, {0.22f, -0.1f, 0.1f}, kDark, 0.3f);
    b.Box({-0.36f, -0.12f, -0.34f}, {0.36f, -0.02f, 0.34f}, kWood, 1);  // belt
    return b.mesh;
}

MeshData UnitSword() {
    MeshBuilder b;
    b.Box({-0.1f, -0.2f, -0.1f}, {0.1f, 0.5f, 0.1f}, kSteel, 1);       // blade
    b.Box({-0.45f, -0.28f, -0.14f}, {0.45f, -0.2f, 0.14f}, kGold, 1);  // guard
    b.Box({-0.08f, -0.5f, -0.08f}, {0.08f, -0.28f, 0.08f}, kWood, 1);  // grip
    return b.mesh;
}

MeshData UnitShield() {
    MeshBuilder b;
    b.xf = glm::rotate(Matrix4(1), kPi / 2, Vector3(1, 0, 0));  // the disc faces +z
    b.Prism({0, -0.3f, 0}, 0.6f, 0.5f, 0.5f, 8, Vector3(1), 0, kPi / 8);
    b.Prism({0, 0.3f, 0}, 0.2f, 0.16f, 0.0f, 8, kSteel, 1, kPi / 8);  // boss
    b.Prism({0, -0.5f, 0}, 0.2f, 0.0f, 0.12f, 8, kSteel, 1, kPi / 8);
    return b.mesh;
}

MeshData UnitWings() {
    MeshBuilder b;
    // Two feathered wings spread to the sides, each a fan of three slats.
    for (int side = -1; side <= 1; side += 2) {
        float s = static_cast<float>(side);
        for (int i = 0; i < 3; ++i) {
            float fi = static_cast<float>(i);
            float x0 = s * 0.08f, x1 = s * (0.5f - fi * 0.08f);
            float y1 = 0.5f - fi * 0.25f, y0 = y1 - 0.35f;
            Vector3 lo(std::min(x0, x1), std::max(-0.5f, y0), -0.08f + fi * 0.03f);
            Vector3 hi(std::max(x0, x1), y1, -0.02f + fi * 0.03f);
            b.Box(lo, hi, Vector3(1.0f - fi * 0.08f), 0.75f);
        }
    }
    return b.mesh;
}

MeshData Coin() {
    MeshBuilder b;
    b.xf = glm::rotate(Matrix4(1), kPi / 2, Vector3(1, 0, 0));  // upright disc facing +z
    b.Prism({0, -0.45f, 0}, 0.9f, 0.5f, 0.5f, 12, kShade, 0);
    b.Prism({0, 0.45f, 0}, 0.05f, 0.36f, 0.36f, 12);  // raised faces
    b.Prism({0, -0.5f, 0}, 0.05f, 0.36f, 0.36f, 12);
    return b.mesh;
}

MeshData Crown() {
    MeshBuilder b;
    b.Prism({0, -0.5f, 0}, 0.45f, 0.5f, 0.5f, 10, Vector3(1), 0);  // band
    for (int i = 0; i < 5; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 5.0f;
        Vector3 p(std::cos(a) * 0.4f, -0.05f, std::sin(a) * 0.4f);
        b.Prism(p, 0.55f, 0.14f, 0.0f, 4);  // spikes
        b.SmoothSphere(Vector3(std::cos(a) * 0.5f, -0.28f, std::sin(a) * 0.5f), Vector3(0.07f), false,
                       Vector3(0.9f, 0.1f, 0.25f), 1);  // gems
    }
    return b.mesh;
}

MeshData Ground() {
    MeshBuilder b;
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    return b.mesh;
}

MeshData Disc() {
    MeshBuilder b;
    b.Prism({0, -0.5f, 0}, 1.0f, 0.5f, 0.5f, 12);
    return b.mesh;
}

MeshData Ring() {
    MeshBuilder b;
    const int n = 20;
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / n, a1 = 2 * kPi * static_cast<float>(i + 1) / n;
        float am = (a0 + a1) / 2;
        // One short box per segment, turned along the ring.
        Vector3 c(std::cos(am) * 0.42f, 0, std::sin(am) * 0.42f);
        float len = 2 * 0.5f * std::sin((a1 - a0) / 2) + 0.02f;
        b.xf = glm::translate(Matrix4(1), c) * glm::rotate(Matrix4(1), -am, Vector3(0, 1, 0));
        b.Box({-0.08f, -0.5f, -len / 2}, {0.08f, 0.5f, len / 2});
    }
    b.xf = Matrix4(1);
    return b.mesh;
}

MeshData Arrow() {
    MeshBuilder b;
    // Lies flat and points along +z.
    b.Box({-0.15f, -0.5f, -0.5f}, {0.15f, 0.5f, 0.0f});                      // shaft
    b.Prism({0, -0.5f, 0.0f}, 1.0f, 0.5f, 0.5f, 3, Vector3(1), 0, kPi / 2);  // head
    return b.mesh;
}

MeshData Cube() {
    MeshBuilder b;
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    return b.mesh;
}

MeshData SphereMesh() {
    MeshBuilder b;
    b.SmoothSphere({0, 0, 0}, Vector3(0.5f), true);
    return b.mesh;
}

// Stand-ins for units a few pixels tall: the same silhouette and colours in a tenth of the vertices.
MeshData UnitHeadLod() {
    MeshBuilder b;
    b.SmoothSphere({0, 0, 0}, Vector3(0.58f), false);  // 12 corners reach 0.85 of the radius
    b.Box({-0.3f, -0.28f, 0.3f}, {0.3f, 0.12f, 0.47f}, kSkin, 1);
    return b.mesh;
}

// A whole small unit in one mesh, head included (its box is the body's, stretched over the head).
MeshData UnitLod() {
    MeshBuilder b;
    b.Box({-0.4f, -0.07f, -0.3f}, {0.4f, 0.33f, 0.3f});                 // torso
    b.Box({-0.22f, -0.5f, -0.1f}, {0.22f, -0.07f, 0.1f}, kDark, 0.3f);  // legs
    b.SmoothSphere({0, 0.33f, 0}, {0.36f, 0.2f, 0.36f}, false);         // helmet
    b.Box({-0.22f, 0.3f, 0.24f}, {0.22f, 0.42f, 0.34f}, kSkin, 1);      // face
    return b.mesh;
}

// A floor far away: its block and ledge, no windows.
MeshData FloorFar() {
    MeshBuilder b;
    b.Box({-0.44f, -0.5f, -0.44f}, {0.44f, 0.5f, 0.44f});
    return b.mesh;
}

// A roof far away: the eave and the pyramid, no flag.
MeshData RoofFar() {
    MeshBuilder b;
    b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, -0.32f, 0.5f}, kShade);
    b.Prism({0, -0.32f, 0}, 0.62f, 0.62f, 0.0f, 4, Vector3(1), 0, kPi / 4);
    return b.mesh;
}

MeshData Blade() {
    MeshBuilder b;
    b.Box({-0.1f, -0.5f, -0.1f}, {0.1f, 0.5f, 0.1f}, kSteel, 1);
    return b.mesh;
}

using MeshFn = MeshData (*)();

const std::map<std::string, MeshFn, std::less<>>& Table() {
    static const std::map<std::string, MeshFn, std::less<>> table = {
        {"tower_base", TowerBase},
        {"floor", Floor},
        {"roof", Roof},
        {"window", WindowPanes},
        {"obstacle", Obstacle},
        {"unit_head", UnitHead},
        {"unit_body", UnitBody},
        {"unit_sword", UnitSword},
        {"unit_shield", UnitShield},
        {"unit_wings", UnitWings},
        {"coin", Coin},
        {"crown", Crown},
        {"ground", Ground},
        {"cube", Cube},
        {"sphere", SphereMesh},
        {"disc", Disc},
        {"ring", Ring},
        {"arrow", Arrow},
        {"unit_head_lod", UnitHeadLod},
        {"unit_lod", UnitLod},
        {"unit_sword_lod", Blade},
        {"floor_far", FloorFar},
        {"roof_far", RoofFar},
    };
    return table;
}

// Other names the game's templates use for the same shapes.
const std::map<std::string, std::string, std::less<>>& Aliases() {
    static const std::map<std::string, std::string, std::less<>> aliases = {
        {"tower_base_golden", "tower_base"},
        {"tower_windows", "window"},
        {"golden_crown", "crown"},
        {"power_up_ring", "ring"},
        {"selection_ring", "ring"},
        {"selection_arrow", "arrow"},
        {"circle", "disc"},
        {"shadow", "disc"},
        {"wall", "obstacle"},
    };
    return aliases;
}

}  // namespace

Bounds MeshData::ComputeBounds() const {
    if (vertices.empty()) return {};
    Vector3 lo(1e30f), hi(-1e30f);
    for (auto& v : vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

const std::vector<std::string>& KnownMeshNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (auto& [k, v] : Table()) n.push_back(k);
        return n;
    }();
    return names;
}

bool IsKnownMesh(std::string_view name) {
    return Table().find(name) != Table().end() || Aliases().find(name) != Aliases().end();
}

static const std::string& CanonicalMeshNameUncached(const std::string& name);

const std::string& CanonicalMeshName(const std::string& name) {
    // Always a string owned by the tables: its address identifies the mesh for the draw list. Asked
    // for every renderer every frame, so answers are remembered by name in a hash map.
    static thread_local std::unordered_map<std::string, const std::string*> memo;
    if (auto hit = memo.find(name); hit != memo.end()) return *hit->second;
    const std::string& result = CanonicalMeshNameUncached(name);
    memo.emplace(name, &result);
    return result;
}

static const std::string& CanonicalMeshNameUncached(const std::string& name) {
    auto known = Table().find(name);
    if (known != Table().end()) return known->first;
    auto alias = Aliases().find(name);
    return alias == Aliases().end() ? Table().find("cube")->first : Table().find(alias->second)->first;
}

MeshData BuildMesh(std::string_view name) {
    auto a = Aliases().find(name);
    if (a != Aliases().end()) name = a->second;
    auto it = Table().find(name);
    MeshData m = it == Table().end() ? Cube() : it->second();
    // Trims and gems may poke out of the box; shrink the whole model evenly (normals stay right) so a
    // renderer's bounds are never exceeded.
    float reach = 0;
    for (auto& v : m.vertices)
        reach = std::max({reach, std::abs(v.position.x), std::abs(v.position.y), std::abs(v.position.z)});
    if (reach > 0.5f)
        for (auto& v : m.vertices) v.position *= 0.5f / reach;
    return m;
}

}  // namespace lf
