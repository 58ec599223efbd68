#include "platform/ui/UiScrollList.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

// How far content goes for a pull of `over` past an edge: less and less, never more than the view.
float RubberBand(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    float s = (1.0f - 1.0f / (std::abs(over) * 0.55f / viewSize + 1.0f)) * viewSize;
    return over < 0 ? -s : s;
}

// Critically damped spring towards 0 (the classic smooth-damp): moves value and velocity by dt.
float SmoothDamp(float current, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = (change + temp) * e;
    if ((change > 0) == (out < 0)) {
        out = 0;
        velocity = 0;
    }
    return out;
}

}  // namespace

UiScrollList* UiScrollList::Create(UiRect* parent, std::string name) {
    UiRect* view = UiRect::Create(std::move(name), parent);
    auto* list = view->gameObject().AddComponent<UiScrollList>();
    UiRect* c = UiRect::Create("Content", view);
    c->anchorMin = {0, 1};
    c->anchorMax = {1, 1};
    c->pivot = {0.5f, 1};
    c->sizeDelta = {0, 0};
    list->content = c;
    return list;
}

void UiScrollList::OnUiAwake() {
    if (UiRect* r = rect()) r->clipChildren = true;
}

bool UiScrollList::Bounds(UiRectF& view, UiRectF& box) const {
    UiRect* r = rect();
    UiRect* c = content.Get();
    if (!r || !c) return false;
    view = r->rect();
    // Content lives in the viewport's space (unrotated, unscaled, as list content is).
    box = c->rect();
    box.x += c->localPivotPosition().x;
    box.y += c->localPivotPosition().y;
    return true;
}

Vector2 UiScrollList::OffsetToFit(Vector2 delta) const {
    UiRectF view, box;
    if (!Bounds(view, box)) return Vector2(0);
    box.x += delta.x, box.y += delta.y;
    Vector2 off{0};
    if (horizontal) {
        if (box.width <= view.width)
            off.x = view.x - box.x;  // short content rests at the left edge
        else if (box.x > view.x)
            off.x = view.x - box.x;
        else if (box.xMax() < view.xMax())
            off.x = view.xMax() - box.xMax();
    }
    if (vertical) {
        if (box.height <= view.height)
            off.y = view.yMax() - box.yMax();  // and at the top
        else if (box.yMax() < view.yMax())
            off.y = view.yMax() - box.yMax();
        else if (box.y > view.y)
            off.y = view.y - box.y;
    }
    return off;
}

Vector2 UiScrollList::PointerToLocal(Vector2 screen) const {
    UiRect* r = rect();
    return r ? r->ScreenToLocal(screen) : screen;
}

void UiScrollList::SetContentPosition(Vector2 p) {
    UiRect* c = content.Get();
    if (!c) return;
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    if (p == c->anchoredPosition) return;
    Vector2 moved = p - c->anchoredPosition;
    c->anchoredPosition = p;
    // Keep the computed box in step until the next layout, so bounds read right within this frame.
    c->localPivot_ += moved;
    onValueChanged.Invoke(p);
}

void UiScrollList::OnPointerDown(const UiPointer&) {
    // A finger on a gliding list stops it, as on a phone.
    velocity_ = Vector2(0);
}

void UiScrollList::OnBeginDrag(const UiPointer& p) {
    UiRect* c = content.Get();
    if (!c) return;
    dragging_ = true;
    velocity_ = Vector2(0);
    pointerStart_ = PointerToLocal(p.pressPosition);
    contentStart_ = c->anchoredPosition;
    havePrevious_ = false;
}

void UiScrollList::OnDrag(const UiPointer& p) {
    UiRect* c = content.Get();
    if (!dragging_ || !c) return;
    Vector2 position = contentStart_ + (PointerToLocal(p.position) - pointerStart_);
    Vector2 off = OffsetToFit(position - c->anchoredPosition);
    if (off != Vector2(0)) {
        UiRectF view, box;
        Bounds(view, box);
        // Past an edge: the content lags the finger more and more.
        Vector2 fitted = position + off;
        if (off.x != 0) position.x = fitted.x - (elastic ? RubberBand(off.x, view.width) : 0);
        if (off.y != 0) position.y = fitted.y - (elastic ? RubberBand(off.y, view.height) : 0);
    }
    SetContentPosition(position);
}

void UiScrollList::OnEndDrag(const UiPointer&) {
    dragging_ = false;
}

bool UiScrollList::OnScroll(const UiPointer&, Vector2 notches) {
    UiRect* c = content.Get();
    if (!c) return false;
    Vector2 d = notches;
    // A vertical wheel scrolls a list that only goes sideways.
    if (!vertical && horizontal && d.x == 0) d.x = -d.y;
    // Wheel up shows what is above (the content moves down); wheel right shows what is to the right.
    Vector2 position = c->anchoredPosition - d * scrollSensitivity;
    position += OffsetToFit(position - c->anchoredPosition);
    velocity_ = Vector2(0);
    SetContentPosition(position);
    return true;
}

Vector2 UiScrollList::normalizedPosition() const {
    UiRectF view, box;
    if (!Bounds(view, box)) return Vector2(0);
    Vector2 out{0};
    if (box.width > view.width) out.x = std::clamp((view.x - box.x) / (box.width - view.width), 0.0f, 1.0f);
    if (box.height > view.height)
        out.y = std::clamp((box.yMax() - view.yMax()) / (box.height - view.height), 0.0f, 1.0f);
    return out;
}

void UiScrollList::SetNormalizedPosition(Vector2 n) {
    UiRectF view, box;
    UiRect* c = content.Get();
    if (!Bounds(view, box) || !c) return;
    Vector2 position = c->anchoredPosition;
    if (horizontal && box.width > view.width) position.x += (view.x - (box.width - view.width) * n.x) - box.x;
    if (vertical && box.height > view.height)
        position.y += (view.yMax() + (box.height - view.height) * n.y) - box.yMax();
    velocity_ = Vector2(0);
    SetContentPosition(position);
}

void UiScrollList::LateUpdate() {
    UiRect* c = content.Get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    Vector2 position = c->anchoredPosition;
    if (!dragging_) {
        Vector2 off = OffsetToFit(Vector2(0));
        for (int a = 0; a < 2; ++a) {
            if (!(a == 0 ? horizontal : vertical)) continue;
            if (elastic && off[a] != 0) {
                // Spring back: the remaining overshoot decays; velocity follows the spring.
                float rest = position[a] + off[a];
                float v = velocity_[a];
                float remaining = SmoothDamp(-off[a], v, elasticity, dt);
                position[a] = rest + remaining;
                velocity_[a] = v;
            } else if (inertia) {
                velocity_[a] *= std::pow(decelerationRate, dt);
                if (std::abs(velocity_[a]) < 1) velocity_[a] = 0;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0;
            }
        }
        if (!elastic) position += OffsetToFit(position - c->anchoredPosition);
        SetContentPosition(position);
    } else if (inertia) {
        // The finger's speed, smoothed over a few frames, is what the content keeps on release.
        if (havePrevious_) {
            Vector2 now = (position - previous_) / dt;
            velocity_ = glm::mix(velocity_, now, std::min(1.0f, dt * 10));
        }
    }
    previous_ = c->anchoredPosition;
    havePrevious_ = true;
}

}  // namespace lf
