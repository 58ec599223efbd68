// The player's balances of coins and crowns, kept in the PreferenceStore ("Coins", "Crowns") and
// written the moment they change. The one owner of money: end-of-level rewards, shops, the prize wheel
// and the counters on screen read and change the balances here. It also pays the coins collected in a
// level (one each), hearing of them from the level controller.
//
// One Wallet lives on the game flow's object and survives scene loads (the game flow creates it).
#pragma once

#include "platform/Event.h"
#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class LevelManager;

class Wallet : public SingletonMB<Wallet> {
public:
    static constexpr const char* kTypeName = "Wallet";

    // Raised after every change: (currency, new balance, change).
    Event<CurrencyType, int, int> BalanceChanged;

    int Coins() const { return _coins; }
    int Crowns() const { return _crowns; }
    int Balance(CurrencyType currency) const { return currency == CurrencyType::Coins ? _coins : _crowns; }
    // Adds delta (any sign) and stores the balance. Balances are not guarded: callers ask CanAfford first.
    void ChangeCoinBalance(int delta);
    void ChangeCrownsBalance(int delta);
    void Change(CurrencyType currency, int delta);
    bool CanAffordWithCoins(int amount) const { return _coins >= amount; }
    bool CanAffordWithCrowns(int amount) const { return _crowns >= amount; }
    // Reads both balances from the store again.
    void Reload();

    void Awake() override;
    void OnDestroySpecific() override;

private:
    void Watch(LevelManager* level);

    int _coins = 0;
    int _crowns = 0;
    int _levelListener = 0;
};

}  // namespace lf
