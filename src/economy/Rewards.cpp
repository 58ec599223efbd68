// End-of-level reward rules and the economy bridge's placement table.
#include "economy/Rewards.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "services/Tuning.h"
#include "services/tuning/WinRewardDatas.h"

namespace lf {

namespace {
int Between(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    return Random::Range(lo, hi + 1);  // both ends included
}
}  // namespace

int EndLevelRewards::GetWindReward() {
    const auto& r = RemoteConfigLoader::Get<WinRewardDatas>();
    return Between(r.minimumCoinsEarned, r.maximumCoinsEarned);
}

int EndLevelRewards::GetBattleModeReward() {
    const auto& r = RemoteConfigLoader::Get<WinRewardDatas>();
    return Between(r.minimumBattleModeCoinsEarned, r.maximumBattleModeCoinsEarned);
}

namespace {
// A product truncated to whole coins. The multipliers come from whole percents stored as floats (115 %
// is 1.14999998f): the tiny margin keeps 115 % of 20 at 23 coins instead of the 22 a bare truncation of
// 22.9999995 would pay.
int TruncatedCoins(float multiplier, int coins) {
    return static_cast<int>(std::floor(static_cast<double>(multiplier) * coins + 1e-4));
}
}  // namespace

int EndLevelRewards::TotalWithStreak(int base, float goldMultiplier) {
    return TruncatedCoins(goldMultiplier, base);
}

float EndLevelRewards::MeterMultiplier(float t) {
    float x = 1 - 2 * std::fabs(t - 0.5f);
    if (x > 0.8f) x = 1;
    x = std::clamp(x, 0.0f, 1.0f);
    return 2 + 3 * x;
}

int EndLevelRewards::CoinsFromMeter(float multiplier, int coins) {
    return TruncatedCoins(multiplier, coins);
}

int EndLevelRewards::FlyingCoinCount(int fromCoins, int toCoins, bool showLess) {
    const int n = static_cast<int>((showLess ? 0.33f : 1.0f) * static_cast<float>(toCoins - fromCoins));
    return std::clamp(n, 0, kMaxFlyingCoins);
}

std::string EndLevelRewards::WonGamePlacement(int gameCount) {
    if (gameCount < 3) return "GAME_WON_FIRST_ITERATION";
    if (gameCount % 10 == 0) return "GAME_WON_EVERY_10_GAMES";
    if (gameCount % 5 == 0) return "GAME_WON_EVERY_5_GAMES";
    return "GAME_WON";
}

// ---- the economy bridge ------------------------------------------------------------------------------

namespace {
// A requirement above 0 is a minimum, below 0 a maximum (its absolute value), 0 none.
bool Meets(int requirement, int count) {
    if (requirement > 0) return count >= requirement;
    if (requirement < 0) return count <= -requirement;
    return true;
}
int At(const std::vector<int>& v, size_t i) {
    return i < v.size() ? v[i] : 0;
}
}  // namespace

std::optional<EconomyBridge::PlacementInfo> EconomyBridge::GetMinigame(const std::string& placementName) {
    const auto& table = RemoteConfigLoader::Get<RNGMinigamesRemoteConfig>();
    if (table.placement.size() != table.minigame.size())
        Log::Error(
            "incorrect EconomyBridge remote config: placement and Minigame tables must be of same size");
    const size_t rows = std::min(table.placement.size(), table.minigame.size());
    const int sessions = Tamber::GetAppLaunchCount();
    const int games = Tamber::GetGamesPlayedCount();
    for (size_t i = 0; i < rows; ++i) {
        if (table.placement[i] != placementName) continue;
        if (!Meets(At(table.sessionCountRequirement, i), sessions)) continue;
        if (!Meets(At(table.gameCountRequirement, i), games)) continue;
        return PlacementInfo{table.minigame[i], At(table.drawType, i)};
    }
    return std::nullopt;
}

void EconomyBridge::ShowMinigame(const std::string& placementName, const std::function<void()>& onComplete) {
    const std::optional<PlacementInfo> info = GetMinigame(placementName);
    MinigameRequested.Invoke(placementName, info ? info->id : std::string());
    if (info) {
        if (info->id != "RNG_WHEEL")
            Log::Errorf("Could not find Minigame {}.", info->id);
        else
            // The prize wheel's scene is not part of this build: the game goes on without it.
            Log::Warningf("EconomyBridge: the mini-game {} of {} is not in this build", info->id,
                          placementName);
    }
    if (onComplete) onComplete();
}

}  // namespace lf
