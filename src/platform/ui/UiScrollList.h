// A clipped viewport whose content (a child box, usually a column or grid with a fitter) scrolls by drag
// and mouse wheel, vertically and/or horizontally. Released, the content glides on (inertia, slowing by
// decelerationRate per second) and springs back when pulled past an edge (elastic: past the edges it moves
// less the farther it goes, and returns in about `elasticity` seconds). A press on an item that travels
// past the drag threshold becomes a scroll and does not click the item. Runs on real time, so lists work
// while the game is paused.
#pragma once

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/ui/UiGeometry.h"
#include "platform/ui/UiPointerHandler.h"

namespace lf {

class UiRect;

class UiScrollList : public UiPointerHandler {
public:
    Ref<UiRect> content;
    bool horizontal = false;
    bool vertical = true;
    bool elastic = true;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 60;  // canvas units per wheel notch

    // The viewport (this object) clipping a content box anchored to its top edge, full width.
    static UiScrollList* Create(UiRect* parent, std::string name);

    Vector2 velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }
    // 0..1 along each axis: 0 the left / top end, 1 the right / bottom end.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    void StopMovement() { velocity_ = Vector2(0); }
    // Raised when the content moved (its anchored position).
    Event<Vector2> onValueChanged;

    bool WantsDrag() const override { return true; }
    bool RaycastsOwnRect() const override { return true; }
    void OnPointerDown(const UiPointer& p) override;
    void OnBeginDrag(const UiPointer& p) override;
    void OnDrag(const UiPointer& p) override;
    void OnEndDrag(const UiPointer& p) override;
    bool OnScroll(const UiPointer& p, Vector2 notches) override;
    void LateUpdate() override;

protected:
    void OnUiAwake() override;

private:
    // The content's box in the viewport's own space, and how far it must move to lie within the edges.
    bool Bounds(UiRectF& view, UiRectF& box) const;
    Vector2 OffsetToFit(Vector2 delta) const;
    Vector2 PointerToLocal(Vector2 screen) const;
    void SetContentPosition(Vector2 p);

    bool dragging_ = false;
    Vector2 pointerStart_{0};
    Vector2 contentStart_{0};
    Vector2 velocity_{0};
    Vector2 previous_{0};
    bool havePrevious_ = false;
};

}  // namespace lf
