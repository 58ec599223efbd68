// Fast forward.
#include "powerups/FastForwardController.h"

#include "battle/BattleClock.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/Wallet.h"
#include "services/AnalyticsManager.h"
#include "services/Tuning.h"
#include "services/tuning/FastForwardConfig.h"

namespace lf {

namespace {
const FastForwardConfig& Config() {
    return RemoteConfigLoader::Get<FastForwardConfig>();
}
int Coins() {
    const Wallet* w = Wallet::Instance();
    return w ? w->Coins() : 0;
}
}  // namespace

bool FastForwardController::Enabled() {
    return Config().enabled;
}

void FastForwardController::Init(int level) {
    // Decided first, because the calls below raise Changed and a listener may read IsButtonShown
    // at once.
    _buttonShown = Enabled() && level >= Config().minimumLevel;
    SetFastForwardActive(false);
    _isFastForwardPurchased = false;
    SetReady(false);
    const int price = Config().priceInCoins;
    _priceText = price == 0 ? std::string() : std::to_string(price) + "<sprite=0/>";
    // A second Init must not leave the earlier routine running beside the new one.
    StopRoutine(_callToAction);
    if (_buttonShown && Config().useFastForwardCallToAction) _callToAction = StartRoutine(ICallToAction());
    Changed.Invoke();
}

void FastForwardController::SetFastForwardActive(bool on) {
    // The old state is needed below: switching off what was already off at normal speed leaves the
    // clock alone, while a speed that is still not normal is reset even if fast forward was off.
    const bool was = _isFastForwardActive;
    _isFastForwardActive = on;
    if (on)
        BattleClock::SetSpeed(Config().fastForwardSpeed);
    else if (was || !BattleClock::IsNormalSpeed())
        BattleClock::SetNormalSpeed();
    Changed.Invoke();
}

// Three outcomes in order: a running fast forward goes off, one that is bought or free goes on,
// and otherwise the wallet has to cover the price. Without a wallet the press is refused like one
// with too few coins.
void FastForwardController::OnFastForwardButtonPressed() {
    if (!_buttonShown) return;
    if (_isFastForwardActive) {
        SetFastForwardActive(false);
        return;
    }
    const int price = Config().priceInCoins;
    if (_isFastForwardPurchased || price == 0) {
        SetFastForwardActive(true);
        return;
    }
    Wallet* wallet = Wallet::Instance();
    if (!wallet || wallet->Coins() < price) {
        Refused.Invoke();
        return;
    }
    if (LevelManager* lm = _level.Get()) lm->SetFastForwardUsed();
    // Sent before the charge, so current_coins is the balance before paying: 100 coins at a price
    // of 30 report 100, and 30 are taken afterwards.
    AnalyticsManager::SendEvent(AnalyticsData("fast_forward_used")
                                    .Add("level_number", _level ? _level->context.levelProgress : 0)
                                    .Add("game_count", AnalyticsManager::GameCount())
                                    .Add("current_coins", wallet->Coins()));
    wallet->ChangeCoinBalance(-price);
    _isFastForwardPurchased = true;
    // Cleared before the switch-on, whose Changed event lets listeners read the price again.
    _priceText.clear();
    SetFastForwardActive(true);
}

void FastForwardController::OnLevelComplete() {
    SetFastForwardActive(false);
    // Stopped before SetReady(false), or a later pass could raise the invitation again.
    StopRoutine(_callToAction);
    SetReady(false);
    _buttonShown = false;
    Changed.Invoke();
}

bool FastForwardController::PlayerIsClearlyWinning(int playerBuildings, int playerScore, int enemyBuildings,
                                                   int enemyScore) {
    // Both comparisons are strict. Against an enemy score of 20 and 4 buildings the player needs
    // more than 40 points and more than 6 buildings, so 7; with everything at zero the answer is
    // false.
    return _MORE_FLOORS_FACTOR * static_cast<float>(enemyScore) < static_cast<float>(playerScore) &&
           _MORE_BUILDING_FACTOR * static_cast<float>(enemyBuildings) < static_cast<float>(playerBuildings);
}

Routine FastForwardController::ICallToAction() {
    for (;;) {
        co_await Wait(1.0);
        // Counted afresh on each pass. Without a level the totals stay zero and the button is not
        // ready.
        int playerBuildings = 0, playerScore = 0, enemyBuildings = 0, enemyScore = 0;
        if (const LevelManager* lm = _level.Get())
            for (const Ref<Building>& ref : lm->buildings()) {
                const Building* b = ref.Get();
                if (!b) continue;
                if (b->team == BuildingTeam::BLUE) {
                    ++playerBuildings;
                    playerScore += b->Score();
                } else if (IsEnemyTeam(b->team)) {
                    ++enemyBuildings;
                    enemyScore += b->Score();
                }
            }
        SetReady(PlayerIsClearlyWinning(playerBuildings, playerScore, enemyBuildings, enemyScore) &&
                 Coins() >= Config().priceInCoins);
    }
}

void FastForwardController::SetReady(bool ready) {
    // ICallToAction calls this on each pass, so Changed is raised only when the value really
    // changes.
    if (ready == _isReady) return;
    _isReady = ready;
    Changed.Invoke();
}

void FastForwardController::OnDestroy() {
    // Leaving the level any way at all (the back button, a restart) leaves the game at normal speed.
    if (_isFastForwardActive) BattleClock::SetNormalSpeed();
    _isFastForwardActive = false;
}

}  // namespace lf
