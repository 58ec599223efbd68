// The start-floor upgrade button.
#include "ui/MainMenuUpgrade.h"

#include <fmt/format.h>

#include "economy/StartFloorsUpgrade.h"
#include "economy/Wallet.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Tamber.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/IncrementalConfig.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Builds the start-floor button and carries a purchase from the tap to the redraw. A tap either
// goes straight to the purchase callback or plays a rewarded video that ends in it; the callback
// lets StartFloorsUpgrade decide, and the result picks the level-up effect or the refusal shake.
// The state shared between the two halves is _free: the refresh sets it from the next price and
// the following tap reads it, so the look has to be refreshed whenever the level changes. Widgets
// are kept as Refs and checked before use, so one that is gone is skipped.
const IncrementalConfig& Config() {
    return RemoteConfigLoader::Get<IncrementalConfig>();
}
Wallet* TheWallet() {
    return Wallet::Instance();
}
}  // namespace

// The controller lives on the container it builds, so destroying that object ends both. The texts
// start empty and the effect starts switched off; the refresh at the end fills in the real state
// before the pointer is returned.
IncrementalController* IncrementalController::Create(UiRect* parent) {
    UiRect* box = UiRect::Create("StartFloors", parent);
    auto* c = box->gameObject().AddComponent<IncrementalController>();
    c->IncreaseStartFloors_Container = box;

    UiImage* glow = UiImage::Create(box, "Banner", "glow_soft", Hex(0xFFE36A, 0.85f));
    // The glow is larger than the button (420x300 against 300x200), so it must not take taps
    // around it.
    glow->raycastTarget = false;
    glow->rect()->Place({0.5f, 0.5f}, {0, 6}, {420, 300});
    c->IncreaseStartFloors_banner = glow;

    UiButton* button = UiButton::Create(box, "main.upgrade", "button_gold", "", kButton);
    button->rect()->Place({0.5f, 0.5f}, {0, 0}, {300, 200});
    c->IncreaseStartFloors_RVButton = button;
    UiImage* icon = UiImage::Create(button->rect(), "Icon", "icon_trending_up", kWhite);
    icon->raycastTarget = false;
    icon->rect()->Place({0.5f, 0.5f}, {-92, 34}, {64, 64});
    UiLabel* amount = UiStyle::TextLabel(button->rect(), "Amount", "", kHeading, kWhite);
    amount->rect()->Place({0.5f, 0.5f}, {30, 34}, {190, 70});
    amount->SetOverflow(TextOverflow::ShrinkToFit);
    c->IncreaseStartFloors_AmountText = amount;
    UiLabel* cost = UiStyle::TextLabel(button->rect(), "Cost", "", kBody, kWhite);
    cost->rect()->Place({0.5f, 0.5f}, {0, -36}, {260, 56});
    cost->SetOverflow(TextOverflow::ShrinkToFit);
    c->IncreaseStartFloors_CostText = cost;
    // The video icon sits at the same place as the cost text, {0, -36}. The refresh shows one and
    // hides the other.
    UiImage* video = UiImage::Create(button->rect(), "Video", "icon_videocam", kWhite);
    video->raycastTarget = false;
    video->rect()->Place({0.5f, 0.5f}, {0, -36}, {64, 64});
    c->IncreaseStartFloors_rvCostGameObj = video;
    UiImage* fx = UiImage::Create(box, "FX", "rays", Hex(0xFFF6C7, 0.9f));
    fx->raycastTarget = false;
    fx->rect()->Place({0.5f, 0.5f}, {0, 0}, {360, 360});
    fx->gameObject().SetActive(false);
    c->IncreaseStartFloors_FX = fx;

    // The handler holds a Ref instead of the raw pointer, so a click that outlives the controller
    // finds null and does nothing.
    Ref<IncrementalController> self = c;
    button->onClick.Add([self] {
        if (IncrementalController* s = self.Get()) s->OnTapped();
    });
    c->IncreaseStartFloors_RefreshButtonLook();
    return c;
}

int IncrementalController::StartFloorsLevel() const {
    return StartFloorsUpgrade::SavedLevel(Config());
}

int IncrementalController::StartFloorsAmount() const {
    return StartFloorsUpgrade::Amount(StartFloorsLevel(), Config());
}

void IncrementalController::OnTapped() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
    // A coin price needs no video, so the callback runs at once with true, as if a video had been
    // watched to the end.
    if (_free) {
        IncreaseStartFloors_RVCallback(true);
        return;
    }
    // The video ends later, when the menu may already be gone; the Ref turns that late answer into
    // a no-op.
    Ref<IncrementalController> self = this;
    Tamber::ShowRewardedVideo(
        [self](bool completed) {
            if (IncrementalController* s = self.Get()) s->IncreaseStartFloors_RVCallback(completed);
        },
        "incremental_startfloors");
}

void IncrementalController::IncreaseStartFloors_RVCallback(bool completed) {
    Wallet* wallet = TheWallet();
    // A video that was not completed buys nothing and gives no feedback, and neither does a
    // missing wallet.
    if (!completed || !wallet) return;
    using R = StartFloorsUpgrade::PurchaseResult;
    // Coin and video purchases share this call. The result, not the look of the button, decides
    // what happens next.
    switch (StartFloorsUpgrade::Purchase(true, *wallet, Config())) {
        case R::Bought:
            IncreaseStartFloors_LevelUp();
            break;
        case R::CannotAfford:
            IncreaseStartFloors_CannotPurchaseAnim();
            break;
        default:
            break;
    }
}

void IncrementalController::IncreaseStartFloors_LevelUp() {
    Haptics::Heavy();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayPurchase();
    if (UiImage* fx = IncreaseStartFloors_FX.Get()) {
        fx->gameObject().SetActive(true);
        // The previous run left the effect at alpha 0 and scale 1.2, so both are set back before
        // the tweens start; otherwise a second purchase would show nothing.
        fx->color.a = 0.9f;
        fx->transform().SetLocalScale(Vector3(0.6f));
        // SetUpdate(true) runs the tween on unscaled time, so it plays even while the game time is
        // stopped.
        DOScale(fx->transform(), 1.2f, 0.5f).SetUpdate(true);
        Ref<UiImage> ref = fx;
        DOFade(fx, 0.0f, 0.5f).SetUpdate(true).OnComplete([ref] {
            if (UiImage* f = ref.Get()) f->gameObject().SetActive(false);
        });
    }
    // The level has changed, so the amount, the price and the way the next tap pays are all read
    // again.
    IncreaseStartFloors_RefreshButtonLook();
}

void IncrementalController::IncreaseStartFloors_RefreshButtonLook() {
    const IncrementalConfig& config = Config();
    const int level = StartFloorsLevel();
    UiButton* button = IncreaseStartFloors_RVButton.Get();
    UiLabel* amount = IncreaseStartFloors_AmountText.Get();
    UiLabel* cost = IncreaseStartFloors_CostText.Get();
    UiImage* video = IncreaseStartFloors_rvCostGameObj.Get();
    UiImage* banner = IncreaseStartFloors_banner.Get();
    if (amount) amount->SetText(fmt::format("+{} fl", StartFloorsUpgrade::Amount(level, config)));
    const std::optional<int> price = StartFloorsUpgrade::Price(level, config);
    // No price means there is no further level to buy: the button stops reacting and both the
    // video icon and the glow go away.
    if (!price) {
        if (button) button->interactable = false;
        if (cost) {
            cost->SetText("MAX");
            // The cost text may have been hidden by an earlier video price, so it is switched on
            // again for MAX.
            cost->gameObject().SetActive(true);
        }
        if (amount) amount->gameObject().SetActive(true);
        if (video) video->gameObject().SetActive(false);
        if (banner) banner->gameObject().SetActive(false);
        return;
    }
    if (button) button->interactable = true;
    if (!StartFloorsUpgrade::IsVideoPrice(*price)) {
        _free = true;
        if (cost) {
            cost->SetText(fmt::format("{}<sprite=0/>", *price));
            cost->gameObject().SetActive(true);
        }
        if (video) video->gameObject().SetActive(false);
        const Wallet* wallet = TheWallet();
        // With a coin price the glow shows only if the wallet can pay it; with a video price it
        // always shows.
        if (banner) banner->gameObject().SetActive(wallet && wallet->CanAffordWithCoins(*price));
    } else {
        _free = false;
        if (video) video->gameObject().SetActive(true);
        if (cost) cost->gameObject().SetActive(false);
        if (banner) banner->gameObject().SetActive(true);
    }
}

void IncrementalController::IncreaseStartFloors_CannotPurchaseAnim() {
    UiLabel* cost = IncreaseStartFloors_CostText.Get();
    if (!cost) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayError();
    // The running shake is finished before the position and colour are read. A second tap in
    // mid-shake would otherwise take a shifted x or a reddish colour as the resting one, and the
    // text would stay there.
    _costAnim.Kill(true);
    UiRect* box = cost->rect();
    const float x0 = box->anchoredPosition.x;
    _costColor = cost->color;
    Sequence seq = TweenFacility::Sequence();
    // A shake through these offsets, 0.1 s a move.
    const float offsets[] = {-10, 10, -20, 20, -10, 10, -5, 3, 0};
    // Each offset is added to x0, not to the previous position, so the last one, 0, brings the
    // text back exactly. Nine moves of 0.1 s take 0.9 s.
    for (float dx : offsets) seq.Append(DOAnchorPosX(box, x0 + dx, 0.1f));
    seq.Insert(0, DOScale(cost->transform(), 1.5f, 0.1f));
    // The text grows to 1.5 in the first 0.1 s, holds, and shrinks back from 0.8 s to 1.3 s,
    // outlasting the shake.
    seq.Insert(0.8f, DOScale(cost->transform(), 1.0f, 0.5f));
    const Color red = Hex(0xEC4A3E);
    // Three flashes, each 0.25 s to red and 0.25 s back. The last starts at 1.0 s, so the whole
    // sequence lasts 1.5 s.
    for (float at : {0.0f, 0.5f, 1.0f}) {
        seq.Insert(at, DOColor(cost, red, 0.25f));
        seq.Insert(at + 0.25f, DOColor(cost, _costColor, 0.25f));
    }
    seq.SetUpdate(true);
    // The link ties the sequence to this object's life, in addition to the kill in OnDestroy.
    seq.SetLink(&gameObject());
    _costAnim = seq;
}

void IncrementalController::OnDestroy() {
    _costAnim.Kill();
}

}  // namespace lf
