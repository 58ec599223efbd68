/*
 * Turns pointer callbacks into a button's looks and events. The callbacks keep hover, hold and
 * over flags; state() folds those together with interactability, and LateUpdate redraws the target
 * graphic when the result or the transition kind has changed. The sink animation runs apart from
 * that, started straight from the callbacks. Awake buttons are listed in one shared registry,
 * which the lookups by id read.
 */
#include "platform/ui/UiButton.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"

namespace lf {
namespace {

// Built on first use, so a button can register however early it wakes. The pointers are not owned:
// OnUiDestroy has to take each one out before its button goes.
std::vector<UiButton*>& Registry() {
    static std::vector<UiButton*> all;
    return all;
}

}  // namespace

UiButton* UiButton::Create(UiRect* parent, std::string id, std::string sprite, std::string_view caption,
                           float fontSize) {
    // The object name is built from id here, before id is moved into the component below.
    UiImage* img = UiImage::Create(parent, "Button_" + id, std::move(sprite));
    if (const UiSprite* s = img->ResolvedSprite(); s && s->HasBorder()) img->type = UiImage::Type::Sliced;
    auto* b = img->gameObject().AddComponent<UiButton>();
    b->id = std::move(id);
    if (!caption.empty()) {
        UiLabel* label = UiLabel::Create(img->rect(), "Caption", caption, fontSize);
        label->rect()->Stretch(8, 4, 8, 4);
        label->SetWrap(false);
        label->SetOverflow(TextOverflow::ShrinkToFit);
    }
    return b;
}

void UiButton::OnUiAwake() {
    Registry().push_back(this);
}

void UiButton::OnUiDestroy() {
    std::erase(Registry(), this);
}

const std::vector<UiButton*>& UiButton::All() {
    return Registry();
}

// Scans in wake order and skips inactive buttons, so among duplicate ids the earliest woken active
// one wins.
UiButton* UiButton::Find(std::string_view wanted) {
    for (UiButton* b : Registry())
        if (b->id == wanted && b->isActiveAndEnabled()) return b;
    return nullptr;
}

UiLabel* UiButton::caption() const {
    return gameObject().GetComponentInChildren<UiLabel>();
}

// Can return null when neither an explicit target nor a graphic on the button's own box exists;
// callers check for it.
UiGraphic* UiButton::Target() const {
    if (UiGraphic* g = targetGraphic.Get()) return g;
    UiRect* r = rect();
    return r ? r->graphic() : nullptr;
}

bool UiButton::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    UiRect* r = rect();
    return r && r->interactableInHierarchy();
}

// The order of the tests matters: Disabled wins even during a hold, and a held finger that has
// slid off shows Highlighted, not Pressed.
UiButton::State UiButton::state() const {
    if (!IsInteractable()) return State::Disabled;
    if (held_ && over_) return State::Pressed;
    if (hovered_ || held_) return State::Highlighted;
    return State::Normal;
}

// The first failing check decides the result, so a button that is both disabled and covered
// reports NotInteractable, not Blocked. The events are raised directly, without the pointer
// callbacks, so no flag is set and nothing sinks.
UiButton::PressResult UiButton::Press() {
    if (!isActiveAndEnabled()) return PressResult::Inactive;
    UiEventSystem& events = UiEventSystem::Get();
    events.EnsureLayout(true);
    UiRect* r = rect();
    if (!r || !r->IsLaidOut()) return PressResult::Inactive;
    if (!IsInteractable()) return PressResult::NotInteractable;
    if (!events.Reaches(this)) return PressResult::Blocked;
    onDown.Invoke();
    onUp.Invoke();
    onClick.Invoke();
    return PressResult::Clicked;
}

void UiButton::OnPointerEnter(const UiPointer&) {
    hovered_ = true;
}

void UiButton::OnPointerExit(const UiPointer&) {
    hovered_ = false;
}

void UiButton::OnPointerDown(const UiPointer&) {
    if (!IsInteractable()) return;
    held_ = over_ = true;
    Sink(true);
    onDown.Invoke();
}

// Sliding off lets the button rise and sliding back sinks it again, while the hold itself lasts
// until the release.
void UiButton::OnPointerMove(const UiPointer& p) {
    if (!held_) return;
    if (p.over != over_) Sink(p.over);
    over_ = p.over;
}

// Also arrives when the press turns into a drag. The flags are cleared before onUp, so a listener
// reading state() sees the button released.
void UiButton::OnPointerUp(const UiPointer&) {
    if (!held_) return;
    held_ = over_ = false;
    Sink(false);
    onUp.Invoke();
}

void UiButton::OnPointerClick(const UiPointer&) {
    // Checked again at the release: the button may have been switched off while it was held.
    if (IsInteractable()) onClick.Invoke();
}

void UiButton::OnDisable() {
    // No tween on a switched-off object: back to rest at once.
    if (sunk_) {
        // Killed before the scale is restored, so the tween cannot write over it afterwards.
        punch_.Kill();
        transform().SetLocalScale(restScale_);
        sunk_ = false;
    }
    // With held_ cleared, a release that arrives later is ignored and raises no onUp.
    held_ = over_ = hovered_ = false;
}

// With a rest scale of 1 and the default values, the button goes to 0.94 in 0.08 s and back in
// 0.12 s. Without the check for a running tween, a quick second press could take a half-risen
// scale as rest and shrink the button for good.
void UiButton::Sink(bool down) {
    if (pressedScale == 1.0f || punchSeconds <= 0 || down == sunk_) return;
    // A press during the way back up keeps the rest scale taken before.
    if (down && !punch_.IsActive()) restScale_ = transform().localScale();
    sunk_ = down;
    punch_.Kill();
    Vector3 to = down ? restScale_ * pressedScale : restScale_;
    // Unscaled: buttons answer while the game is paused.
    punch_ = DOScale(transform(), to, down ? punchSeconds : punchSeconds * 1.5f)
                 .SetEase(down ? Ease::OutQuad : Ease::OutBack)
                 .SetUpdate(true);
}

// applied_ forces the first pass, when the shown values are still only defaults. Later passes
// react to a change of state or transition.
void UiButton::LateUpdate() {
    State s = state();
    if (applied_ && s == shown_ && transition == shownTransition_) return;
    if (applied_ && transition != shownTransition_) {
        // Undo what the previous kind of transition left behind.
        if (UiGraphic* g = Target()) g->SetStateTint(Color::White());
        if (normalSpriteKnown_ && Target() && Target()->kind() == UiGraphic::Kind::Image)
            static_cast<UiImage*>(Target())->SetSprite(normalSprite_);
    }
    shownTransition_ = transition;
    Apply(s);
}

void UiButton::Apply(State s) {
    // Recorded before the target is checked, so a button without a graphic is not applied again
    // each frame.
    applied_ = true;
    shown_ = s;
    UiGraphic* g = Target();
    if (!g) return;
    switch (transition) {
        case Transition::None:
            break;
        case Transition::ColorTint: {
            const Color& c = s == State::Normal        ? normalColor
                             : s == State::Highlighted ? highlightedColor
                             : s == State::Pressed     ? pressedColor
                                                       : disabledColor;
            g->SetStateTint(c);
            break;
        }
        case Transition::SpriteSwap: {
            if (g->kind() != UiGraphic::Kind::Image) break;
            auto* img = static_cast<UiImage*>(g);
            // Taken once, before the first swap, since afterwards the image may hold a state's
            // sprite instead of its own.
            if (!normalSpriteKnown_) normalSprite_ = img->sprite(), normalSpriteKnown_ = true;
            const std::string& want = s == State::Highlighted ? highlightedSprite
                                      : s == State::Pressed   ? pressedSprite
                                      : s == State::Disabled  ? disabledSprite
                                                              : normalSprite_;
            img->SetSprite(want.empty() ? normalSprite_ : want);
            break;
        }
    }
}

}  // namespace lf
