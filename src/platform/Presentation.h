// Presentation state that game code sets and the renderer reads: materials, mesh renderers, lines,
// trails, text labels, sprites, particle effects and character animators. Nothing here draws; with
// the null renderer the state is simply kept, which is all the tests and the simulator need.
//
// Meshes are procedural and named ("tower_base", "floor", "roof", "unit_body", ...). A MeshRenderer
// gives the mesh's size through localBounds: the renderer builds the named shape to fill that box.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

namespace lf {

struct Material {
    std::string name;
    Color color = Color::White();
    Color emission = Color::Clear();
    std::string texture;
    // Named colour properties beyond the main colour (selection markers recolour several).
    std::unordered_map<std::string, Color> colors;

    void SetColor(const std::string& property, const Color& c) {
        if (property.empty() || property == "_Color" || property == "_BaseColor")
            color = c;
        else
            colors[property] = c;
    }
    Color GetColor(const std::string& property) const {
        if (property.empty() || property == "_Color" || property == "_BaseColor") return color;
        auto it = colors.find(property);
        return it == colors.end() ? Color::White() : it->second;
    }
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr MakeMaterial(std::string name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

// Base of every component the renderer reads. Each one is listed while it exists, so the renderer
// walks only what it can draw instead of every component of the world.
class PresentationComponent : public Component {
public:
    PresentationComponent();
    ~PresentationComponent() override;
    PresentationComponent(const PresentationComponent&) = delete;
    PresentationComponent& operator=(const PresentationComponent&) = delete;

    // Every presentation component alive, in no particular order (some may be on inactive objects).
    static const std::vector<PresentationComponent*>& All();

private:
    size_t registryIndex_ = 0;
};

// Base of everything drawn with a material. enabled() doubles as the renderer's visibility.
class Renderer : public PresentationComponent {
public:
    MaterialPtr sharedMaterial;
    Bounds localBounds{{0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}};
    bool castShadows = true;

    // The renderer's own material: copied from the shared one on first use, as engines of this kind do.
    Material& material() {
        if (!ownMaterial_) {
            ownMaterial_ = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material{});
            sharedMaterial = ownMaterial_;
        }
        return *ownMaterial_;
    }
    void SetSharedMaterial(MaterialPtr m) {
        sharedMaterial = std::move(m);
        ownMaterial_.reset();
    }
    // World-space axis-aligned box around the transformed local bounds.
    Bounds bounds() const;

private:
    MaterialPtr ownMaterial_;
};

class MeshRenderer : public Renderer {
public:
    std::string mesh;  // procedural mesh name
};

class LineRenderer : public PresentationComponent {
public:
    std::vector<Vector3> positions;
    float width = 0.2f;
    Color color = Color::White();
    MaterialPtr material;
    bool useWorldSpace = true;
    bool dashed = false;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void SetPosition(int i, const Vector3& p) {
        if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
    }
    Vector3 GetPosition(int i) const { return positions[static_cast<size_t>(i)]; }
};

// Leaves a fading trail behind its object (the swipe trail).
class TrailRenderer : public PresentationComponent {
public:
    float time = 0.25f;  // seconds a point lives
    float width = 0.15f;
    Color color = Color::White();
    bool emitting = true;
    struct Point {
        Vector3 position;
        double born;
    };
    const std::vector<Point>& points() const { return points_; }
    void Clear() { points_.clear(); }
    void LateUpdate() override;

private:
    std::vector<Point> points_;
};

// Text drawn in the world (facing the camera) or on the screen. Supports the rich-text tags
// <size=N%>, <color=#RRGGBB>, <sprite=N>.
class TextLabel : public PresentationComponent {
public:
    std::string text;
    Color color = Color::White();
    float fontSize = 1.0f;  // world units for world labels, pixels / 40 for screen labels
    bool worldSpace = true;
    Vector3 offset{0};
};

class SpriteRenderer : public Renderer {
public:
    std::string sprite;
    Color color = Color::White();
    Vector2 size{1, 1};
    bool billboard = true;
};

// A particle effect; the renderer draws its bursts for as long as they live.
class ParticleEffect : public PresentationComponent {
public:
    std::string effect;
    Color color = Color::White();
    bool looping = false;
    float duration = 1.0f;

    void Play();
    void Stop() { playing_ = false; }
    void Emit(int count);
    bool isPlaying() const;
    double lastPlayTime() const { return lastPlay_; }
    int emitted() const { return emitted_; }

private:
    bool playing_ = false;
    double lastPlay_ = -1e9;
    int emitted_ = 0;
};

// Named states, triggers and parameters of a character model. Thousands of units carry one: the
// parameters live in a few inline slots keyed by interned names (no map per animator, nothing
// allocated once a name has been seen), the state names are short enough to sit inside their strings.
class Animator : public Component {
public:
    void SetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool v) { Param(name, Kind::Bool).value = v ? 1.0f : 0.0f; }
    void SetFloat(std::string_view name, float v) { Param(name, Kind::Float).value = v; }
    void SetInteger(std::string_view name, int v) { Param(name, Kind::Int).value = static_cast<float>(v); }
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    // How many times a trigger was set.
    int TriggerCount(std::string_view name) const;
    void Play(std::string_view state) { currentState = state; }
    float speed = 1.0f;
    std::string currentState;
    std::string lastTrigger;

private:
    enum class Kind : uint8_t { None, Bool, Float, Int, Trigger };
    struct Slot {
        uint16_t name = 0;  // interned name + 1; 0 = free
        Kind kind = Kind::None;
        float value = 0;  // bools 0 or 1, integers and trigger counts as exact small whole numbers
    };
    static uint16_t Intern(std::string_view name);
    static uint16_t Find(std::string_view name);
    Slot& Param(std::string_view name, Kind kind);
    const Slot* Get(std::string_view name, Kind kind) const;
    static constexpr int kInline = 4;
    Slot inline_[kInline];
    std::vector<Slot> more_;
};

}  // namespace lf
