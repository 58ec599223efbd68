// The saved stars record of the campaign: the stars earned on every level (0 to 3), the highest level
// reached (map nodes above it are locked) and the first level of the section the player is in. Saved
// as compact JSON under "WorldMapManager.ProgressionStarsData":
//   {"lastUnlockedLevel":12,"currentSectionStartLevel":10,"nbStarsForLevel":[3,3,2,...]}
//
// A level keeps the best stars it was ever won with: replaying a level worse does not take stars away
// (the sections already unlocked with them stay unlocked, and the map shows what the player achieved).
// The saved text is checked when it is read: a record that is not this shape is replaced by a fresh one
// built from the level progress, and out-of-range numbers are brought back into range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf {

struct ProgressionStarsConfig;

struct ProgressionStarsData {
    static constexpr const char* PROGRESSION_STARS_DATA_KEY = "WorldMapManager.ProgressionStarsData";
    static constexpr int kMaxStars = 3;
    // Levels past this are not recorded: a stray level number must not grow the saved list without end.
    static constexpr int kMaxRecordedLevel = 100000;

    int lastUnlockedLevel = 0;
    int currentSectionStartLevel = 0;
    std::vector<int> nbStarsForLevel;

    // The saved record, or (nothing saved, or a saved text that is not a record) a fresh one for a
    // player at levelProgress: 3 stars on every level behind, the section of levelProgress + 1; a fresh
    // record is saved at once.
    static ProgressionStarsData Load(int levelProgress, const ProgressionStarsConfig& config);
    // A fresh record for a player at levelProgress (not saved).
    static ProgressionStarsData Fresh(int levelProgress, const ProgressionStarsConfig& config);
    void Save() const;

    // Stars of a level; 0 for a level never recorded (or a negative one).
    int GetStarsForLevel(int level) const;
    // Records a win: the level keeps the larger of its stars and nbStars (clamped to 0..3); saved.
    // Negative levels and levels past kMaxRecordedLevel are ignored.
    void SetStarsForLevel(int level, int nbStars);
    // The stars of the levels of the section holding currentLevel, its lock level excluded.
    int StarsAmountForSection(int currentLevel, const ProgressionStarsConfig& config) const;
    // Brings the record in step with the level progress (called when the map is built): raises
    // lastUnlockedLevel, and moves the section on, except for a player who stands on a lock level, who
    // stays in the old section until it is unlocked. Saves when something changed.
    void AdjustWithLevelProgressIfNeeded(int levelProgress, const ProgressionStarsConfig& config);
    // Raises lastUnlockedLevel to level when it is lower (saved); the game flow calls it as progress grows.
    void RaiseLastUnlockedLevel(int level);

    std::string ToJson() const;
    // The record in a saved text, or nothing (and *why) when the text is not a record of this shape.
    static std::optional<ProgressionStarsData> FromJson(std::string_view text, std::string* why = nullptr);

    friend bool operator==(const ProgressionStarsData&, const ProgressionStarsData&) = default;
};

}  // namespace lf
