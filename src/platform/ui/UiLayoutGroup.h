// Base of the layout groups (rows, columns, grids): a group places and, when asked, sizes the children
// of its box on every layout, in child order, leaving out inactive children and those whose
// UiLayoutElement says ignoreLayout. Placed children are pinned to the group's top-left corner (their
// anchors are set there; their pivots are kept).
//
// An element's preferred size, as groups and fitters read it: its UiLayoutElement's when set, else what
// its own layout group needs, else its label's text (wrapped at the width it gets, when the label wraps),
// else its current size.
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiGeometry.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class UiRect;

class UiLayoutGroup : public UiBehaviour {
public:
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    Padding padding;
    UiAlign childAlignment = UiAlign::UpperLeft;

    // Places the children inside the box (its size from this layout) at a canvas scale.
    virtual void Arrange(UiRect& self, float pixelsPerUnit) = 0;
    // The size the group needs for its children, padding included, when its own width is `width` (< 0:
    // its current width); wrapped labels in a column need the width to know their height.
    virtual Vector2 PreferredSize(UiRect& self, float pixelsPerUnit, float width = -1) = 0;

    static float Preferred(UiRect& r, int axis, float pixelsPerUnit, float width = 0);
    static float Flexible(UiRect& r, int axis);
    // The element's size on an axis now: sizeDelta when its anchors pin it, else its last laid-out size.
    static float CurrentSize(const UiRect& r, int axis);

protected:
    Slot slot() const override { return Slot::LayoutGroup; }
    // The children taking part, into a list kept between layouts.
    const std::vector<UiRect*>& Children(UiRect& self);
    // Pins child to the group's top-left corner at (left, top) from it, with a size.
    static void Put(UiRect& child, float left, float top, Vector2 size);

private:
    std::vector<UiRect*> children_;
};

}  // namespace lf
