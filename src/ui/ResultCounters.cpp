// The coin and crown counters and the floating notices.
#include "ui/ResultCounters.h"

#include <algorithm>

#include "economy/Rewards.h"
#include "platform/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// "#,##0": thousands grouped with commas, no decimals.
std::string Grouped(int value) {
    // The minus sign is taken off before grouping and put back at the end, so it is not counted as
    // a digit. Widening to long long first keeps the negation of the smallest int from
    // overflowing.
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // A comma follows a digit when the count of digits still to come is a non-zero multiple of
        // three: 1234567 has n = 7, so commas follow i = 0 (6 left) and i = 3 (3 left), giving
        // 1,234,567.
        if (i + 1 < n && (n - 1 - i) % 3 == 0) out += ',';
    }
    return value < 0 ? "-" + out : out;
}
}  // namespace

// ---- the counter ------------------------------------------------------------------------------------------

Prefab CoinContainerUi::Template(CurrencyType currency) {
    const bool coins = currency == CurrencyType::Coins;
    return {coins ? "CoinContainerUi" : "CrownContainerUi", [currency](GameObject& go) {
                auto* c = go.AddComponent<CoinContainerUi>();
                // Must come before Build, which picks the icon and the pill's height from the
                // currency.
                c->currency = currency;
                c->Build();
            }};
}

void CoinContainerUi::Build() {
    SetUpScreen();
    if (CanvasGroup* g = group()) g->blocksRaycasts = false;
    const bool coins = currency == CurrencyType::Coins;
    UiImage* pill = UiImage::Create(rect(), "Pill", "pill_dark", Hex(0x121833, 0.85f));
    pill->type = UiImage::Type::Sliced;
    pill->raycastTarget = false;
    // Crowns stand 120 units below coins; with a pill 104 high that leaves a gap of 16 when both
    // counters show.
    pill->rect()->Place({1.0f, 1.0f}, {-40, coins ? -40.0f : -160.0f}, {360, 104});
    UiImage* icon = UiImage::Create(pill->rect(), "Icon", coins ? "coin" : "crown");
    icon->raycastTarget = false;
    icon->rect()->Place({0.0f, 0.5f}, {-6, 0}, {112, 112});
    // AnimateAmound takes its target from this rect, so coins fly to the icon and not to the
    // middle of the pill.
    toCoinAnchor = icon->rect();
    UiLabel* text = UiStyle::TextLabel(pill->rect(), "Amount", "0", kHeading, kWhite);
    text->rect()->Stretch(112, 4, 24, 4);
    text->SetAlignment(UiAlign::MiddleRight);
    text->SetOverflow(TextOverflow::ShrinkToFit);
    coinText = text;
}

void CoinContainerUi::Write(int coins) {
    // Follows every step of a count, so ShownAmount can lie between two balances while
    // previousCoins already holds the end value.
    _shown = coins;
    if (UiLabel* l = coinText.Get()) l->SetText(Grouped(coins));
}

void CoinContainerUi::SetAmount(int coins, bool animate) {
    // A count still running would keep writing its own values over the new amount.
    _count.Kill();
    if (animate) {
        Ref<CoinContainerUi> self = this;
        // Starts from the last amount asked for, not from the label: if a count from 100 to 200 is
        // cut off at 150, the next one starts at 200.
        _count = TweenFacility::Float(static_cast<float>(previousCoins), static_cast<float>(coins), 0.5f,
                                      [self](float v) {
                                          if (CoinContainerUi* c = self.Get()) c->Write(static_cast<int>(v));
                                      })
                     .SetEase(Ease::Linear)
                     .SetUpdate(true)
                     .SetLink(this);
    } else {
        Write(coins);
    }
    previousCoins = coins;
}

Vector2 CoinContainerUi::PointOf(const UiRect* box) const {
    const UiRect* root = rect();
    // Without a box or a root the answer is the screen's centre.
    if (!box || !root) return {0, 0};
    UiEventSystem::Get().EnsureLayout(true);
    const Vector2 screen = box->localToScreen().Apply(box->rect().center());
    // Taking off the root's centre gives the offset that Place expects with the anchor {0.5, 0.5},
    // which is how AnimateAmound uses it.
    return root->ScreenToLocal(screen) - root->rect().center();
}

UiImage* CoinContainerUi::TakeCoin() {
    // Refs whose image is gone are dropped on the way, so the loop ends with a living coin or an
    // empty pool; only then is a new one made.
    while (!_pool.empty()) {
        Ref<UiImage> ref = _pool.back();
        _pool.pop_back();
        if (UiImage* c = ref.Get()) return c;
    }
    UiImage* coin = UiImage::Create(rect(), "FlyingCoin", "coin");
    coin->raycastTarget = false;
    return coin;
}

void CoinContainerUi::AnimateAmound(Vector2 fromPos, int fromCoins, int toCoins, bool showLess,
                                    float radiusTmin, float radiusTmax) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoin();
    const int n = EndLevelRewards::FlyingCoinCount(fromCoins, toCoins, showLess);
    const UiRect* root = rect();
    // 1080 stands in while the root has no width; a width of 0 would make the scatter distance
    // below 0 too.
    const float width = root && root->size().x > 0 ? root->size().x : 1080;
    const Vector2 target = PointOf(toCoinAnchor.Get());
    Ref<CoinContainerUi> self = this;
    for (int i = 0; i < n; ++i) {
        UiImage* coin = TakeCoin();
        UiRect* r = coin->rect();
        coin->gameObject().SetActive(true);
        r->Place({0.5f, 0.5f}, fromPos, {96, 96});
        // A pooled coin ended its last flight at half size, so the scale is put back to 0 before
        // it grows again.
        r->transform().SetLocalScale(Vector3(0, 0, 1));
        const float angle = _random.Range(0.0f, 6.28f);
        // The distance is a share of the screen's width: with the default radii and a width of
        // 1080, a coin scatters 216 to 270 units from fromPos.
        const float distance = _random.Range(width * radiusTmin, width * radiusTmax);
        const Vector2 scatter = fromPos + Vector2(std::sin(angle), std::cos(angle)) * distance;
        Ref<UiImage> ref = coin;
        _flying.push_back(ref);
        auto seq = TweenFacility::Sequence();
        // Two waits of up to 0.3 s and two moves of 0.5 s make a coin land 1.0 to 1.6 s after the
        // call. The random waits keep the coins from moving as one block, and each Join runs a
        // scale change alongside the move before it.
        seq.AppendInterval(_random.Range(0.0f, 0.3f))
            .Append(DOAnchorPos(r, scatter, 0.5f).SetEase(Ease::OutCirc))
            .Join(DOScale(r->transform(), Vector3(1), 0.4f).SetEase(Ease::OutCirc))
            .AppendInterval(_random.Range(0.0f, 0.3f))
            .Append(DOAnchorPos(r, target, 0.5f).SetEase(Ease::InCirc))
            .Join(DOScale(r->transform(), Vector3(0.5f, 0.5f, 1), 0.5f).SetEase(Ease::InCirc))
            .AppendCallback([self, ref] {
                UiImage* c = ref.Get();
                CoinContainerUi* s = self.Get();
                if (!c || !s) return;
                c->gameObject().SetActive(false);
                // The coin enters the pool only here, at the end of its flight, so TakeCoin cannot
                // hand out one still in the air.
                auto it = std::find(s->_flying.begin(), s->_flying.end(), ref);
                if (it != s->_flying.end()) s->_flying.erase(it);
                s->_pool.push_back(ref);
            });
        seq.SetUpdate(true).SetLink(coin);
    }
    // The label counts up as the coins arrive.
    _count.Kill();
    // With its delay the count runs from 1.15 to 1.65 s, against landings between 1.0 and 1.6 s.
    _count = TweenFacility::Float(static_cast<float>(fromCoins), static_cast<float>(toCoins), 0.5f,
                                  [self](float v) {
                                      if (CoinContainerUi* c = self.Get()) c->Write(static_cast<int>(v));
                                  })
                 .SetDelay(1.15f)
                 .SetEase(Ease::Linear)
                 .SetUpdate(true)
                 .SetLink(this);
    // Set at once and not when the count ends, so an animated SetAmount in the meantime starts
    // from toCoins.
    previousCoins = toCoins;
}

int CoinContainerUi::FlyingCoins() const {
    int n = 0;
    for (const Ref<UiImage>& ref : _flying)
        if (const UiImage* c = ref.Get(); c && c->gameObject().activeSelf()) ++n;
    return n;
}

Json CoinContainerUi::DumpState() const {
    return Json::FromMembers({{"shown", _shown}, {"flying", FlyingCoins()}});
}

void CoinContainerUi::OnDestroy() {
    _count.Kill();
    BaseScreenUi::OnDestroy();
}

// ---- floating notices -------------------------------------------------------------------------------------

Prefab UIFloatText::Template() {
    return {"UIFloatText", [](GameObject& go) { go.AddComponent<UIFloatText>()->Build(); }};
}

void UIFloatText::Build() {
    SetUpScreen();
    if (CanvasGroup* g = group()) g->blocksRaycasts = false;
}

void UIFloatText::ShowFloatTxt(const std::string& txt, const std::string& img) {
    UiRect* item = nullptr;
    while (!item && !_itemPool.empty()) {
        item = _itemPool.back().Get();
        _itemPool.pop_back();
    }
    if (!item) {
        // An item: a pill whose first child is the label, whose first child is the picture.
        UiImage* pill = UiImage::Create(rect(), "FloatTextItem", "pill_dark", Hex(0x121833, 0.9f));
        pill->type = UiImage::Type::Sliced;
        pill->raycastTarget = false;
        // One alpha on this group fades the pill, the label and the picture together.
        pill->gameObject().AddComponent<CanvasGroup>();
        UiLabel* label = UiStyle::TextLabel(pill->rect(), "Text", "", kBody, kWhite);
        label->rect()->Stretch(50, 0, 50, 0);
        UiImage* picture = UiImage::Create(label->rect(), "Image", "");
        picture->raycastTarget = false;
        picture->rect()->Place({0.0f, 0.5f}, {-60, 0}, {56, 56});
        item = pill->rect();
        ++_made;
    }
    _curShow.push_back(item);
    GameObject& go = item->gameObject();
    go.SetActive(true);
    item->transform().SetAsFirstSibling();
    // The text and its size: the label's width and a margin, wider with a picture.
    UiLabel* label = go.GetComponentInChildren<UiLabel>(true);
    // The search starts at the label because one from the pill would meet the pill's own image
    // first. Passing true also finds a picture that an earlier notice switched off.
    UiImage* picture = label ? label->gameObject().GetComponentInChildren<UiImage>(true) : nullptr;
    if (label) {
        label->SetFont(LocManager::UpdateLabelFont());
        label->SetText(txt);
    }
    if (picture) {
        picture->gameObject().SetActive(!img.empty());
        if (!img.empty()) picture->SetSprite(img);
    }
    // Measured after the font and the text are set, or the pill would fit the previous notice. A
    // text 240 wide gives a pill of 340 without a picture and 410 with one.
    const float textWidth = label ? label->PreferredSize(1).x : 0;
    item->Place({0.5f, 0.5f}, {0, 0}, {textWidth + (img.empty() ? 100.0f : 170.0f), 65});
    // A reused item comes back at full scale and alpha, so the starting values are written every
    // time.
    item->transform().SetLocalScale(Vector3(0.5f, 0.5f, 1));
    CanvasGroup* g = go.GetComponent<CanvasGroup>();
    if (g) g->alpha = 0.75f;
    DOScale(item->transform(), Vector3(1), 0.75f).SetUpdate(true);
    if (g) DOFade(g, 1, 0.5f).SetUpdate(true);
    DOAnchorPosY(item, 300, 0.8f).SetEase(Ease::OutBack).SetUpdate(true);
    Ref<UIFloatText> self = this;
    Ref<UiRect> ref = item;
    // kShowSeconds (1.2) is longer than the longest tween above, the 0.8 s rise, so no tween of
    // this showing still moves the item when it is used again.
    TweenFacility::DelayedCall(
        kShowSeconds,
        [self, ref] {
            UIFloatText* s = self.Get();
            UiRect* r = ref.Get();
            if (!s || !r) return;
            r->gameObject().SetActive(false);
            auto it = std::find(s->_curShow.begin(), s->_curShow.end(), ref);
            if (it != s->_curShow.end()) s->_curShow.erase(it);
            s->_itemPool.push_back(ref);
        },
        true)
        .SetLink(this);
}

}  // namespace lf
