// The interface the app draws through: the OpenGL backend for the window and screenshots, the null
// backend for tests and headless runs. A renderer reads the world's presentation components (see
// DrawList.h for how each is drawn) from the main camera's point of view.
#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"

namespace lf {

class Camera;

struct RenderStats {
    uint64_t frames = 0;
    int drawCalls = 0;   // last frame
    int instances = 0;   // mesh instances, last frame
    int triangles = 0;   // last frame
    int units = 0;       // visible unit bodies, last frame
    int crowdUnits = 0;  // of which drawn as the crowd of tiny units, last frame
    int labels = 0;      // text labels, last frame
    int lines = 0;       // lines and trails, last frame
    int uiQuads = 0;     // UI quads, last frame
    int uiBatches = 0;   // UI draw calls, last frame
    double buildMs = 0;  // time to walk the scene, last frame
    double drawMs = 0;   // time to submit (and, when finishing, wait for) the frame
};

class SceneRenderer {
public:
    virtual ~SceneRenderer() = default;

    // Draws the world into the current target of width x height pixels. camera null: Camera::main().
    virtual void Render(const Camera* camera, int width, int height) = 0;
    const RenderStats& stats() const { return stats_; }

    // Lines of text drawn in the top-left corner over the scene (the debug overlay); empty: none.
    void SetOverlay(std::vector<std::string> lines) { overlay_ = std::move(lines); }
    // A large centred message over the scene (e.g. "Victory!"); empty: none.
    void SetBanner(std::string text, Color color = Color::White()) {
        banner_ = std::move(text), bannerColor_ = color;
    }

protected:
    RenderStats stats_;
    std::vector<std::string> overlay_;
    std::string banner_;
    Color bannerColor_ = Color::White();
};

}  // namespace lf
