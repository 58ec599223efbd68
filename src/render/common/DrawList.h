// Turns the scene's presentation components into a backend-independent list of things to draw:
// instanced mesh batches (one per mesh name, so ten thousand units are a handful of draw calls),
// blob shadows, camera-facing ribbons for lines and trails, and text items placed on the screen.
// It needs no graphics API, so it is tested on its own.
//
// How components map to drawing:
// - MeshRenderer: the named procedural mesh (MeshLibrary) stretched to fill localBounds, in the
//   material's colour and emission; a units' Animator state ("Run", "Fly", "Dance", "Dead...") adds
//   a procedural bob, flap or fall. Renderers that cast shadows and stand on something get a soft
//   blob shadow on the ground, fainter the higher they float (flying buildings).
// - SpriteRenderer: a disc, ring or arrow marker of `size`. Billboards face the camera and, like
//   labels, are drawn over the scene (link pips stay visible in front of roofs); others lie in the
//   object's local x/y plane and are depth-tested.
// - LineRenderer / TrailRenderer: ribbons of their width facing the camera, in the line's colour (its
//   material's colour when the line is left white); trails fade with age.
// - TextLabel: world labels are anchored at position + offset and always face the camera (drawn in
//   screen space on top of the scene); screen labels take their transform's x and y as pixels from
//   the bottom-left corner and are fontSize x 40 pixels tall.
// - ParticleEffect: a short burst of small cubes in the effect's colour while it plays.
// - Figures (FigureSource::All(), the battle's units and flying weapons): every shown piece as a
//   MeshRenderer of that mesh and bounds at the piece's origin on an object at the figure's position
//   and yaw (or full rotation, for a figure that tumbles), in the figure's material (pieces with their
//   own look, the menu shadow, dark and see-through), posed by the figure's animation; wings flap
//   while it flies.
//
// Level of detail, for software GL, whose cost is per vertex and per instance more than per pixel:
// units a few pixels tall are a single simple instance without sword, shield or wings, and the
// tiniest are not instances at all but two boxes lit here and written into one list of coloured
// triangles (the crowd), drawn in one call; far floors and roofs draw as plain blocks.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/Camera.h"
#include "platform/Figures.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lf {

// One instance of a mesh: model matrix (unit box to world), colour, emission.
struct InstanceData {
    Matrix4 model{1};
    Vector4 color{1};
    Vector4 emission{0};
};

struct MeshBatch {
    std::string mesh;
    bool transparent = false;
    bool overlay = false;  // world UI (billboard sprites such as link pips): drawn over the scene
    std::vector<InstanceData> instances;
};

struct ColorVertex {
    Vector3 position{0};
    Vector4 color{1};
};

struct TextItem {
    std::string text;      // with rich-text tags
    Vector2 screen{0};     // pixels from the bottom-left, the centre of the text's baseline box
    float pixelSize = 16;  // height of a line in pixels
    Color color;
    float depth = 0;  // distance from the camera; far labels are drawn first
};

// The direction towards the sun (the lit shader's and the crowd's light; blob shadows fall away from it).
inline const Vector3 kSunDirection = glm::normalize(Vector3(-0.7f, 1.0f, -0.4f));

struct DrawStats {
    int meshRenderers = 0;  // visible mesh renderers
    int sprites = 0;
    int lines = 0;
    int trails = 0;
    int labels = 0;
    int particles = 0;
    int units = 0;       // visible unit bodies
    int crowdUnits = 0;  // of which drawn into the crowd
};

struct DrawList {
    Matrix4 view{1};
    Matrix4 projection{1};
    Vector3 cameraPosition{0};
    Vector3 cameraForward{0, 0, 1};
    Color clearColor{0.53f, 0.75f, 0.93f, 1};
    Vector2 screenSize{1080, 1920};
    bool hasCamera = false;
    std::vector<MeshBatch> batches;     // by mesh and kind (opaque, transparent, overlay); may be empty
    std::vector<InstanceData> shadows;  // blob shadow discs (unit disc in x/z)
    std::vector<ColorVertex> crowd;     // quads (4 corners in order), opaque, already lit: the tiniest units
    std::vector<ColorVertex> ribbons;   // triangles, alpha-blended
    std::vector<TextItem> texts;        // sorted far to near
    DrawStats stats;

    const MeshBatch* FindBatch(const std::string& mesh) const;
    size_t InstanceCount() const;
};

struct DrawListOptions {
    double time = 0;  // seconds, for animation and particles
    bool blobShadows = true;
    bool animate = true;
    bool defaultGround = true;      // add a ground plane when the scene has none
    float minLabelPixels = 0.026f;  // world labels are never smaller than this share of the screen height
    // Units smaller than lodPixels on screen draw with simpler meshes; their sword, shield and wings
    // are left out below detailPixels, and below crowdPixels they join the crowd (a thousand units far
    // away cost what a hundred near ones do). Floors and roofs below buildingLodPixels are blocks.
    bool lod = true;
    float lodPixels = 24;
    float detailPixels = 10;
    float crowdPixels = 16;
    float buildingLodPixels = 28;
    Color groundColor{0.86f, 0.79f, 0.62f, 1};  // warm sand: apart from every team colour and the greys
};

// Keeps its buffers between frames so a steady scene allocates nothing.
class DrawListBuilder {
public:
    // Fills the list from every active object of the world as seen by camera (Camera::main() when
    // null). Without any camera the list is empty and hasCamera is false.
    const DrawList& Build(const Camera* camera, const DrawListOptions& options);
    const DrawList& list() const { return list_; }

private:
    enum class Kind { Other, Mesh, Sprite, Line, Trail, Text, Particle };
    Kind Classify(const class Component* c);
    // mesh must be a name from CanonicalMeshName (its address is the batch's key).
    MeshBatch& Batch(const std::string& mesh, bool transparent, bool overlay = false);

    DrawList list_;
    Ref<Camera> cachedCamera_;
    std::unordered_map<const std::type_info*, Kind> kinds_;
    const std::type_info* lastType_ = nullptr;
    Kind lastKind_ = Kind::Other;
    std::vector<std::pair<uintptr_t, size_t>> batchIndex_;
    // The figures of this frame, and each piece table's meshes resolved once per frame.
    const std::string* const* PieceMeshes(const std::vector<FigurePiece>& pieces);
    std::vector<Figure> figures_;
    std::vector<std::pair<const std::vector<FigurePiece>*, size_t>> figureTables_;
    std::vector<const std::string*> figureMeshes_;
    // Scratch for sorting the opaque batches front to back.
    std::vector<std::pair<float, uint32_t>> sortOrder_;
    std::vector<InstanceData> sortScratch_;
};

// Projects a world point into the list's screen; false behind the camera.
bool ProjectToScreen(const DrawList& list, const Vector3& world, Vector2& screen, float& depth);

}  // namespace lf
