#include "render/common/DrawList.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Engine.h"
#include "platform/Figures.h"
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "render/common/MeshLibrary.h"

namespace lf {
namespace {

Vector4 ToVec(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// A cheap, stable per-object number for animation phases and particle directions.
float Hash01(uint32_t x) {
    x ^= x >> 16, x *= 0x7feb352dU, x ^= x >> 15, x *= 0x846ca68bU, x ^= x >> 16;
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

// The look of a figure's own-look pieces (the menu's shadow under a unit): dark and see-through, as the
// blob shadows are.
constexpr Color kFigureShadowColor{0.05f, 0.08f, 0.12f, 0.34f};

// Ground direction of shadows per unit of height: away from the sun (see the GL backend's light).
const Vector2 kShadowDir(0.7f, 0.4f);

bool CastsBlobShadow(const std::string& mesh) {
    return mesh == "tower_base" || mesh == "roof" || mesh == "obstacle" || mesh == "unit_body" ||
           mesh == "cube" || mesh == "sphere" || mesh == "coin";
}

// Simpler stand-ins of the unit parts for units a few pixels tall.
struct Lod {
    const std::string* full;
    const std::string* simple;
    bool skipWhenTiny;    // details that vanish entirely when tinier still
    bool mergedIntoBody;  // drawn as part of the simple body instead
    bool carriesHead;     // the simple mesh includes the head
};

const Lod* FindLod(const std::string& mesh) {
    static const Lod table[] = {
        {&CanonicalMeshName("unit_head"), &CanonicalMeshName("unit_head_lod"), false, true, false},
        {&CanonicalMeshName("unit_body"), &CanonicalMeshName("unit_lod"), false, false, true},
        {&CanonicalMeshName("unit_sword"), &CanonicalMeshName("unit_sword_lod"), true, false, false},
        {&CanonicalMeshName("unit_shield"), &CanonicalMeshName("cube"), true, false, false},
        {&CanonicalMeshName("unit_wings"), &CanonicalMeshName("cube"), true, false, false},
    };
    for (const Lod& l : table)
        if (l.full == &mesh) return &l;
    return nullptr;
}

// A floor or roof far away: the plain block that stands in for it.
const std::string* FarBuildingPart(const std::string& mesh) {
    static const std::string* floor = &CanonicalMeshName("floor");
    static const std::string* roof = &CanonicalMeshName("roof");
    static const std::string* floorFar = &CanonicalMeshName("floor_far");
    static const std::string* roofFar = &CanonicalMeshName("roof_far");
    return &mesh == floor ? floorFar : &mesh == roof ? roofFar : nullptr;
}

// The lit shader's light, worked out once per face of a crowd figure.
Vector3 LightFace(const Vector3& base, const Vector3& n, const Vector3& toEye) {
    const float sun = std::max(glm::dot(n, kSunDirection), 0.0f);
    const float hemi = 0.5f + 0.5f * n.y;
    const Vector3 ambient = glm::mix(Vector3(0.36f, 0.34f, 0.33f), Vector3(0.58f, 0.62f, 0.70f), hemi);
    const float edge = 1.0f - std::max(glm::dot(n, toEye), 0.0f);
    return base * (ambient + sun * Vector3(0.66f, 0.63f, 0.57f)) + Vector3(edge * edge * edge * 0.12f);
}

// One unit of the crowd: a torso box and a head box (its front in skin colour) filling the unit's
// box, only the faces turned towards the eye, each lit flat.
void AppendCrowdFigure(std::vector<ColorVertex>& out, const Matrix4& model, const Vector3& color,
                       const Vector3& emission, const Vector3& eye) {
    struct Part {
        Vector3 lo, hi;
        bool skinFront;
    };
    static const Part parts[] = {
        {{-0.4f, -0.5f, -0.3f}, {0.4f, 0.15f, 0.3f}, false},
        {{-0.3f, 0.15f, -0.28f}, {0.3f, 0.5f, 0.28f}, true},
    };
    // The box's axes stay at right angles under every pose, so the faces' outward normals are the
    // axes themselves, normalised once for both boxes.
    const Vector3 origin(model[3]);
    const Vector3 axes[3] = {Vector3(model[0]), Vector3(model[1]), Vector3(model[2])};
    Vector3 normals[6];
    for (int k = 0; k < 3; ++k) {
        const float length = glm::length(axes[k]);
        const Vector3 n = length > 1e-6f ? axes[k] / length : Vector3(0);
        normals[2 * k] = -n, normals[2 * k + 1] = n;
    }
    const Vector3 skin(1.0f, 0.85f, 0.7f);
    for (const Part& part : parts) {
        const Vector3 lo[3] = {axes[0] * part.lo.x, axes[1] * part.lo.y, axes[2] * part.lo.z};
        const Vector3 hi[3] = {axes[0] * part.hi.x, axes[1] * part.hi.y, axes[2] * part.hi.z};
        Vector3 corner[8];
        for (int i = 0; i < 8; ++i)
            corner[i] = origin + (i & 1 ? hi[0] : lo[0]) + (i & 2 ? hi[1] : lo[1]) + (i & 4 ? hi[2] : lo[2]);
        // Faces as corner indices (a quad each), in the order of their normals (-x, +x, -y, +y, -z, +z).
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (int f = 0; f < 6; ++f) {
            const Vector3& a = corner[faces[f][0]];
            const Vector3& b = corner[faces[f][1]];
            const Vector3& c = corner[faces[f][2]];
            const Vector3& d = corner[faces[f][3]];
            const Vector3 toEye = eye - (a + b + c + d) * 0.25f;
            const Vector3& n = normals[f];
            if (glm::dot(n, toEye) <= 0) continue;
            const Vector3 base = part.skinFront && f == 5 ? skin : color;
            const Vector4 lit(LightFace(base, n, glm::normalize(toEye)) + emission, 1);
            const size_t at = out.size();
            out.resize(at + 4);
            out[at] = {a, lit}, out[at + 1] = {b, lit}, out[at + 2] = {c, lit}, out[at + 3] = {d, lit};
        }
    }
}

// The nearest Animator on the object or its parents (units keep theirs on the root, a few levels up).
// Compared by exact type first: a dynamic_cast per component per frame would cost more than the
// whole draw list for ten thousand units.
const Animator* FindAnimator(const Transform* t) {
    for (int depth = 0; t && depth < 4; ++depth, t = t->parent()) {
        for (auto& c : t->gameObject().components()) {
            if (typeid(*c) == typeid(Animator)) return static_cast<const Animator*>(c.get());
        }
    }
    return nullptr;
}

// The state an animator's name stands for ("Run", "Fly", "Dance", any "Dead..." state).
FigureAnimation AnimationOf(const std::string& state) {
    if (state == "Run") return FigureAnimation::Run;
    if (state == "Fly") return FigureAnimation::Fly;
    if (state == "Dance") return FigureAnimation::Dance;
    if (state.rfind("Dead", 0) == 0) return FigureAnimation::Dead;
    return FigureAnimation::None;
}

// The procedural pose of an animated unit, applied on top of its world matrix. The unit stands at
// base, turned by rotation: every part of it moves with it; wings (flap) also beat while it flies.
// seed gives each unit its own phase.
Matrix4 AnimationPose(FigureAnimation animation, float speed, uint32_t seed, const Vector3& base,
                      const Quaternion& rotation, bool flap, double time) {
    float phase = Hash01(seed * 2654435761u) * 6.2831853f;
    float t = static_cast<float>(time) * std::max(0.0f, speed);
    Matrix4 pose(1);
    switch (animation) {
        case FigureAnimation::Run: {
            float step = std::sin(t * 13.0f + phase);
            float bob = std::abs(step) * 0.12f;
            Vector3 fwd = rotation * Vector3(0, 0, 1);
            pose = glm::translate(Matrix4(1), Vector3(0, bob, 0));
            // A slight side-to-side rock about the walking direction.
            pose = pose * glm::translate(Matrix4(1), base) * glm::rotate(Matrix4(1), step * 0.12f, fwd) *
                   glm::translate(Matrix4(1), -base);
            break;
        }
        case FigureAnimation::Fly: {
            float bob = std::sin(t * 6.0f + phase) * 0.08f;
            pose = glm::translate(Matrix4(1), Vector3(0, bob, 0));
            if (flap) {
                // Flap: squash the wings' span about the unit's centre line.
                float beat = 0.7f + 0.3f * std::sin(t * 22.0f + phase);
                Matrix4 toLocal = glm::translate(Matrix4(1), base);
                Matrix4 rot = glm::mat4_cast(rotation);
                pose = pose * toLocal * rot * glm::scale(Matrix4(1), Vector3(beat, 1, 1)) *
                       glm::transpose(rot) * glm::translate(Matrix4(1), -base);
            }
            break;
        }
        case FigureAnimation::Dance: {
            float hop = std::abs(std::sin(t * 8.0f + phase)) * 0.3f;
            pose = glm::translate(Matrix4(1), Vector3(0, hop, 0)) * glm::translate(Matrix4(1), base) *
                   glm::rotate(Matrix4(1), t * 4.0f + phase, Vector3(0, 1, 0)) *
                   glm::translate(Matrix4(1), -base);
            break;
        }
        case FigureAnimation::Dead:
            pose = glm::translate(Matrix4(1), base) *
                   glm::rotate(Matrix4(1), 1.45f, rotation * Vector3(1, 0, 0)) *
                   glm::translate(Matrix4(1), -base);
            break;
        case FigureAnimation::None:
            break;
    }
    return pose;
}

// An animator's pose: its object is the unit, its id the unit's phase.
Matrix4 AnimationPose(const Animator& a, const Transform& root, bool flap, double time) {
    return AnimationPose(AnimationOf(a.currentState), a.speed, a.Id().slot, root.position(), root.rotation(),
                         flap, time);
}

Matrix4 LocalMatrix(const Transform& t) {
    return glm::translate(Matrix4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(Matrix4(1), t.localScale());
}

// The parts of one unit come one after another in the world's order: their shared parent's world
// matrix (and animation pose) is worked out once, not once per part.
struct PartCache {
    const Transform* parent = nullptr;
    Matrix4 parentWorld{1};
    const Animator* animator = nullptr;
    Matrix4 pose{1};

    Matrix4 World(const Transform& t) {
        const Transform* p = t.parent();
        if (!p) return LocalMatrix(t);
        if (p != parent) parent = p, parentWorld = p->localToWorldMatrix();
        return parentWorld * LocalMatrix(t);
    }
};

Matrix4 FillBounds(const Matrix4& world, const Bounds& b) {
    Vector3 size = glm::max(b.size(), Vector3(1e-4f));
    return world * glm::translate(Matrix4(1), b.center) * glm::scale(Matrix4(1), size);
}

// FillBounds(T(position) * R(yaw) * T(piece.origin), piece.bounds), written out: a figure has no scale
// and turns about the vertical only, and a hundred thousand of them take no matrix products.
Matrix4 FigurePieceModel(const Vector3& position, float cosYaw, float sinYaw, const FigurePiece& piece) {
    const Vector3 size = glm::max(piece.bounds.size(), Vector3(1e-4f));
    const Vector3 at = piece.origin + piece.bounds.center;
    Matrix4 m(0);
    m[0] = Vector4(cosYaw * size.x, 0, -sinYaw * size.x, 0);
    m[1] = Vector4(0, size.y, 0, 0);
    m[2] = Vector4(sinYaw * size.z, 0, cosYaw * size.z, 0);
    m[3] = Vector4(position.x + cosYaw * at.x + sinYaw * at.z, position.y + at.y,
                   position.z - sinYaw * at.x + cosYaw * at.z, 1);
    return m;
}

// FillBounds(T(position) * R * T(piece.origin), piece.bounds) for a figure turned by a full rotation
// (rotation: R's columns).
Matrix4 FigurePieceModel(const Vector3& position, const glm::mat3& rotation, const FigurePiece& piece) {
    const Vector3 size = glm::max(piece.bounds.size(), Vector3(1e-4f));
    const Vector3 at = piece.origin + piece.bounds.center;
    Matrix4 m(0);
    m[0] = Vector4(rotation[0] * size.x, 0);
    m[1] = Vector4(rotation[1] * size.y, 0);
    m[2] = Vector4(rotation[2] * size.z, 0);
    m[3] = Vector4(position + rotation * at, 1);
    return m;
}

// Appends a camera-facing ribbon through the points, with per-point colour and width.
void AppendRibbon(std::vector<ColorVertex>& out, const std::vector<Vector3>& pts,
                  const std::vector<Vector4>& colors, const std::vector<float>& widths, const Vector3& eye) {
    size_t n = pts.size();
    if (n < 2) return;
    std::vector<Vector3> sides(n);
    for (size_t i = 0; i < n; ++i) {
        Vector3 dir = pts[std::min(i + 1, n - 1)] - pts[i == 0 ? 0 : i - 1];
        if (glm::dot(dir, dir) < 1e-12f) dir = Vector3(1, 0, 0);
        Vector3 side = glm::cross(glm::normalize(dir), eye - pts[i]);
        float len = glm::length(side);
        sides[i] = len > 1e-6f ? side / len * (widths[i] * 0.5f) : Vector3(widths[i] * 0.5f, 0, 0);
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        Vector3 a0 = pts[i] - sides[i], a1 = pts[i] + sides[i];
        Vector3 b0 = pts[i + 1] - sides[i + 1], b1 = pts[i + 1] + sides[i + 1];
        const Vector4 &ca = colors[i], &cb = colors[i + 1];
        out.insert(out.end(), {{a0, ca}, {a1, ca}, {b1, cb}, {a0, ca}, {b1, cb}, {b0, cb}});
    }
}

}  // namespace

const MeshBatch* DrawList::FindBatch(const std::string& mesh) const {
    for (auto& b : batches)
        if (b.mesh == mesh && !b.instances.empty()) return &b;
    return nullptr;
}

size_t DrawList::InstanceCount() const {
    size_t n = 0;
    for (auto& b : batches) n += b.instances.size();
    return n;
}

bool ProjectToScreen(const DrawList& list, const Vector3& world, Vector2& screen, float& depth) {
    Vector4 view = list.view * Vector4(world, 1);
    Vector4 clip = list.projection * view;
    if (clip.w <= 1e-5f) return false;
    Vector3 ndc = Vector3(clip) / clip.w;
    screen = {(ndc.x + 1) * 0.5f * list.screenSize.x, (ndc.y + 1) * 0.5f * list.screenSize.y};
    depth = view.z;
    return true;
}

DrawListBuilder::Kind DrawListBuilder::Classify(const Component* c) {
    // Exact types by address: a handful of component types, looked up a hundred thousand times a frame.
    const std::type_info* type = &typeid(*c);
    if (type == lastType_) return lastKind_;
    auto it = kinds_.find(type);
    if (it != kinds_.end()) {
        lastType_ = type, lastKind_ = it->second;
        return it->second;
    }
    Kind k = Kind::Other;
    if (dynamic_cast<const MeshRenderer*>(c))
        k = Kind::Mesh;
    else if (dynamic_cast<const SpriteRenderer*>(c))
        k = Kind::Sprite;
    else if (dynamic_cast<const LineRenderer*>(c))
        k = Kind::Line;
    else if (dynamic_cast<const TrailRenderer*>(c))
        k = Kind::Trail;
    else if (dynamic_cast<const TextLabel*>(c))
        k = Kind::Text;
    else if (dynamic_cast<const ParticleEffect*>(c))
        k = Kind::Particle;
    kinds_.emplace(type, k);
    return k;
}

MeshBatch& DrawListBuilder::Batch(const std::string& mesh, bool transparent, bool overlay) {
    uintptr_t key = reinterpret_cast<uintptr_t>(&mesh) * 4 + (transparent ? 1 : 0) + (overlay ? 2 : 0);
    // A few dozen batches at most: a linear scan beats hashing here.
    for (auto& [k, index] : batchIndex_)
        if (k == key) return list_.batches[index];
    batchIndex_.emplace_back(key, list_.batches.size());
    list_.batches.push_back({mesh, transparent, overlay, {}});
    return list_.batches.back();
}

const std::string* const* DrawListBuilder::PieceMeshes(const std::vector<FigurePiece>& pieces) {
    // Figures share a few piece tables: the last one asked for is nearly always the next.
    for (size_t k = figureTables_.size(); k-- > 0;)
        if (figureTables_[k].first == &pieces) return figureMeshes_.data() + figureTables_[k].second;
    const size_t start = figureMeshes_.size();
    for (const FigurePiece& p : pieces) figureMeshes_.push_back(&CanonicalMeshName(p.mesh));
    figureTables_.emplace_back(&pieces, start);
    return figureMeshes_.data() + start;
}

const DrawList& DrawListBuilder::Build(const Camera* camera, const DrawListOptions& opt) {
    DrawList& L = list_;
    // Keep batch storage (and its capacity) from the last frame; only the contents are rebuilt.
    for (auto& b : L.batches) b.instances.clear();
    L.shadows.clear();
    L.crowd.clear();
    L.ribbons.clear();
    L.texts.clear();
    L.stats = {};
    if (!camera) {
        // Camera::main() searches every component of the world; keep last frame's answer while that
        // camera lives and is active.
        Camera* cached = cachedCamera_.Get();
        if (cached && cached->isActiveAndEnabled()) {
            camera = cached;
        } else {
            camera = Camera::main();
            cachedCamera_ = const_cast<Camera*>(camera);
        }
    }
    L.hasCamera = camera != nullptr;
    if (!camera) return L;

    L.view = camera->ViewMatrix();
    L.projection = camera->ProjectionMatrix();
    L.cameraPosition = camera->transform().position();
    L.cameraForward = camera->transform().forward();
    L.clearColor = camera->backgroundColor;
    L.screenSize = Camera::ScreenSize();
    const Vector3 eye = L.cameraPosition;
    const float pixelsPerUnitAtOne =
        L.screenSize.y * 0.5f / std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    const Matrix4 camRot = glm::mat4_cast(camera->transform().rotation());

    bool sawGround = false;
    Vector3 sceneLo(1e30f), sceneHi(-1e30f);
    std::vector<Vector3> pts;
    std::vector<Vector4> cols;
    std::vector<float> widths;
    PartCache parts;
    // The unit (its animator's object) whose body just went to the crowd: the rest of its parts, on
    // that object or its children, follow the body in the world's order and are left out before any
    // work is done on them.
    const Transform* crowdRoot = nullptr;

    // Draws one mesh piece (model: the mesh's unit box stretched over its bounds, in the world) by the
    // rules every mesh follows: level of detail, the animation pose, the crowd, its batch, the stats,
    // the scene's extent and its blob shadow. isUnit() says whether the piece belongs to a unit (a small
    // unit's head merges into its body, its body may join the crowd); pose(shownMesh) gives the unit's
    // pose, or null when it has none.
    enum class Drawn { Skipped, Instance, Crowd };
    auto DrawPiece = [&](const std::string& canonicalMesh, const Matrix4& model, const Color& col,
                         const Color& emission, bool castShadows, auto&& isUnit, auto&& pose) -> Drawn {
        const std::string* mesh = &canonicalMesh;
        InstanceData inst;
        inst.model = model;
        // World box of the instance, straight from the matrix (the unit box's half axes).
        const Vector3 centre(inst.model[3]);
        const Vector3 half = 0.5f * (glm::abs(Vector3(inst.model[0])) + glm::abs(Vector3(inst.model[1])) +
                                     glm::abs(Vector3(inst.model[2])));
        const Lod* lod = opt.lod ? FindLod(*mesh) : nullptr;
        bool simplified = false;
        bool crowd = false;
        if (opt.lod && !lod)
            if (const std::string* far = FarBuildingPart(*mesh)) {
                const float depth = glm::dot(centre - eye, L.cameraForward);
                const float pixels = depth > 0.01f
                                         ? 2 * std::max({half.x, half.y, half.z}) * pixelsPerUnitAtOne / depth
                                         : 1e9f;
                if (pixels < opt.buildingLodPixels) mesh = far;
            }
        if (lod) {
            float depth = glm::dot(centre - eye, L.cameraForward);
            float pixels =
                depth > 0.01f ? 2 * std::max({half.x, half.y, half.z}) * pixelsPerUnitAtOne / depth : 1e9f;
            if (pixels < opt.detailPixels && lod->skipWhenTiny) return Drawn::Skipped;
            if (pixels < opt.crowdPixels && lod->carriesHead && col.a >= 0.99f) crowd = true;
            if (pixels < opt.lodPixels) {
                const bool unit = isUnit();
                // A small unit is one instance: the simple body carries the head, so the head's own
                // piece is left out (per-instance cost is what limits software GL).
                if (lod->mergedIntoBody && unit) return Drawn::Skipped;
                mesh = lod->simple;
                simplified = true;
                if (lod->carriesHead && unit) {
                    // Stretch the body's box upwards over the head sitting on it.
                    inst.model = inst.model * glm::translate(Matrix4(1), Vector3(0, -0.5f, 0)) *
                                 glm::scale(Matrix4(1), Vector3(1, 1.5f, 1)) *
                                 glm::translate(Matrix4(1), Vector3(0, 0.5f, 0));
                }
            }
        }
        if (opt.animate)
            if (const Matrix4* p = pose(mesh)) inst.model = *p * inst.model;
        if (crowd && isUnit()) {
            AppendCrowdFigure(L.crowd, inst.model, Vector3(col.r, col.g, col.b),
                              Vector3(emission.r, emission.g, emission.b), eye);
            ++L.stats.meshRenderers;
            ++L.stats.units;
            ++L.stats.crowdUnits;
            sceneLo = glm::min(sceneLo, centre - half);
            sceneHi = glm::max(sceneHi, centre + half);
            return Drawn::Crowd;
        }
        inst.color = ToVec(col);
        inst.emission = ToVec(emission);
        Batch(*mesh, col.a < 0.99f).instances.push_back(inst);
        ++L.stats.meshRenderers;
        if (*mesh == "unit_body" || *mesh == "unit_lod") ++L.stats.units;
        if (*mesh == "ground") {
            sawGround = true;
        } else {
            sceneLo = glm::min(sceneLo, centre - half);
            sceneHi = glm::max(sceneHi, centre + half);
        }
        if (opt.blobShadows && castShadows && !simplified && CastsBlobShadow(*mesh)) {
            InstanceData s;
            s.color = {0.05f, 0.08f, 0.12f, 0.34f};
            if (*mesh == "roof") {
                // A tower's shadow: one ellipse from its foot to where the sun throws its top, instead
                // of a blob per floor (overlapping blended quads cost software GL dearly).
                float top = centre.y + half.y;
                Vector2 tip = kShadowDir * top;
                float width = std::max(half.x, half.z) * 2.2f;
                float length = glm::length(tip) + width;
                Vector2 mid = Vector2(centre.x, centre.z) + tip * 0.5f;
                Vector2 dir = glm::length(tip) > 1e-4f ? glm::normalize(tip) : Vector2(1, 0);
                Matrix4 m(1);
                m[0] = Vector4(dir.x * length, 0, dir.y * length, 0);  // along the sun
                m[2] = Vector4(-dir.y * width, 0, dir.x * width, 0);   // across it
                m[3] = Vector4(mid.x, 0.012f, mid.y, 1);
                s.model = m;
                s.color.w = 0.3f;
            } else {
                // A piece standing on the ground gets a blob offset a little away from the sun; a
                // floating piece (bottom well above the ground) a fainter, wider one.
                float bottom = centre.y - half.y;
                float lift = std::clamp(bottom / 6.0f, 0.0f, 1.0f);
                float radius = std::max(half.x, half.z) * 1.25f * (1 + lift * 0.6f);
                Vector2 off = kShadowDir * (centre.y * 0.8f);
                s.color.w = 0.34f * (1.0f - 0.7f * lift);
                s.model = glm::translate(Matrix4(1), Vector3(centre.x + off.x, 0.012f, centre.z + off.y)) *
                          glm::scale(Matrix4(1), Vector3(radius * 2, 1, radius * 2));
            }
            L.shadows.push_back(s);
        }
        return Drawn::Instance;
    };

    for (Component* c : PresentationComponent::All()) {
        if (!c->isActiveAndEnabled()) continue;
        switch (Classify(c)) {
            case Kind::Mesh: {
                auto* r = static_cast<MeshRenderer*>(c);
                if (crowdRoot && (r->transform().parent() == crowdRoot || &r->transform() == crowdRoot))
                    break;
                const Material* m = r->sharedMaterial.get();
                const Color col = m ? m->color : Color::White();
                if (col.a <= 0.001f) break;
                // Looked up only when a rule needs it: most renderers belong to no unit.
                const Animator* animator = nullptr;
                bool lookedUp = false;
                auto unitAnimator = [&]() {
                    if (!lookedUp) lookedUp = true, animator = FindAnimator(&r->transform());
                    return animator;
                };
                Matrix4 flapPose(1);
                auto pose = [&](const std::string* shown) -> const Matrix4* {
                    const Animator* a = unitAnimator();
                    if (!a) return nullptr;
                    // Wings flap on their own; every other part shares the unit's pose.
                    if (*shown == "unit_wings") {
                        flapPose = AnimationPose(*a, a->transform(), true, opt.time);
                        return &flapPose;
                    }
                    if (parts.animator != a) {
                        parts.animator = a;
                        parts.pose = AnimationPose(*a, a->transform(), false, opt.time);
                    }
                    return &parts.pose;
                };
                const Drawn drawn = DrawPiece(
                    CanonicalMeshName(r->mesh), FillBounds(parts.World(r->transform()), r->localBounds), col,
                    m ? m->emission : Color::Clear(), r->castShadows,
                    [&] { return unitAnimator() != nullptr; }, pose);
                if (drawn == Drawn::Crowd) crowdRoot = &animator->transform();
                break;
            }
            case Kind::Sprite: {
                auto* s = static_cast<SpriteRenderer*>(c);
                Color col = s->color;
                if (s->sharedMaterial && col == Color::White()) col = s->sharedMaterial->color;
                if (col.a <= 0.001f) break;
                const std::string& mesh =
                    CanonicalMeshName(s->sprite == "ring" || s->sprite == "arrow" ? s->sprite : "disc");
                const Transform& t = s->transform();
                Vector3 scale = t.lossyScale();
                InstanceData inst;
                if (s->billboard) {
                    inst.model =
                        glm::translate(Matrix4(1), t.position()) * camRot *
                        glm::rotate(Matrix4(1), -glm::half_pi<float>(), Vector3(1, 0, 0)) *
                        glm::scale(Matrix4(1), Vector3(s->size.x * scale.x, 0.02f, s->size.y * scale.y));
                } else {
                    inst.model = t.localToWorldMatrix() *
                                 glm::rotate(Matrix4(1), -glm::half_pi<float>(), Vector3(1, 0, 0)) *
                                 glm::scale(Matrix4(1), Vector3(s->size.x, 0.02f, s->size.y));
                }
                inst.color = ToVec(col);
                inst.emission = {col.r * 0.45f, col.g * 0.45f, col.b * 0.45f, 0};
                Batch(mesh, col.a < 0.99f, s->billboard).instances.push_back(inst);
                ++L.stats.sprites;
                break;
            }
            case Kind::Line: {
                auto* lr = static_cast<LineRenderer*>(c);
                if (lr->positions.size() < 2) break;
                // The game sets a line's colour and its material's colour together; the material only
                // tints a line left white.
                Color col = lr->color;
                if (lr->material && col == Color::White()) col = lr->material->color;
                if (col.a <= 0.001f) break;
                Matrix4 toWorld = lr->useWorldSpace ? Matrix4(1) : lr->transform().localToWorldMatrix();
                pts.clear(), cols.clear(), widths.clear();
                for (auto& p : lr->positions) pts.push_back(Vector3(toWorld * Vector4(p, 1)));
                cols.assign(pts.size(), ToVec(col));
                widths.assign(pts.size(), lr->width);
                if (lr->dashed) {
                    // Dashes of 0.4 with gaps of 0.25 along the whole polyline.
                    const float dash = 0.4f, gap = 0.25f;
                    for (size_t i = 0; i + 1 < pts.size(); ++i) {
                        Vector3 a = pts[i], b = pts[i + 1];
                        float len = glm::distance(a, b);
                        for (float d = 0; d < len; d += dash + gap) {
                            float e = std::min(len, d + dash);
                            std::vector<Vector3> seg = {a + (b - a) * (d / len), a + (b - a) * (e / len)};
                            AppendRibbon(L.ribbons, seg, {cols[0], cols[0]}, {lr->width, lr->width}, eye);
                        }
                    }
                } else {
                    AppendRibbon(L.ribbons, pts, cols, widths, eye);
                }
                ++L.stats.lines;
                break;
            }
            case Kind::Trail: {
                auto* tr = static_cast<TrailRenderer*>(c);
                const auto& tp = tr->points();
                if (tp.size() < 2 || tr->time <= 0) break;
                double now = Time::unscaledTime();
                pts.clear(), cols.clear(), widths.clear();
                for (auto& p : tp) {
                    float life = 1.0f - static_cast<float>((now - p.born) / tr->time);
                    life = std::clamp(life, 0.0f, 1.0f);
                    pts.push_back(p.position);
                    cols.push_back({tr->color.r, tr->color.g, tr->color.b, tr->color.a * life});
                    widths.push_back(tr->width * (0.3f + 0.7f * life));
                }
                AppendRibbon(L.ribbons, pts, cols, widths, eye);
                ++L.stats.trails;
                break;
            }
            case Kind::Text: {
                auto* label = static_cast<TextLabel*>(c);
                if (label->text.empty() || label->color.a <= 0.001f) break;
                TextItem item;
                item.text = label->text;
                item.color = label->color;
                if (label->worldSpace) {
                    float depth = 0;
                    if (!ProjectToScreen(L, label->transform().position() + label->offset, item.screen,
                                         depth))
                        break;
                    if (depth < camera->nearClipPlane) break;
                    item.depth = depth;
                    // Far cameras would shrink the counters past reading: keep them at least minLabelPixels.
                    item.pixelSize = std::max(label->fontSize * pixelsPerUnitAtOne / depth,
                                              opt.minLabelPixels * L.screenSize.y);
                } else {
                    Vector3 p = label->transform().position() + label->offset;
                    item.screen = {p.x, p.y};
                    item.pixelSize = label->fontSize * 40.0f;
                    item.depth = -1;  // screen labels on top of world labels
                }
                if (item.pixelSize < 2) break;
                L.texts.push_back(std::move(item));
                ++L.stats.labels;
                break;
            }
            case Kind::Particle: {
                auto* p = static_cast<ParticleEffect*>(c);
                double age = Time::time() - p->lastPlayTime();
                float dur = std::max(0.05f, p->duration);
                bool live = p->looping ? p->isPlaying() : (age >= 0 && age < dur);
                if (!live) break;
                Vector3 origin = p->transform().position();
                uint32_t seed = p->Id().slot * 7919u + static_cast<uint32_t>(p->lastPlayTime() * 1000.0);
                const int count = 14;
                for (int i = 0; i < count; ++i) {
                    float a = p->looping ? static_cast<float>(std::fmod(age + i * dur / count, dur)) / dur
                                         : static_cast<float>(age) / dur;
                    float yaw = Hash01(seed + i * 3u) * 6.2831853f;
                    float up = 0.4f + Hash01(seed + i * 3u + 1) * 0.8f;
                    float speed = 2.0f + Hash01(seed + i * 3u + 2) * 2.5f;
                    Vector3 dir(std::cos(yaw), up, std::sin(yaw));
                    float tt = a * dur;
                    Vector3 pos = origin + dir * speed * tt + Vector3(0, -4.0f * tt * tt, 0);
                    float size = 0.22f * (1.0f - a);
                    if (size <= 0.01f) continue;
                    InstanceData inst;
                    inst.model = glm::translate(Matrix4(1), pos) *
                                 glm::rotate(Matrix4(1), yaw + tt * 6, glm::normalize(Vector3(1, 1, 0))) *
                                 glm::scale(Matrix4(1), Vector3(size));
                    inst.color = ToVec(p->color);
                    inst.emission = {p->color.r * 0.3f, p->color.g * 0.3f, p->color.b * 0.3f, 0};
                    Batch(CanonicalMeshName("cube"), false).instances.push_back(inst);
                }
                ++L.stats.particles;
                break;
            }
            case Kind::Other:
                break;
        }
    }

    // Figures (the battle's units, the weapons they lose): each piece drawn as a mesh renderer at the
    // piece's origin on an object standing at the figure's position, turned by its yaw or, when it
    // tumbles, by its full rotation.
    figures_.clear();
    for (const FigureSource* source : FigureSource::All()) source->ListFigures(figures_);
    figureTables_.clear();
    figureMeshes_.clear();
    for (const Figure& f : figures_) {
        if (!f.pieces || f.pieces->empty() || !f.pieceMask) continue;
        const std::string* const* meshes = PieceMeshes(*f.pieces);
        const Color col = f.material ? f.material->color : Color::White();
        const Color emission = f.material ? f.material->emission : Color::Clear();
        const float yaw = f.tumbles ? 0.0f : glm::radians(f.yaw);
        const Quaternion rotation = f.tumbles ? f.rotation : glm::angleAxis(yaw, Vector3(0, 1, 0));
        const float cosYaw = std::cos(yaw), sinYaw = std::sin(yaw);
        const glm::mat3 turn = f.tumbles ? glm::mat3_cast(f.rotation) : glm::mat3(1);
        // The figure's pose, worked out for its first animated piece and shared by the rest.
        bool posed = false;
        Matrix4 figurePose(1), flapPose(1);
        const size_t count = std::min<size_t>(f.pieces->size(), 32);
        for (size_t i = 0; i < count; ++i) {
            if (!(f.pieceMask >> i & 1u)) continue;
            const FigurePiece& piece = (*f.pieces)[i];
            const Color& pieceColor = piece.usesMaterial ? col : kFigureShadowColor;
            if (pieceColor.a <= 0.001f) continue;
            const std::string* full = meshes[i];
            auto pose = [&](const std::string* shown) -> const Matrix4* {
                if (f.animation == FigureAnimation::None) return nullptr;
                // Wings beat while they are whole; their stand-in of a few pixels only moves with the unit.
                if (piece.flaps && shown == full && f.animation == FigureAnimation::Fly) {
                    flapPose = AnimationPose(f.animation, f.animationSpeed, f.seed, f.position, rotation,
                                             true, opt.time);
                    return &flapPose;
                }
                if (!posed) {
                    posed = true;
                    figurePose = AnimationPose(f.animation, f.animationSpeed, f.seed, f.position, rotation,
                                               false, opt.time);
                }
                return &figurePose;
            };
            const Drawn drawn = DrawPiece(
                *full,
                f.tumbles ? FigurePieceModel(f.position, turn, piece)
                          : FigurePieceModel(f.position, cosYaw, sinYaw, piece),
                pieceColor, piece.usesMaterial ? emission : Color::Clear(), piece.castShadows,
                [] { return true; }, pose);
            // The crowd's two boxes stand for the whole unit.
            if (drawn == Drawn::Crowd) break;
        }
    }

    if (opt.defaultGround && !sawGround) {
        // A grass field under everything the scene shows, generously larger than the map.
        Vector3 c = sceneLo.x < sceneHi.x ? (sceneLo + sceneHi) * 0.5f : Vector3(0);
        float span = sceneLo.x < sceneHi.x ? std::max(sceneHi.x - sceneLo.x, sceneHi.z - sceneLo.z) : 0.0f;
        float size = std::max(80.0f, span * 4);
        InstanceData g;
        g.model = glm::translate(Matrix4(1), Vector3(c.x, -0.25f, c.z)) *
                  glm::scale(Matrix4(1), Vector3(size, 0.5f, size));
        g.color = ToVec(opt.groundColor);
        Batch(CanonicalMeshName("ground"), false).instances.push_back(g);
    }

    // Opaque instances front to back: software GL shades every pixel it cannot reject early, and near
    // towers hide far ones. Huge batches (crowds of small units) are left in scene order.
    // The scratch buffers are kept between frames: the units' batches are sorted every frame.
    std::vector<std::pair<float, uint32_t>>& order = sortOrder_;
    std::vector<InstanceData>& sorted = sortScratch_;
    for (auto& b : L.batches) {
        if (b.transparent || b.overlay || b.instances.size() < 2 || b.instances.size() > 4096) continue;
        order.clear();
        for (uint32_t i = 0; i < b.instances.size(); ++i)
            order.emplace_back(glm::dot(Vector3(b.instances[i].model[3]) - eye, L.cameraForward), i);
        std::sort(order.begin(), order.end());
        sorted.clear();
        for (auto& [d, i] : order) sorted.push_back(b.instances[i]);
        std::copy(sorted.begin(), sorted.end(), b.instances.begin());
    }
    std::stable_sort(L.texts.begin(), L.texts.end(),
                     [](const TextItem& a, const TextItem& b) { return a.depth > b.depth; });
    return L;
}

}  // namespace lf
