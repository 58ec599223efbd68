/*
 * Creates UI boxes, converts between corner offsets and the stored position and size, and looks up
 * the components registered in a box's slots. The setters only write the input fields; the
 * computed rectangle follows at the next layout. The component headers are needed in full because
 * the slot getters cast down from UiBehaviour.
 */
#include "platform/ui/UiRect.h"

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiContentSizeFitter.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiLayoutElement.h"
#include "platform/ui/UiLayoutGroup.h"
#include "platform/ui/UiPointerHandler.h"

namespace lf {

UiRect* UiRect::Create(std::string name, UiRect* parent) {
    GameObject* go = GameObject::Create(std::move(name), parent ? &parent->transform() : nullptr);
    return go->AddComponent<UiRect>();
}

UiRect* UiRect::Of(GameObject& go) {
    if (UiRect* r = go.GetComponent<UiRect>()) return r;
    return go.AddComponent<UiRect>();
}

// Moves the lower-left corner and leaves the upper-right where it is. With a centred pivot, size
// 100 and position 0, going from -50 to -30 on an axis gives size 80 and position 10, so the other
// corner stays at 50.
void UiRect::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - (anchoredPosition - sizeDelta * pivot);
    sizeDelta -= offset;
    anchoredPosition += offset * (Vector2(1) - pivot);
}

void UiRect::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - (anchoredPosition + sizeDelta * (Vector2(1) - pivot));
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void UiRect::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsetMin({left, bottom});
    // Negated because offsetMax is measured from the parent's upper-right corner, where an inset
    // points down and left.
    SetOffsetMax({-right, -top});
}

void UiRect::Place(Vector2 anchorAndPivot, Vector2 position, Vector2 size) {
    // One point serves as anchors and pivot, so {1, 1} with position {-10, -10} sets the element
    // 10 units in from the parent's upper-right corner.
    anchorMin = anchorMax = pivot = anchorAndPivot;
    anchoredPosition = position;
    sizeDelta = size;
}

Canvas* UiRect::canvas() const {
    return canvas_.Get();
}

// An element the latest layout passed over keeps an older stamp and so fails the comparison.
bool UiRect::IsLaidOut() const {
    const Canvas* c = canvas_.Get();
    return c && layoutStamp_ == c->layoutStamp();
}

// Looks at the direct parent only; a plain object in between gives null, even with a box further
// up.
UiRect* UiRect::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<UiRect>() : nullptr;
}

UiGraphic* UiRect::graphic() const {
    // The cast is unchecked here and in the getters below: a component must derive from the type
    // its slot() stands for. An empty slot gives null.
    return static_cast<UiGraphic*>(Slot(UiBehaviour::Slot::Graphic));
}
CanvasGroup* UiRect::group() const {
    return static_cast<CanvasGroup*>(Slot(UiBehaviour::Slot::Group));
}
UiLayoutGroup* UiRect::layoutGroup() const {
    return static_cast<UiLayoutGroup*>(Slot(UiBehaviour::Slot::LayoutGroup));
}
UiLayoutElement* UiRect::layoutElement() const {
    return static_cast<UiLayoutElement*>(Slot(UiBehaviour::Slot::LayoutElement));
}
UiContentSizeFitter* UiRect::fitter() const {
    return static_cast<UiContentSizeFitter*>(Slot(UiBehaviour::Slot::Fitter));
}
UiPointerHandler* UiRect::handler() const {
    return static_cast<UiPointerHandler*>(Slot(UiBehaviour::Slot::Handler));
}
Canvas* UiRect::ownCanvas() const {
    return static_cast<Canvas*>(Slot(UiBehaviour::Slot::Canvas));
}
CanvasScaler* UiRect::scaler() const {
    return static_cast<CanvasScaler*>(Slot(UiBehaviour::Slot::Scaler));
}

}  // namespace lf
