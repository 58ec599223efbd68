/*
 * Works out the sizeDelta that gives a box its preferred size under its anchors.
 */
#include "platform/ui/UiContentSizeFitter.h"

#include "platform/ui/UiLayoutGroup.h"
#include "platform/ui/UiRect.h"

namespace lf {

void UiContentSizeFitter::Fit(UiRect& self, Vector2 parentSize, float ppu) {
    float width = (self.anchorMax.x - self.anchorMin.x) * parentSize.x + self.sizeDelta.x;
    if (fitWidth) {
        width = UiLayoutGroup::Preferred(self, 0, ppu);
        // With anchors 0 to 1 in a parent 300 wide, a preferred width of 200 gives -100.
        self.sizeDelta.x = width - (self.anchorMax.x - self.anchorMin.x) * parentSize.x;
    }
    if (fitHeight) {
        // Height comes second because it is measured for the width just settled.
        float height = UiLayoutGroup::Preferred(self, 1, ppu, width);
        self.sizeDelta.y = height - (self.anchorMax.y - self.anchorMin.y) * parentSize.y;
    }
}

}  // namespace lf
