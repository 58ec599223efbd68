// Sizes its own box to its preferred size on the axes asked (the content of a scroll list grows with its
// items). Runs in the layout before the box is placed, so the same layout already uses the new size.
#pragma once

#include "platform/Math.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class UiRect;

class UiContentSizeFitter : public UiBehaviour {
public:
    bool fitWidth = false;
    bool fitHeight = true;

    // Sets the box's sizeDelta so that its size is the preferred one inside a parent of this size.
    void Fit(UiRect& self, Vector2 parentSize, float pixelsPerUnit);

protected:
    Slot slot() const override { return Slot::Fitter; }
};

}  // namespace lf
