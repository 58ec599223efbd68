/*
 * Gives the concrete groups their common tools: sizing a child, listing the children that take
 * part and pinning one in place. Preferred can recurse through nested groups, each of which
 * measures its own children in turn.
 */
#include "platform/ui/UiLayoutGroup.h"

#include "platform/GameObject.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiLayoutElement.h"
#include "platform/ui/UiRect.h"

namespace lf {

// With equal anchors sizeDelta is already the size, so a value written since the last layout is
// seen at once; a stretched box has to rely on the last computed one.
float UiLayoutGroup::CurrentSize(const UiRect& r, int axis) {
    if (r.anchorMin[axis] == r.anchorMax[axis]) return r.sizeDelta[axis];
    return r.rect().size()[axis];
}

float UiLayoutGroup::Preferred(UiRect& r, int axis, float ppu, float width) {
    if (UiLayoutElement* le = r.layoutElement(); le && le->isActiveAndEnabled() && le->preferred(axis) >= 0)
        return le->preferred(axis);
    // Here 0 means no known width, while a group's PreferredSize expects a negative number for
    // that.
    if (UiLayoutGroup* g = r.layoutGroup(); g && g->isActiveAndEnabled())
        return g->PreferredSize(r, ppu, width > 0 ? width : -1)[axis];
    if (UiGraphic* gr = r.graphic(); gr && gr->kind() == UiGraphic::Kind::Label && gr->isActiveAndEnabled()) {
        auto* label = static_cast<UiLabel*>(gr);
        // Only the height of a wrapping label needs a width; 0 measures the text unwrapped.
        float wrapAt = axis == 1 && label->style().wrap ? (width > 0 ? width : CurrentSize(r, 0)) : 0;
        return label->PreferredSize(ppu, wrapAt)[axis];
    }
    return CurrentSize(r, axis);
}

float UiLayoutGroup::Flexible(UiRect& r, int axis) {
    if (UiLayoutElement* le = r.layoutElement(); le && le->isActiveAndEnabled()) return le->flexible(axis);
    return -1;
}

// The list belongs to this group and is refilled by its next call, so don't hold the reference
// across one. Nested groups fill their own lists.
const std::vector<UiRect*>& UiLayoutGroup::Children(UiRect& self) {
    children_.clear();
    for (Transform* t : self.transform().children()) {
        GameObject& go = t->gameObject();
        if (!go.activeInHierarchy() || go.IsDestroying()) continue;
        UiRect* r = go.GetComponent<UiRect>();
        if (!r || !r->enabled()) continue;
        if (UiLayoutElement* le = r->layoutElement(); le && le->isActiveAndEnabled() && le->ignoreLayout)
            continue;
        children_.push_back(r);
    }
    return children_;
}

void UiLayoutGroup::Put(UiRect& child, float left, float top, Vector2 size) {
    child.anchorMin = child.anchorMax = {0, 1};
    child.sizeDelta = size;
    // Converts a top-left corner to a pivot position, with y going up: a 100 by 40 child with a
    // centred pivot at left 10, top 20 gets (60, -40).
    child.anchoredPosition = {left + child.pivot.x * size.x, -(top + (1 - child.pivot.y) * size.y)};
}

}  // namespace lf
