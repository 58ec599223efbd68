// Rows and columns: children one after another along the main axis (left to right, or top to bottom)
// with spacing between them, aligned in the box by childAlignment. With control of a child size the group
// sets it: along the main axis to the child's preferred size (plus a share of the room left when
// childForceExpand is set or the child is flexible), across it to the box's inner size when expanding or
// the child's preferred size when not. Without control a child keeps its size; childForceExpand then gives
// each child an equal cell to sit in.
#pragma once

#include <vector>

#include "platform/ui/UiLayoutGroup.h"

namespace lf {

class UiLinearLayout : public UiLayoutGroup {
public:
    float spacing = 0;
    bool controlChildWidth = false, controlChildHeight = false;
    bool childForceExpandWidth = false, childForceExpandHeight = false;
    bool reverseArrangement = false;

    int axis() const { return axis_; }  // 0 row, 1 column

    void Arrange(UiRect& self, float pixelsPerUnit) override;
    Vector2 PreferredSize(UiRect& self, float pixelsPerUnit, float width = -1) override;

protected:
    explicit UiLinearLayout(int axis) : axis_(axis) {}

private:
    bool Controls(int a) const { return a == 0 ? controlChildWidth : controlChildHeight; }
    bool Expands(int a) const { return a == 0 ? childForceExpandWidth : childForceExpandHeight; }
    // A child's size on an axis as this group sees it (preferred when controlled, else current).
    float ChildSize(UiRect& child, int a, float ppu, float width);

    int axis_;
    std::vector<float> sizes_;
};

class UiRowLayout final : public UiLinearLayout {
public:
    UiRowLayout() : UiLinearLayout(0) {}
};

class UiColumnLayout final : public UiLinearLayout {
public:
    UiColumnLayout() : UiLinearLayout(1) {}
};

}  // namespace lf
