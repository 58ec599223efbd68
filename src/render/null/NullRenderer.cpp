/*
 * Builds the UI and scene draw lists and copies their counts into the stats without making a
 * graphics call.
 */
#include "render/null/NullRenderer.h"

#include "platform/Time.h"

namespace lf {

void NullRenderer::Render(const Camera* camera, int width, int height) {
    ++stats_.frames;
    // With counting off, neither list is built, so uiList() does not follow the frames.
    if (!countScene_) return;
    const UiDrawList& ui = uiBuilder_.Build(width, height);
    stats_.uiQuads = ui.stats.quads;
    stats_.uiBatches = ui.stats.batches;
    DrawListOptions opt;
    opt.time = Time::time();
    opt.defaultGround = false;
    const DrawList& list = builder_.Build(camera, opt);
    stats_.drawCalls = 0;
    stats_.instances = static_cast<int>(list.InstanceCount());
    stats_.units = list.stats.units;
    stats_.crowdUnits = list.stats.crowdUnits;
    stats_.labels = list.stats.labels;
    // Trails count as lines: 3 lines and 2 trails give 5.
    stats_.lines = list.stats.lines + list.stats.trails;
}

}  // namespace lf
