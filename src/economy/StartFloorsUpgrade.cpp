// The start-floors upgrade: levels, prices, the bonus and a purchase.
#include "economy/StartFloorsUpgrade.h"

#include <algorithm>

#include "economy/Wallet.h"
#include "services/AnalyticsManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/IncrementalConfig.h"

namespace lf::StartFloorsUpgrade {

// Turns the saved level and two parallel tuning lists, amounts and costs, into the floors granted,
// the next price and the outcome of a purchase. Level n reads the amounts at n - 1, while the step
// from n to n + 1 reads the costs at n. The other functions take the stored level through
// SavedLevel, and Purchase is the one place here that writes it.
int LevelCount(const IncrementalConfig& config) {
    return static_cast<int>(config.startFloorsAmount.size());
}

int PurchasableLevels(const IncrementalConfig& config) {
    return static_cast<int>(std::min(config.startFloorsAmount.size(), config.startFloorsCost.size()));
}

int SavedLevel(const IncrementalConfig& config) {
    // Only the value read is clamped; the stored one stays as it is, so a list that grows again
    // gives the higher level back.
    return std::clamp(PrefsKeys::IncrementalStartFloorsLevel.Get(), 0, LevelCount(config));
}

int Amount(int level, const IncrementalConfig& config) {
    level = std::clamp(level, 0, LevelCount(config));
    if (level == 0) return 0;
    // With amounts {2, 4, 6}, level 1 gives 2 and level 3 gives 6.
    return std::max(0, config.startFloorsAmount[static_cast<size_t>(level - 1)]);
}

int StartFloorsAmount(const IncrementalConfig& config) {
    return config.enabled ? Amount(SavedLevel(config), config) : 0;
}

int StartFloorsAmount() {
    return StartFloorsAmount(RemoteConfigLoader::Get<IncrementalConfig>());
}

std::optional<int> Price(int level, const IncrementalConfig& config) {
    // With five amounts and three costs, levels 0 to 2 have a price and level 3 already counts as
    // the top.
    if (level < 0 || level >= PurchasableLevels(config)) return std::nullopt;
    return config.startFloorsCost[static_cast<size_t>(level)];
}

bool IsButtonShown(const IncrementalConfig& config, int gamesPlayed) {
    return config.enabled && gamesPlayed >= config.startFloorsMinimumGameCount;
}

PurchaseResult Purchase(bool completed, Wallet& wallet, const IncrementalConfig& config) {
    if (!config.enabled) return PurchaseResult::Disabled;
    if (!completed) return PurchaseResult::NotCompleted;
    const int level = SavedLevel(config);
    const std::optional<int> price = Price(level, config);
    if (!price) return PurchaseResult::AtTop;
    // Taken before the deduction, so the event reports the balance the player had when buying.
    const int coinsBefore = wallet.Coins();
    // A video price leaves the wallet alone, since the completed video was the payment.
    if (!IsVideoPrice(*price)) {
        if (!wallet.CanAffordWithCoins(*price)) return PurchaseResult::CannotAfford;
        wallet.ChangeCoinBalance(-*price);
    }
    AnalyticsData event("incremental_pruchase");
    event.Add("level_number", PrefsKeys::CurrentLevel.Get())
        .Add("game_count", AnalyticsManager::GameCount())
        .Add("current_coins", coinsBefore)
        .Add("incremental_type", kIncrementalType)
        .Add("price", IsVideoPrice(*price) ? -1 : *price);
    AnalyticsManager::SendEvent(event);
    PrefsKeys::IncrementalStartFloorsLevel.Set(level + 1);
    return PurchaseResult::Bought;
}

}  // namespace lf::StartFloorsUpgrade
