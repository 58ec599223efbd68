// Balances and the coins of a level.
#include "economy/Wallet.h"

#include "battle/LevelManager.h"
#include "services/PrefsKeys.h"

namespace lf {

// Keeps two balances in memory in step with the preference store and announces each change. Awake
// loads them and then listens for new levels; each watched level adds one coin per collected coin
// through the same Change path that other callers use. OnDestroySpecific ends the listening for
// new levels.
void Wallet::Awake() {
    Reload();
    // The handlers hold a Ref and ask it for the wallet on each call, so they do nothing once it
    // yields null.
    Ref<Wallet> self = this;
    _levelListener = LevelManager::Created.Add([self](LevelManager* level) {
        if (Wallet* w = self.Get(); w && level) w->Watch(level);
    });
    // A level already running when the wallet arrives pays into it too.
    if (LevelManager* level = LevelManager::Instance()) Watch(level);
}

void Wallet::OnDestroySpecific() {
    LevelManager::Created.Remove(_levelListener);
}

void Wallet::Watch(LevelManager* level) {
    Ref<Wallet> self = this;
    level->CoinCollected.Add([self](Coin*) {
        if (Wallet* w = self.Get()) w->ChangeCoinBalance(1);
    });
}

void Wallet::Reload() {
    _coins = PrefsKeys::Coins.Get();
    _crowns = PrefsKeys::Crowns.Get();
}

void Wallet::ChangeCoinBalance(int delta) {
    Change(CurrencyType::Coins, delta);
}

void Wallet::ChangeCrownsBalance(int delta) {
    Change(CurrencyType::Crowns, delta);
}

void Wallet::Change(CurrencyType currency, int delta) {
    if (currency == CurrencyType::Coins) {
        _coins += delta;
        PrefsKeys::Coins.Set(_coins);
    } else {
        _crowns += delta;
        PrefsKeys::Crowns.Set(_crowns);
    }
    // Raised after the store is written, so a listener that reads either place finds the new
    // balance.
    BalanceChanged.Invoke(currency, Balance(currency), delta);
}

}  // namespace lf
