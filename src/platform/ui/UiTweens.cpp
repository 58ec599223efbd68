/*
 * Animates single fields of UI objects by giving TweenFacility a getter and a setter that work on
 * the field in place. The public functions pick the field, and most pass its address to a shared
 * helper. A null target yields a default Tween. The lambdas hold raw pointers that are valid only
 * while the object lives, so each tween is linked to that object.
 */
#include "platform/ui/UiTweens.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiGraphic.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

Tween FloatOf(Object* link, float* value, float to, float duration) {
    if (!link) return {};
    return TweenFacility::To([value] { return *value; }, [value](float v) { *value = v; }, to, duration)
        .SetLink(link);
}

// Goes through Vector3 with z = 0, and the setter drops z again.
Tween Vec2Of(Object* link, Vector2* value, Vector2 to, float duration) {
    if (!link) return {};
    return TweenFacility::To([value] { return Vector3(*value, 0); },
                             [value](const Vector3& v) { *value = Vector2(v.x, v.y); }, Vector3(to, 0),
                             duration)
        .SetLink(link);
}

}  // namespace

Tween DOFade(CanvasGroup* g, float to, float duration) {
    return FloatOf(g, g ? &g->alpha : nullptr, to, duration);
}

// Only alpha is written, so the graphic's red, green and blue stay as they are.
Tween DOFade(UiGraphic* g, float to, float duration) {
    return FloatOf(g, g ? &g->color.a : nullptr, to, duration);
}

Tween DOColor(UiGraphic* g, const Color& to, float duration) {
    if (!g) return {};
    return TweenFacility::To([g] { return g->color; }, [g](const Color& c) { g->color = c; }, to, duration)
        .SetLink(g);
}

Tween DOAnchorPos(UiRect* r, Vector2 to, float duration) {
    return Vec2Of(r, r ? &r->anchoredPosition : nullptr, to, duration);
}

Tween DOAnchorPosX(UiRect* r, float to, float duration) {
    return FloatOf(r, r ? &r->anchoredPosition.x : nullptr, to, duration);
}

Tween DOAnchorPosY(UiRect* r, float to, float duration) {
    return FloatOf(r, r ? &r->anchoredPosition.y : nullptr, to, duration);
}

Tween DOSizeDelta(UiRect* r, Vector2 to, float duration) {
    return Vec2Of(r, r ? &r->sizeDelta : nullptr, to, duration);
}

Tween DOFillAmount(UiImage* img, float to, float duration) {
    return FloatOf(img, img ? &img->fillAmount : nullptr, to, duration);
}

}  // namespace lf
