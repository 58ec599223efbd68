// The win streak: wins in a row, kept in the PreferenceStore ("CurrentWinStreak", never below 0), and
// what it is worth: a gold multiplier on the level-complete coins and extra starting floors for the
// player's buildings, both from the streak tuning.
#pragma once

namespace lf {

class WinStreak {
public:
    static int Current();
    static void Set(int value);  // stored as max(0, value)
    // A won level raises the streak when the tuning is on and the level's number is at least the
    // tuning's starting level.
    static void OnLevelWon(int levelNumber);
    static void Reset();  // only when the tuning is on
    static float GoldMultiplier(int winCount);
    static int FloorBoost(int winCount);
};

}  // namespace lf
