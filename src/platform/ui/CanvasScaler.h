// How many screen pixels a canvas unit is. ScaleWithScreenSize (the default) designs a screen once at a
// reference resolution (1080 x 1920 portrait) and scales it to the real screen, so one layout serves a
// 540 x 960 phone and a 1280 x 720 window:
//   - Expand (the default): the largest scale at which the whole reference screen still fits, so a
//     portrait screen shows whole in a landscape window and on phones taller than 16:9;
//   - Shrink: the smallest scale at which the reference screen covers the screen;
//   - WidthOrHeight: matching the width (0), the height (1) or a blend between them in log space
//     (0.5: the geometric mean).
// ConstantPixelSize keeps one scale factor whatever the screen.
#pragma once

#include "platform/Math.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class CanvasScaler : public UiBehaviour {
public:
    enum class Mode { ConstantPixelSize, ScaleWithScreenSize };
    enum class Match { Expand, Shrink, WidthOrHeight };
    Mode mode = Mode::ScaleWithScreenSize;
    Match screenMatch = Match::Expand;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // WidthOrHeight: 0 width .. 1 height
    float scaleFactor = 1;         // ConstantPixelSize

    // Screen pixels per canvas unit on a screen of this size.
    float ScaleFor(Vector2 screenSize) const;

protected:
    Slot slot() const override { return Slot::Scaler; }
};

}  // namespace lf
