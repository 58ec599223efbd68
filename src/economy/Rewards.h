// The coins a won level pays and the rules of the pieces that present and multiply them: the random base
// reward (campaign or battle mode), the win-streak bonus, the swinging multiplier meter's value, the
// number of coins that fly into the counter, and which reward mini-game placement a won game asks the
// economy bridge for.
//
// Chance comes from the shared random generator, which a campaign level seeds with its number: the same
// level won from the same start pays the same.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Event.h"
#include "services/tuning/RNGMinigamesRemoteConfig.h"

namespace lf {

class EndLevelRewards {
public:
    // The base reward of a won campaign level: uniform from minimumCoinsEarned to maximumCoinsEarned of
    // the win-reward record, both included (25 … 75 by default).
    static int GetWindReward();
    // The same over the battle-mode pair (75 … 150 by default).
    static int GetBattleModeReward();
    // The coins paid: the base times the win streak's gold multiplier, truncated.
    static int TotalWithStreak(int base, float goldMultiplier);

    // The multiplier under the meter's needle at t (0 at one end of the track, 1 at the other): 5 in the
    // middle fifth (t strictly between 0.4 and 0.6), falling linearly to 2 at both ends.
    static float MeterMultiplier(float t);
    // What the claim would make of `coins` at that multiplier (truncated).
    static int CoinsFromMeter(float multiplier, int coins);
    // The meter is offered only for at least this many coins.
    static constexpr int kMinimumCoinsForMultiplier = 10;

    // Coins that fly into the counter for a change of balance: a third of it (all of it without
    // showLess), truncated, and never more than kMaxFlyingCoins, so a large reward cannot flood the
    // screen (and the pool) with thousands of coins.
    static int FlyingCoinCount(int fromCoins, int toCoins, bool showLess);
    static constexpr int kMaxFlyingCoins = 40;

    // The economy mini-game placement a won game asks for, by the games played so far:
    // "GAME_WON_FIRST_ITERATION" below 3, else "GAME_WON_EVERY_10_GAMES" on a multiple of 10, else
    // "GAME_WON_EVERY_5_GAMES" on a multiple of 5, else "GAME_WON".
    static std::string WonGamePlacement(int gameCount);
};

// The economy bridge's placement table: a placement names a reward mini-game when the remote table has a
// row for it whose app-start and game-count conditions hold. The only mini-game is the prize wheel.
class EconomyBridge {
public:
    using PlacementInfo = RNGMinigamesRemoteConfig::PlacementInfo;

    // The first row of the placement whose conditions hold, or nothing. A table whose placement and
    // mini-game columns differ in length is logged as an error, and rows beyond the shorter one are not
    // read.
    static std::optional<PlacementInfo> GetMinigame(const std::string& placementName);
    // Shows the placement's mini-game, or calls onComplete at once when it has none (or the mini-game
    // cannot be opened in this build). onComplete may be empty.
    static void ShowMinigame(const std::string& placementName, const std::function<void()>& onComplete);

    // Raised by every ShowMinigame with the placement and the mini-game found for it ("" for none), for
    // the simulator and tests.
    static inline Event<const std::string&, const std::string&> MinigameRequested;
};

}  // namespace lf
