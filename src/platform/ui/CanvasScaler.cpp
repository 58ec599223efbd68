#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace lf {

float CanvasScaler::ScaleFor(Vector2 screen) const {
    if (mode == Mode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1.0f;
    const float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    if (screenMatch == Match::Expand) return std::min(sx, sy);
    if (screenMatch == Match::Shrink) return std::max(sx, sy);
    // Blending in log space keeps the result symmetric: matching half-way on a screen twice as wide and
    // half as tall as the reference gives 1, not 1.25.
    float logW = std::log2(sx);
    float logH = std::log2(sy);
    float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(logW + (logH - logW) * t);
}

}  // namespace lf
