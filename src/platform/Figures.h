// Figures: small groups of meshes that move as one (the battle's units), drawn from plain data instead
// of scene objects, so a hundred thousand of them cost a record each rather than a tree of components.
//
// A source (the unit batch) registers itself and, when the renderer asks, lists the figures shown this
// frame. The renderer draws each figure's pieces as it would draw mesh renderers placed at the piece's
// origin on an object at the figure's position and yaw (or full rotation), posed by the figure's
// animation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Presentation.h"

namespace lf {

enum class FigureAnimation : uint8_t { None, Run, Fly, Dance, Dead };

// One piece of a figure, in the figure's own space (figures have no scale).
struct FigurePiece {
    std::string mesh;  // procedural mesh name
    Vector3 origin{0};
    Bounds bounds{};  // the box the mesh fills, around the origin
    bool castShadows = true;
    bool flaps = false;        // wings: they flap on their own while flying
    bool usesMaterial = true;  // false: drawn with its own look (the menu shadow), not the figure's
};

struct Figure {
    Vector3 position{0};
    float yaw = 0;  // degrees about the vertical axis; 0 faces +z
    // A figure that tumbles (a weapon knocked out of a hand) turns by this rotation instead of its
    // yaw; an upright one keeps the cheaper yaw.
    bool tumbles = false;
    Quaternion rotation{1, 0, 0, 0};
    const Material* material = nullptr;  // the pieces' material (null: white)
    const std::vector<FigurePiece>* pieces = nullptr;
    uint32_t pieceMask = 0;  // bit i: pieces[i] is shown
    FigureAnimation animation = FigureAnimation::None;
    float animationSpeed = 1;
    uint32_t seed = 0;  // a stable number per figure (the phase of its animation)
};

class FigureSource {
public:
    FigureSource();
    virtual ~FigureSource();
    FigureSource(const FigureSource&) = delete;
    FigureSource& operator=(const FigureSource&) = delete;
    // Appends the figures shown now, in a stable order.
    virtual void ListFigures(std::vector<Figure>& out) const = 0;
    // Every source alive, in the order they were made.
    static const std::vector<FigureSource*>& All();
};

}  // namespace lf
