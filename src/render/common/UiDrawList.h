// The UI's draw data: every root canvas laid out for the target's size and turned into textured,
// coloured quads in screen pixels, in drawing order (canvases by sort order, elements depth first). One
// vertex format serves all of it: the quad says which texture it reads (none, the UI atlas, or the glyph
// atlas), so the renderer binds both atlases once and a whole screen draws in one call per clip rectangle
// (batches break only where the scissor changes). Colours are premultiplied by alpha.
//
// The builder keeps its buffers between frames (and labels keep their glyphs), so a steady screen builds
// without allocating. It needs no graphics API: the null renderer builds the same data as the GL one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/ui/UiGeometry.h"

namespace lf {

class Canvas;
class UiImage;
class UiLabel;
class UiRect;

enum class UiTexture : uint8_t { White = 0, Atlas = 1, Glyphs = 2 };

struct UiVertex {
    float x = 0, y = 0;                          // screen pixels from the bottom-left
    float u = 0, v = 0;                          // texture coordinates, v from the top of the image
    uint8_t r = 255, g = 255, b = 255, a = 255;  // premultiplied
    uint8_t texture = 0;                         // UiTexture
    uint8_t pad[3] = {0, 0, 0};
};
static_assert(sizeof(UiVertex) == 24, "UiVertex is uploaded as it is");

struct UiScissor {
    int x = 0, y = 0, width = 0, height = 0;  // pixels from the bottom-left
    bool enabled = false;
    friend bool operator==(const UiScissor&, const UiScissor&) = default;
};

struct UiBatch {
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
    UiScissor scissor;
};

struct UiDrawStats {
    int canvases = 0;
    int images = 0;  // images drawn
    int labels = 0;  // labels drawn
    int glyphs = 0;  // glyph quads
    int quads = 0;
    int batches = 0;  // draw calls the renderer needs
};

struct UiDrawList {
    int width = 0, height = 0;
    std::vector<UiVertex> vertices;  // four per quad: bottom-left, bottom-right, top-right, top-left
    std::vector<UiBatch> batches;
    UiDrawStats stats;

    size_t QuadCount() const { return vertices.size() / 4; }
    bool Empty() const { return vertices.empty(); }
};

class UiDrawListBuilder {
public:
    // Lays out and walks every active root canvas for a target of width x height pixels.
    const UiDrawList& Build(int width, int height);
    const UiDrawList& list() const { return list_; }

private:
    void BuildOnce(int width, int height);
    void SetScissor(const Canvas& c, int clip);
    void EmitImage(const UiImage& img, const UiRect& r, float alpha);
    void EmitLabel(const UiLabel& label, const UiRect& r, float alpha, float ppu, int clip, const Canvas& c);
    // A quad from four local corners (bottom-left, bottom-right, top-right, top-left) through m.
    void Quad(const Affine2& m, const Vector2 (&p)[4], const Vector2 (&uv)[4], uint32_t color, UiTexture t);
    void Rect(const Affine2& m, float x0, float y0, float x1, float y1, float u0, float vTop, float u1,
              float vBottom, uint32_t color, UiTexture t);

    UiDrawList list_;
    UiScissor scissor_;
    bool haveBatch_ = false;
};

}  // namespace lf
