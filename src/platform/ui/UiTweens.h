// Tween shorthands for the UI, on top of the platform's tween facility (Tween.h): fades of canvas groups
// and graphics, colours, moves of a box's anchored position, its size, and fill amounts. Each is bound to
// its component, so it dies quietly with it. Scale tweens are the transform's (DOScale, DOPunchScale).
// UI tweens usually want SetUpdate(true) to run while the game is paused.
#pragma once

#include "platform/Math.h"
#include "platform/Tween.h"

namespace lf {

class CanvasGroup;
class UiGraphic;
class UiImage;
class UiRect;

Tween DOFade(CanvasGroup* group, float toAlpha, float duration);
Tween DOFade(UiGraphic* graphic, float toAlpha, float duration);
Tween DOColor(UiGraphic* graphic, const Color& to, float duration);
Tween DOAnchorPos(UiRect* rect, Vector2 to, float duration);
Tween DOAnchorPosX(UiRect* rect, float to, float duration);
Tween DOAnchorPosY(UiRect* rect, float to, float duration);
Tween DOSizeDelta(UiRect* rect, Vector2 to, float duration);
Tween DOFillAmount(UiImage* image, float to, float duration);

}  // namespace lf
