// The game's procedural low-poly models, built in code so that no binary asset is needed.
// Every mesh is modelled inside the unit box centred on the origin (-0.5..0.5 on each axis, front
// towards +z); the renderer stretches it to fill a renderer's localBounds box.
//
// Vertices carry a tint: rgb multiplies the material colour, and `absolute` blends towards the tint
// itself, so parts such as eyes, doors or gems keep their own colour whatever the team material.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lf {

struct MeshVertex {
    Vector3 position{0};
    Vector3 normal{0, 1, 0};
    Vector3 tint{1};
    float absolute = 0;  // 0: material colour x tint, 1: the tint alone
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;

    size_t TriangleCount() const { return indices.size() / 3; }
    Bounds ComputeBounds() const;
};

// The names the game uses ("tower_base", "floor", "roof", "window", "obstacle", "unit_head",
// "unit_body", "unit_sword", "unit_shield", "unit_wings", "coin", "crown", "ground", "cube",
// "sphere") plus a few markers ("disc", "ring", "arrow"). These are the meshes a backend uploads.
const std::vector<std::string>& KnownMeshNames();
// True for those names and for the aliases the templates use ("tower_windows", "selection_ring", ...).
bool IsKnownMesh(std::string_view name);
// The uploaded mesh a name draws with: itself, its alias target, or "cube" for an unknown name. The
// result is one of the library's own strings, so equal meshes give the same address.
const std::string& CanonicalMeshName(const std::string& name);

// Builds the named mesh; an unknown name gives the cube, so a renderer with a new name still fills
// its box.
MeshData BuildMesh(std::string_view name);

}  // namespace lf
