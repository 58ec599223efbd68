// A renderer that draws nothing and keeps counters: frames rendered and what a frame would have
// drawn (visible mesh renderers, units, labels, lines). For tests and headless runs.
#pragma once

#include "render/common/DrawList.h"
#include "render/common/SceneRenderer.h"
#include "render/common/UiDrawList.h"

namespace lf {

class NullRenderer : public SceneRenderer {
public:
    // countScene: walk the scene each frame to fill the counters (off: only frames are counted,
    // which costs nothing in long simulations).
    explicit NullRenderer(bool countScene = true) : countScene_(countScene) {}
    void Render(const Camera* camera, int width, int height) override;
    // The UI draw data of the last frame (built as the GL renderer builds it, so headless runs lay out
    // and measure the same way).
    const UiDrawList& uiList() const { return uiBuilder_.list(); }

private:
    bool countScene_;
    DrawListBuilder builder_;
    UiDrawListBuilder uiBuilder_;
};

}  // namespace lf
