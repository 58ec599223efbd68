// The start-floors upgrade of the main menu: each level of it makes every building the player owns at
// the start of a level grow by more floors right after the level starts. The levels are bought one after
// another, with coins or by watching a rewarded video, as the tuning's price list says (a price above 0
// is coins, 0 or below a video). The upgrade level is saved under "INCREMENTAL_STARTFLOORS_LEVEL".
//
// Everything here is a function of the saved level and the tuning (IncrementalConfig), so a level reads
// its bonus without the menu: the game flow puts StartFloorsAmount() into every level's context, and the
// level grows the floors one by one a second after play starts.
#pragma once

#include <optional>

namespace lf {

struct IncrementalConfig;
class Wallet;

namespace StartFloorsUpgrade {

inline constexpr const char* kIncrementalType = "floors";

// Upgrade levels there are: the length of the amounts list.
int LevelCount(const IncrementalConfig& config);
// Upgrade levels that can be bought: a level needs a price, so a price list shorter than the amounts
// list ends the purchases early (the levels already owned keep their floors).
int PurchasableLevels(const IncrementalConfig& config);
// The saved level, brought into 0..LevelCount (a remote change can shorten the list; a stored value
// below zero is level 0).
int SavedLevel(const IncrementalConfig& config);
// Floors granted at an upgrade level: 0 at level 0, else the amount of that level (never below 0).
int Amount(int level, const IncrementalConfig& config);
// The floors a level starts with now: 0 while the upgrade is switched off.
int StartFloorsAmount(const IncrementalConfig& config);
int StartFloorsAmount();  // with the loaded tuning
// The price of the next level from `level`; nothing at the top ("MAX").
std::optional<int> Price(int level, const IncrementalConfig& config);
inline bool IsVideoPrice(int price) {
    return price <= 0;
}
// The menu shows the button once enough games were played (the SDK's count).
bool IsButtonShown(const IncrementalConfig& config, int gamesPlayed);

enum class PurchaseResult {
    Bought,        // one level up, saved (coins paid for a coin price)
    NotCompleted,  // the video did not complete: nothing changes
    CannotAfford,  // a coin price the wallet cannot pay: nothing changes
    AtTop,         // already at the last level: nothing changes
    Disabled,      // the upgrade is switched off
};
// The end of a purchase: `completed` is the video's result for a video price (a coin price completes at
// once). Sends "incremental_pruchase" for a purchase that goes through.
PurchaseResult Purchase(bool completed, Wallet& wallet, const IncrementalConfig& config);

}  // namespace StartFloorsUpgrade

}  // namespace lf
