// Draws the UI's draw data (render/common/UiDrawList.h) over the frame: one shader that reads the UI
// atlas (premultiplied on upload), the glyph atlas (coverage) or neither per quad, premultiplied-alpha
// blending, one indexed draw per batch with the batch's scissor. GLSL 3.30 core or GLSL ES 3.00.
// The UI atlas image is loaded from the atlas description's PNG when the game's atlas changes; the glyph
// atlas is uploaded row by row as glyphs are added. Needs a current GL context.
#pragma once

#include <memory>

namespace lf {

struct UiDrawList;
class ITextShaper;

class GlUiPass {
public:
    GlUiPass();
    ~GlUiPass();
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    // false (logged) when the shader does not build.
    bool Init(bool desktopGl);
    // Adds the draw calls it made to drawCalls.
    void Draw(const UiDrawList& list, ITextShaper& shaper, int width, int height, int& drawCalls);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lf
