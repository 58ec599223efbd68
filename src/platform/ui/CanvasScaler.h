// How many screen pixels a canvas unit is. ScaleWithScreenSize (the default) designs a screen once at a
// reference resolution (1080 x 1920 portrait) and scales it to the real screen, matching its width (0),
// its height (1) or a blend between them in log space (0.5: the geometric mean), so one layout serves a
// 540 x 960 phone and a 1280 x 720 window. ConstantPixelSize keeps one scale factor whatever the screen.
#pragma once

#include "platform/Math.h"
#include "platform/ui/UiBehaviour.h"

namespace lf {

class CanvasScaler : public UiBehaviour {
public:
    enum class Mode { ConstantPixelSize, ScaleWithScreenSize };
    Mode mode = Mode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0 width .. 1 height
    float scaleFactor = 1;         // ConstantPixelSize

    // Screen pixels per canvas unit on a screen of this size.
    float ScaleFor(Vector2 screenSize) const;

protected:
    Slot slot() const override { return Slot::Scaler; }
};

}  // namespace lf
