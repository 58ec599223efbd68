// The hazard warning banner.
#include "ui/HazardBannerUi.h"

#include <cmath>

#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "services/Tuning.h"
#include "services/tuning/EnvironmentHazardConfig.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {

// Warns of the coming hazard with a banner that counts down and can offer protection. Update
// drives it: it polls the HazardManager given to Init and steps _visibilityState from HIDDEN
// through SHOWING, VISIBLE and HIDING back to HIDDEN. ShowBanner and HideBanner start a scale
// tween and set the in-between state, and the tween's completion sets the resting one. Clear drops
// straight to HIDDEN from any state, killing both tweens on the way.
struct HazardLook {
    LocKey text;
    const char* icon;
    Color color;
};

// Any type without a case of its own gets the meteor look, NONE included; Update rules NONE out
// before it shows the banner.
HazardLook LookOf(HazardType type) {
    switch (type) {
        case HazardType::ICE_TORNADO:
            return {Loc("Hazard.IceTornado"), "icon_ac_unit", Hex(0x6CC3FF)};
        case HazardType::THUNDER_STORM:
            return {Loc("Hazard.ThunderStorm"), "icon_flash_on", Hex(0xFFE36A)};
        default:
            return {Loc("Hazard.MeteorShower"), "icon_whatshot", Hex(0xFF8A7A)};
    }
}

const EnvironmentHazardConfig& Config() {
    return RemoteConfigLoader::Get<EnvironmentHazardConfig>();
}

}  // namespace

Prefab HazardBannerUi::Template() {
    return {"HazardBannerUi", [](GameObject& go) { go.AddComponent<HazardBannerUi>()->Build(); }};
}

void HazardBannerUi::Build() {
    SetUpScreen();
    UiRect* content = UiRect::Create("Content", rect());
    content->Place({0.5f, 1.0f}, {0, -230}, {960, 230});
    // The show and hide tweens scale this box, so the pill and the button inside it grow and
    // shrink together.
    Content = content;

    UiImage* pill = UiImage::Create(content, "Pill", "pill_dark", Hex(0x121833, 0.88f));
    pill->type = UiImage::Type::Sliced;
    pill->raycastTarget = false;
    pill->rect()->Place({0.5f, 1.0f}, {0, 0}, {960, 150});
    _pill = pill;
    UiImage* image = UiImage::Create(pill->rect(), "HazardImage", "icon_whatshot", kWhite);
    image->raycastTarget = false;
    image->rect()->Place({0.0f, 0.5f}, {40, 0}, {96, 96});
    HazardTypeImage = image;
    UiLabel* text = UiStyle::TextLabel(pill->rect(), "HazardText", "", kHeading, kWhite);
    text->rect()->Place({0.5f, 0.5f}, {-10, 0}, {600, 110});
    text->SetOverflow(TextOverflow::ShrinkToFit);
    HazardText = text;
    UiLabel* seconds = UiStyle::TextLabel(pill->rect(), "Countdown", "", kTitle, kWhite);
    seconds->rect()->Place({1.0f, 0.5f}, {-40, 0}, {120, 110});
    _countdown = seconds;

    UiButton* protect = UiStyle::TextButton(content, "hazard.protect", "button_gold", Loc("Hazard.Protect"));
    protect->rect()->Place({0.5f, 0.0f}, {0, -30}, {440, 130});
    if (UiLabel* caption = protect->caption()) {
        caption->rect()->Stretch(110, 10, 30, 10);
        caption->color = kInk;
    }
    UiImage* video = UiImage::Create(protect->rect(), "Video", "icon_videocam", kInk);
    video->raycastTarget = false;
    video->rect()->Place({0.0f, 0.5f}, {40, 6}, {72, 72});
    Ref<HazardBannerUi> self = this;
    protect->onClick.Add([self] {
        if (HazardBannerUi* b = self.Get()) b->OnProtectionClicked();
    });
    ProtectionButton = protect;
    // The widgets are built active, so this puts the banner into its hidden starting state.
    Clear();
}

// Clearing here keeps a banner from the previous manager from carrying over. A null manager is
// allowed: Update then keeps the banner hidden.
void HazardBannerUi::Init(HazardManager* manager) {
    _manager = manager;
    Clear();
}

void HazardBannerUi::Clear() {
    // The tweens are stopped along with the state change, because a completion callback still to
    // come would mark a hidden banner VISIBLE.
    _scale.Kill();
    _buttonScale.Kill();
    _visibilityState = VisibilityState::HIDDEN;
    if (UiRect* c = Content.Get()) c->gameObject().SetActive(false);
}

void HazardBannerUi::ShowBanner(HazardType type) {
    // Set at once, so the next Update does not start the same banner again while it is still
    // growing.
    _visibilityState = VisibilityState::SHOWING;
    const HazardLook look = LookOf(type);
    if (UiLabel* t = HazardText.Get()) {
        // Font and text are looked up at each showing, not at build time, so they follow the
        // language in use at that moment.
        t->SetFont(LocManager::UpdateLabelFont());
        t->SetText(LocManager::Get(look.text.key));
        t->color = look.color;
    }
    if (UiImage* i = HazardTypeImage.Get()) {
        i->SetSprite(look.icon);
        i->color = look.color;
    }
    UiRect* content = Content.Get();
    if (!content) return;
    // Shrunk to nothing before it is activated, so it does not flash at full size ahead of the
    // tween.
    content->transform().SetLocalScale(Vector3(0, 0, 1));
    content->gameObject().SetActive(true);
    // An earlier showing may have left the button on; it returns only when the banner is fully
    // open and protection can be offered.
    if (UiButton* b = ProtectionButton.Get()) b->gameObject().SetActive(false);
    _scale.Kill();
    Ref<HazardBannerUi> self = this;
    _scale = DOScale(content->transform(), Vector3(1), 0.3f)
                 .SetEase(Ease::OutQuad)
                 .SetUpdate(true)
                 .OnComplete([self] {
                     HazardBannerUi* b = self.Get();
                     if (!b) return;
                     b->_visibilityState = VisibilityState::VISIBLE;
                     // Asked when the banner has finished opening, not when it began, so the
                     // answer is current.
                     const HazardManager* m = b->_manager.Get();
                     if (m && m->CanOfferProtection()) b->ShowProtectionButton();
                 });
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayPopupOpen();
}

void HazardBannerUi::ShowProtectionButton() {
    UiButton* b = ProtectionButton.Get();
    if (!b) return;
    // The button is active at once but has no size until the delay of 2 s is over. With 0.3 s for
    // the banner and 0.3 s for its own growth, it reaches full size about 2.6 s after the warning
    // began.
    b->transform().SetLocalScale(Vector3(0, 0, 1));
    b->gameObject().SetActive(true);
    _buttonScale.Kill();
    _buttonScale =
        DOScale(b->transform(), Vector3(1), 0.3f).SetEase(Ease::OutQuad).SetDelay(2.0f).SetUpdate(true);
}

void HazardBannerUi::HideBanner() {
    // Update does nothing for HIDING in its switch, so the closing tween is not restarted every
    // frame.
    _visibilityState = VisibilityState::HIDING;
    UiRect* content = Content.Get();
    if (!content) return;
    _scale.Kill();
    // Stops a button still waiting out its delay from starting to grow while the banner closes.
    _buttonScale.Kill();
    Ref<HazardBannerUi> self = this;
    _scale = DOScale(content->transform(), Vector3(0, 0, 1), 0.3f)
                 .SetEase(Ease::InBack)
                 .SetUpdate(true)
                 .OnComplete([self] {
                     HazardBannerUi* b = self.Get();
                     if (!b) return;
                     // HIDDEN is set only once the tween is done, so a new warning cannot open in
                     // the middle of the closing move.
                     b->_visibilityState = VisibilityState::HIDDEN;
                     if (UiRect* c = b->Content.Get()) c->gameObject().SetActive(false);
                 });
}

void HazardBannerUi::OnProtectionClicked() {
    HazardManager* m = _manager.Get();
    if (!m) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
    m->OnProtectionClicked();
    // Read after the call, so the button goes now only if protection was granted on the spot. If
    // it comes later, Update takes the button away.
    if (m->IsProtected)
        if (UiButton* b = ProtectionButton.Get()) b->gameObject().SetActive(false);
}

void HazardBannerUi::Update() {
    HazardManager* m = _manager.Get();
    if (!Config().IsEnabled || !m) {
        // Switching the hazards off or losing the manager removes the banner without a closing
        // animation.
        if (_visibilityState != VisibilityState::HIDDEN) Clear();
        return;
    }
    // Once the level is decided no strike comes: the warning goes.
    if (const LevelManager* lm = LevelManager::Instance(); !lm || lm->GameFinished()) {
        // A banner still growing is left to finish; once it turns VISIBLE, a later frame closes
        // it.
        if (_visibilityState == VisibilityState::VISIBLE) HideBanner();
        return;
    }
    // Rounds up, so 4.2 s left reads "5" and 0.3 s reads "1"; at zero or below the number
    // disappears. The text is also kept current while the banner opens or closes.
    if (UiLabel* c = _countdown.Get(); c && _visibilityState != VisibilityState::HIDDEN)
        c->SetText(m->TimeBeforeHazard() > 0
                       ? std::to_string(static_cast<int>(std::ceil(m->TimeBeforeHazard())))
                       : std::string());
    if (m->IsProtected)
        if (UiButton* b = ProtectionButton.Get(); b && b->gameObject().activeSelf())
            b->gameObject().SetActive(false);
    switch (_visibilityState) {
        case VisibilityState::VISIBLE:
            // The banner leaves as soon as the manager stops waiting, whether or not the countdown
            // was seen to reach zero.
            if (!m->IsWaitingForHazard()) HideBanner();
            break;
        case VisibilityState::HIDDEN:
            // Opens inside the warning window only. If UIWarningSeconds were 10, 10.1 s left would
            // keep the banner hidden, 10 would open it, and 0 would not.
            if (m->Hazard() != HazardType::NONE && m->TimeBeforeHazard() > 0 &&
                m->TimeBeforeHazard() <= Config().UIWarningSeconds)
                ShowBanner(m->Hazard());
            break;
        // SHOWING and HIDING are left to their tweens, whose callbacks move the state on.
        default:
            break;
    }
}

void HazardBannerUi::OnDestroy() {
    _scale.Kill();
    _buttonScale.Kill();
    BaseScreenUi::OnDestroy();
}

}  // namespace lf
