// The balance counters at the top of the screen (coins, and a second one for crowns), which count up with
// coins flying into them, and the stack of short floating notices.
#pragma once

#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "ui/BaseScreenUi.h"
#include "util/GameTypes.h"

namespace lf {

class UiImage;
class UiLabel;
class UiRect;

// A counter of one currency: its icon and amount in a pill. It shows amounts; it never changes the
// balance (callers change it through the Wallet and tell the counter). It never catches the pointer.
class CoinContainerUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "CoinContainerUi";
    static constexpr const char* kCrownScreenClass = "CrownContainerUi";
    const char* ScreenClass() const override {
        return currency == CurrencyType::Coins ? kScreenClass : kCrownScreenClass;
    }
    static Prefab Template(CurrencyType currency);

    CurrencyType currency = CurrencyType::Coins;
    Ref<UiLabel> coinText;
    Ref<UiRect> toCoinAnchor;
    int previousCoins = 0;

    // Shows an amount ("#,##0"); with animate, counts to it from the amount shown before in 0.5 s.
    void SetAmount(int coins, bool animate = false);
    // Counts from fromCoins to toCoins with coins flying from fromPos (a point relative to the screen's
    // centre, canvas units) into the counter: a third of the change with showLess (all of it without),
    // at most EndLevelRewards::kMaxFlyingCoins; the label counts up in 0.5 s after 1.15 s.
    void AnimateAmound(Vector2 fromPos, int fromCoins, int toCoins, bool showLess = true,
                       float radiusTmin = 0.2f, float radiusTmax = 0.25f);
    // The point of a box's centre relative to this screen's centre (where AnimateAmound starts coins).
    Vector2 PointOf(const UiRect* box) const;

    int ShownAmount() const { return _shown; }
    int FlyingCoins() const;
    // {"shown": amount, "flying": coins in the air}
    Json DumpState() const override;
    void OnDestroy() override;

private:
    void Build();
    void Write(int coins);
    UiImage* TakeCoin();

    std::vector<Ref<UiImage>> _pool;  // coins at rest
    std::vector<Ref<UiImage>> _flying;
    Tween _count, _countDelay;
    int _shown = 0;
    RandomGenerator _random{11};
};

// Short notices that rise and fade over the middle of the screen ("Not enough coins!" when a purchase
// fails). Items are made only when none is idle and are reused.
class UIFloatText : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "UIFloatText";
    const char* ScreenClass() const override { return kScreenClass; }
    static Prefab Template();

    static constexpr float kShowSeconds = 1.2f;  // real time

    // Shows one notice, with a picture (an atlas sprite) when img is not empty.
    void ShowFloatTxt(const std::string& txt, const std::string& img = {});
    size_t IdleItems() const { return _itemPool.size(); }
    size_t ShownItems() const { return _curShow.size(); }
    size_t MadeItems() const { return _made; }

private:
    void Build();
    std::vector<Ref<UiRect>> _itemPool, _curShow;
    size_t _made = 0;
};

}  // namespace lf
