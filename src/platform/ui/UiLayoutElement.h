// Sizes an element asks of the layout group it is in (values below 0: not set, the element's content or
// its own size decides), or leaves it out of the group's layout altogether.
#pragma once

#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class UiLayoutElement : public UiBehaviour {
public:
    float preferredWidth = -1, preferredHeight = -1;
    // Share of the space left over that the element takes when its group controls and expands sizes.
    float flexibleWidth = -1, flexibleHeight = -1;
    bool ignoreLayout = false;

    float preferred(int axis) const { return axis == 0 ? preferredWidth : preferredHeight; }
    float flexible(int axis) const { return axis == 0 ? flexibleWidth : flexibleHeight; }

protected:
    Slot slot() const override { return Slot::LayoutElement; }
};

}  // namespace lf
