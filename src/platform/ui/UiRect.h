// The layout box of a UI element. Its place is given relative to its parent's box (the UiRect of the
// transform's parent):
//   - anchorMin / anchorMax: points of the parent's box, as fractions (0,0 bottom-left, 1,1 top-right);
//     equal anchors pin the element to one point, different ones stretch it with the parent;
//   - pivot: the point of the element itself (fractions of its own box) that is placed, and the centre
//     of its rotation and scale (the transform's local z rotation and x/y scale);
//   - anchoredPosition: the pivot's offset from the anchor reference point (the anchors' box at the
//     pivot's fractions);
//   - sizeDelta: the element's size minus the anchors' span (its size, when the anchors are equal).
// offsetMin / offsetMax are the same thing told as the distances of the element's corners from the
// anchors. Units are the canvas's (reference pixels: see CanvasScaler); y goes up.
//
// The computed box and its place on screen are refreshed by every layout of the canvas (the UI lays out
// when input arrives and again before drawing), so they reflect the values of that moment.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiGeometry.h"

namespace lf {

class Canvas;
class CanvasGroup;
class CanvasScaler;
class UiGraphic;
class UiLayoutGroup;
class UiLayoutElement;
class UiContentSizeFitter;
class UiPointerHandler;

class UiRect final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    // Children are drawn and hit only inside this box (scroll viewports, masks).
    bool clipChildren = false;

    // A new element under parent (a root, for a canvas, when parent is null).
    static UiRect* Create(std::string name, UiRect* parent = nullptr);
    // The box of an object, added when it has none.
    static UiRect* Of(GameObject& go);

    Vector2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vector2 offsetMax() const { return anchoredPosition + sizeDelta * (Vector2(1) - pivot); }
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Stretches over the parent, inset by the given margins.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Pins the element at a point of its parent (anchors and pivot both there) with a size.
    void Place(Vector2 anchorAndPivot, Vector2 position, Vector2 size);

    // --- results of the last layout ---
    // The box in its own space: the pivot at the origin, canvas units.
    const UiRectF& rect() const { return rect_; }
    Vector2 size() const { return rect_.size(); }
    // Own space to screen pixels (from the bottom-left corner).
    const Affine2& localToScreen() const { return toScreen_; }
    // The box's bounding rectangle on screen, pixels.
    UiRectF screenRect() const { return toScreen_.Bounds(rect_); }
    Vector2 ScreenToLocal(Vector2 screen) const { return toScreen_.Inverse().Apply(screen); }
    bool ContainsScreenPoint(Vector2 screen) const { return rect_.Contains(ScreenToLocal(screen)); }
    // The pivot's place in the parent's own space.
    Vector2 localPivotPosition() const { return localPivot_; }
    // Canvas groups above and on this element, multiplied / combined.
    float alphaInHierarchy() const { return alpha_; }
    bool interactableInHierarchy() const { return interactable_; }
    bool blocksRaycastsInHierarchy() const { return blocksRaycasts_; }
    // The root canvas that laid this element out last (null before its first layout or once it left).
    Canvas* canvas() const;
    // Laid out by the latest layout of its canvas (false for elements under inactive objects).
    bool IsLaidOut() const;
    // The parent's box, or null.
    UiRect* parentRect() const;

    // --- the UI components of this object ---
    UiGraphic* graphic() const;
    CanvasGroup* group() const;
    UiLayoutGroup* layoutGroup() const;
    UiLayoutElement* layoutElement() const;
    UiContentSizeFitter* fitter() const;
    UiPointerHandler* handler() const;
    Canvas* ownCanvas() const;
    CanvasScaler* scaler() const;

private:
    friend class Canvas;
    friend class UiBehaviour;
    friend class UiScrollList;  // moves its content between layouts
    UiBehaviour* Slot(UiBehaviour::Slot s) const { return slots_[static_cast<int>(s)].Get(); }

    Ref<UiBehaviour> slots_[static_cast<int>(UiBehaviour::Slot::Count)];
    UiRectF rect_{-50, -50, 100, 100};
    Affine2 toScreen_;
    Vector2 localPivot_{0};
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    uint64_t layoutStamp_ = 0;
    Ref<Canvas> canvas_;
};

}  // namespace lf
