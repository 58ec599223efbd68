// The OpenGL backend: draws the scene's draw list (DrawList.h) with OpenGL 3.3 core, using only what
// OpenGL ES 3.0 also has (instanced arrays, vertex array objects, multisampled renderbuffers and
// blits), so the same code runs on phones and in browsers.
//
// A frame: opaque mesh batches (one instanced draw per mesh, lit by a directional sun and a sky/ground
// ambient), soft blob shadows, transparent batches, line and trail ribbons, then labels and the
// overlay in screen space. Needs a current GL context (SDL window or EglContext).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/common/DrawList.h"
#include "render/common/SceneRenderer.h"

namespace lf {

class GlRenderer : public SceneRenderer {
public:
    GlRenderer();
    ~GlRenderer() override;

    // Compiles shaders and uploads meshes; false (with a logged reason) when the context lacks what
    // we need. Call with the context current.
    bool Init();
    void Render(const Camera* camera, int width, int height) override;
    // Waits for the GPU after each frame so drawMs includes the GPU's work (benchmarks).
    void SetFinishEachFrame(bool finish) { finish_ = finish; }
    DrawListOptions& options() { return options_; }
    const DrawList& lastList() const { return builder_.list(); }
    std::string glInfo() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DrawListBuilder builder_;
    DrawListOptions options_;
    bool finish_ = false;
};

// Reads the window's back buffer (framebuffer 0) as RGBA rows from the top, before it is swapped.
std::vector<uint8_t> ReadWindowPixels(int width, int height);

// A colour + depth framebuffer object, multisampled when samples > 1 (resolved on Read).
class GlFramebuffer {
public:
    GlFramebuffer() = default;
    ~GlFramebuffer();
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    bool Create(int width, int height, int samples = 4);
    void Bind();
    // Reads the picture as RGBA rows from the top (resolving multisampling first).
    std::vector<uint8_t> ReadPixels();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void Release();
    unsigned fbo_ = 0, color_ = 0, depth_ = 0, resolveFbo_ = 0, resolveColor_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace lf
