// Win streak rules.
#include "progression/WinStreak.h"

#include <algorithm>

#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/WinStreakConfig.h"

namespace lf {

// Stores the number of wins in a row and turns a win count into rewards read from WinStreakConfig.
// While the config is disabled, wins and resets leave the stored count alone and the rewards are
// neutral: a multiplier of 1 and no extra floors.
int WinStreak::Current() {
    return PrefsKeys::CurrentWinStreak.Get();
}

void WinStreak::Set(int value) {
    PrefsKeys::CurrentWinStreak.Set(std::max(0, value));
}

void WinStreak::OnLevelWon(int levelNumber) {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    if (!cfg.IsEnabled || levelNumber < cfg.StartWinStreakAtLevel) return;
    Set(Current() + 1);
}

void WinStreak::Reset() {
    if (!RemoteConfigLoader::Get<WinStreakConfig>().IsEnabled) return;
    Set(0);
}

float WinStreak::GoldMultiplier(int winCount) {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    if (!cfg.IsEnabled || cfg.ScoreBoostPerWin.empty()) return 1.0f;
    // Streaks past the end of the table keep its last entry: with {100, 120, 150}, a count of 7
    // clamps to index 2 and gives 150 / 100 = 1.5.
    const int last = static_cast<int>(cfg.ScoreBoostPerWin.size()) - 1;
    return static_cast<float>(cfg.ScoreBoostPerWin[static_cast<size_t>(std::clamp(winCount, 0, last))]) /
           100.0f;
}

int WinStreak::FloorBoost(int winCount) {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    if (!cfg.IsEnabled || cfg.FloorBoostPerWin.empty()) return 0;
    // The same clamp as in GoldMultiplier, but the entry is used as a plain number of floors.
    const int last = static_cast<int>(cfg.FloorBoostPerWin.size()) - 1;
    return cfg.FloorBoostPerWin[static_cast<size_t>(std::clamp(winCount, 0, last))];
}

}  // namespace lf
