// The airship's tap target.
#include "ui/AirshipUi.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "ui/GameUi.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

Prefab AirshipUi::Template() {
    return {"AirshipUi", [](GameObject& go) { go.AddComponent<AirshipUi>()->Build(); }};
}

void AirshipUi::Build() {
    SetUpScreen();
    // A soft glow around the airship is what the finger meets.
    UiButton* target = UiButton::Create(rect(), "airship", "glow_soft", "");
    if (auto* glow = target->gameObject().GetComponent<UiImage>()) glow->color = Hex(0xFFE36A, 0.35f);
    target->rect()->Place({0.5f, 0.5f}, {0, 0}, {300, 230});
    target->pressedScale = 0.9f;
    // The handler looks up the controller at tap time, so a later Init changes who receives the
    // tap without binding again.
    Ref<AirshipUi> self = this;
    target->onClick.Add([self] {
        if (AirshipUi* ui = self.Get())
            if (AirshipController* c = ui->_controller.Get()) c->OnAirshipTapped();
    });
    // Target and pill both start hidden; LateUpdate shows them once an airship is ONBOARD.
    target->gameObject().SetActive(false);
    _target = target;
    UiImage* pill = UiImage::Create(rect(), "TouchMe", "pill_dark", Hex(0x121833, 0.8f));
    pill->type = UiImage::Type::Sliced;
    // The pill can dip over the target's top edge: its bottom comes down to 100 above the centre,
    // while the target reaches 115. Not being a raycast target, it leaves those presses to the
    // button.
    pill->raycastTarget = false;
    pill->rect()->Place({0.5f, 0.5f}, {0, 0}, {340, 96});
    UiLabel* touch = UiStyle::LocLabel(pill->rect(), "Text", Loc("Airship.TouchMe"), kButton, kGold);
    touch->rect()->Stretch(20, 6, 20, 6);
    touch->SetOverflow(TextOverflow::ShrinkToFit);
    pill->gameObject().SetActive(false);
    _touchMe = pill->rect();
}

// Null is allowed: the next LateUpdate then finds no controller and hides both pieces.
void AirshipUi::Init(AirshipController* controller) {
    _controller = controller;
    if (controller) controller->SetRewardParent(rect());
}

bool AirshipUi::IsTargetShown() const {
    const UiButton* t = _target.Get();
    return t && t->gameObject().activeSelf();
}

void AirshipUi::LateUpdate() {
    AirshipController* c = _controller.Get();
    const bool flying = c && c->State() == AirshipController::AirshipStateEnum::ONBOARD;
    UiButton* target = _target.Get();
    UiRect* touch = _touchMe.Get();
    // SetActive is called only on a change, not every frame.
    if (target && target->gameObject().activeSelf() != flying) target->gameObject().SetActive(flying);
    if (!flying) {
        if (touch && touch->gameObject().activeSelf()) touch->gameObject().SetActive(false);
        return;
    }
    // Past the return above c cannot be null, since flying requires it.
    const GameUi* ui = gameUi();
    // Without a GameUi both pieces sit at the canvas centre.
    const Vector2 at = ui ? ui->WorldToCanvas(c->AirshipPosition()) : Vector2(0);
    if (target) target->rect()->anchoredPosition = at;
    if (touch) {
        // Only until the first airship was ever caught, and only near the middle of the screen.
        const bool invite = c->ShowCallToAction() && at.x > -400 && at.x < 400;
        if (touch->gameObject().activeSelf() != invite) touch->gameObject().SetActive(invite);
        // Unscaled time keeps the bob going when game time is slowed or stopped. It swings 12
        // units either way, so the pill rides 148 to 172 above the airship, about 1.26 seconds per
        // cycle.
        const float bob = 12.0f * std::sin(static_cast<float>(Time::unscaledTime()) * 5.0f);
        touch->anchoredPosition = at + Vector2(0, 160 + bob);
    }
}

}  // namespace lf
