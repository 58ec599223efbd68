// The fast-forward button.
#include "ui/FastForwardButtonUi.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "services/AudioManager.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Keeps a round button, its price pill and a set of full-screen streaks in step with the current
// level's FastForwardController. Build makes the widgets; Init ties them to a controller, whose
// Changed event runs Refresh and whose Refused event runs PlayRefusal. Refresh decides what is
// visible, and Update animates what is left on. A press is only passed to the controller, so the
// look follows the controller's state and not the click.
constexpr int kSpeedLines = 8;
const Color kPriceColor = Hex(0xFFFFFF);
const Color kRefusedColor = Hex(0xEC4A3E);
}  // namespace

Prefab FastForwardButtonUi::Template() {
    return {"FastForwardButtonUi", [](GameObject& go) { go.AddComponent<FastForwardButtonUi>()->Build(); }};
}

void FastForwardButtonUi::Build() {
    SetUpScreen();
    // Speed lines streak over the whole screen while the level runs fast; they never catch the pointer.
    for (int i = 0; i < kSpeedLines; ++i) {
        // The streaks are made before the content box, so they draw beneath the button: later
        // children draw on top.
        UiImage* line = UiImage::Create(rect(), "SpeedLine", "bar_fill", Hex(0xFFFFFF, 0.22f));
        line->type = UiImage::Type::Sliced;
        line->raycastTarget = false;
        // Rows run from y = 160 for the first line to 1770 for the eighth, while the widths cycle
        // through 260, 350 and 440.
        const float y = 160.0f + 230.0f * static_cast<float>(i);
        line->rect()->Place({0.0f, 0.0f}, {0, y}, {260.0f + 90.0f * static_cast<float>(i % 3), 14});
        line->gameObject().SetActive(false);
        _speedLines.push_back(line);
    }

    UiRect* content = UiRect::Create("Content", rect());
    content->Place({1.0f, 0.0f}, {-40, 560}, {220, 300});
    _content = content;
    UiButton* button = UiButton::Create(content, "fastforward", "button_round", "");
    button->rect()->Place({0.5f, 1.0f}, {0, 0}, {200, 210});
    _button = button;
    UiImage* icon = UiImage::Create(button->rect(), "Icon", "icon_fast_forward", kWhite);
    icon->raycastTarget = false;
    icon->rect()->Place({0.5f, 0.5f}, {0, 8}, {110, 110});
    _icon = icon;
    UiImage* pill = UiImage::Create(button->rect(), "PricePill", "pill_dark", Hex(0x121833, 0.85f));
    pill->type = UiImage::Type::Sliced;
    pill->raycastTarget = false;
    pill->rect()->Place({0.5f, 0.0f}, {0, -50}, {190, 66});
    _pricePill = pill;
    UiLabel* price = UiStyle::TextLabel(pill->rect(), "Price", "", kBody, kPriceColor);
    price->rect()->Stretch(10, 4, 10, 4);
    price->SetOverflow(TextOverflow::ShrinkToFit);
    _price = price;
    // The handler holds a Ref and not a raw pointer, so a click that arrives once the screen is
    // gone finds null and stops.
    Ref<FastForwardButtonUi> self = this;
    button->onClick.Add([self] {
        FastForwardButtonUi* ui = self.Get();
        if (!ui) return;
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
        if (FastForwardController* c = ui->_controller.Get()) c->OnFastForwardButtonPressed();
    });
    // With no controller yet, this leaves the content box hidden until Init brings one.
    Clear();
}

void FastForwardButtonUi::Init(FastForwardController* controller) {
    // The old listeners go before their ids are overwritten below; otherwise the previous
    // controller would keep refreshing this button and could no longer be unhooked. A null
    // controller is allowed and simply hides the button.
    if (FastForwardController* old = _controller.Get()) {
        old->Changed.Remove(_changedListener);
        old->Refused.Remove(_refusedListener);
    }
    _controller = controller;
    if (controller) {
        Ref<FastForwardButtonUi> self = this;
        _changedListener = controller->Changed.Add([self] {
            if (FastForwardButtonUi* ui = self.Get()) ui->Refresh();
        });
        _refusedListener = controller->Refused.Add([self] {
            if (FastForwardButtonUi* ui = self.Get()) ui->PlayRefusal();
        });
    }
    Refresh();
}

void FastForwardButtonUi::Clear() {
    _controller.Reset();
    Refresh();
}

// Reads the flag Refresh last set instead of asking the controller, which lets Update notice a
// button still showing after its controller has gone.
bool FastForwardButtonUi::IsButtonShown() const {
    const UiRect* c = _content.Get();
    return c && c->gameObject().activeSelf();
}

void FastForwardButtonUi::Refresh() {
    const FastForwardController* c = _controller.Get();
    const bool shown = c && c->IsButtonShown();
    if (UiRect* content = _content.Get()) content->gameObject().SetActive(shown);
    // `shown` implies a controller, so the short circuit also guards the dereference.
    const bool on = shown && c->IsToggledOn();
    for (auto& line : _speedLines)
        if (UiImage* l = line.Get()) l->gameObject().SetActive(on);
    // The box and the streaks are switched before this exit, so a missing controller still hides
    // both.
    if (!shown) return;
    if (UiButton* b = _button.Get())
        if (auto* img = b->gameObject().GetComponent<UiImage>())
            img->SetSprite(on ? "button_round_light" : "button_round");
    if (UiImage* icon = _icon.Get()) icon->color = on ? kGold : kWhite;
    const bool priced = !c->PriceText().empty();
    if (UiImage* pill = _pricePill.Get()) pill->gameObject().SetActive(priced);
    if (UiLabel* price = _price.Get()) {
        // The price names the coin as "<sprite=0/>"; the labels draw it from "<sprite=0>".
        std::string text = c->PriceText();
        // Drops the slash and searches on from the same index: in "5<sprite=0/>" the match is at
        // 10, and erasing one character there leaves "5<sprite=0>".
        for (size_t at = text.find("/>"); at != std::string::npos; at = text.find("/>", at))
            text.erase(at, 1);
        price->SetText(text);
    }
}

void FastForwardButtonUi::PlayRefusal() {
    UiLabel* price = _price.Get();
    if (!price) return;
    // An earlier shake has to end before the rest position is read below; a value read in
    // mid-swing would become the new resting place.
    _refusal.Kill(true);
    UiRect* r = price->rect();
    const Vector2 rest = r->anchoredPosition;
    Transform& t = price->transform();
    Sequence seq = TweenFacility::Sequence();
    float at = 0;
    // Nine moves of 0.1 s each, taken from the rest position and not from each other; the final
    // offset of 0 puts the price back exactly at 0.9 s.
    for (float dx : {-10.0f, 10.0f, -20.0f, 20.0f, -10.0f, 10.0f, -5.0f, 3.0f, 0.0f}) {
        seq.Insert(at, DOAnchorPosX(r, rest.x + dx, 0.1f));
        at += 0.1f;
    }
    seq.Insert(0, DOScale(t, 1.5f, 0.1f));
    seq.Insert(0.8f, DOScale(t, 1.0f, 0.5f));
    // Three flashes of half a second, red for one quarter and back for the next, so the last one
    // ends at 1.5 s, after the scale has settled at 1.3 s.
    for (float red : {0.0f, 0.5f, 1.0f}) {
        seq.Insert(red, DOColor(price, kRefusedColor, 0.25f));
        seq.Insert(red + 0.25f, DOColor(price, kPriceColor, 0.25f));
    }
    seq.SetUpdate(true);
    _refusal = seq;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayError();
}

void FastForwardButtonUi::Update() {
    const FastForwardController* c = _controller.Get();
    if (!c && IsButtonShown()) Refresh();  // the level went
    if (!c || !IsButtonShown()) return;
    // Unscaled time keeps the pulse and the streaks at their own pace while the level runs fast.
    const float dt = Time::unscaledDeltaTime();
    // The invitation: a soft pulse while the player is clearly winning.
    if (UiButton* b = _button.Get()) {
        // The phase returns to zero when the controller is not ready, so each pulse starts from
        // normal size. The scale then swings between 0.92 and 1.08, about once a second.
        _pulse = c->IsReady() ? _pulse + dt : 0;
        const float s = c->IsReady() ? 1.0f + 0.08f * std::sin(_pulse * 6.0f) : 1.0f;
        b->transform().SetLocalScale(Vector3(s, s, 1));
    }
    if (c->IsToggledOn()) {
        _lines += dt;
        const float width = rect() ? rect()->size().x : 1080.0f;
        for (size_t i = 0; i < _speedLines.size(); ++i)
            if (UiImage* l = _speedLines[i].Get()) {
                const float speed = 1400.0f + 260.0f * static_cast<float>(i % 4);
                const float span = width + 600.0f;
                l->rect()->anchoredPosition.x =
                    std::fmod(_lines * speed + 173.0f * static_cast<float>(i), span) - 300.0f;
            }
    }
}

void FastForwardButtonUi::OnDestroy() {
    _refusal.Kill();
    if (FastForwardController* old = _controller.Get()) {
        old->Changed.Remove(_changedListener);
        old->Refused.Remove(_refusedListener);
    }
    BaseScreenUi::OnDestroy();
}

}  // namespace lf
