// Level content checks: the rules every shipped level file keeps (read from the document alone, and in a
// headless level scene built by the real loader), the autoplay runs that measure a level's difficulty,
// and the walk over the shipped catalogues. The levelcheck program and its tests use these.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ai/AutoplayModel.h"
#include "levels/LevelLayout.h"
#include "util/GameTypes.h"

namespace lf {

class LevelCohortCategory;

// One broken rule of one file. rule is a short fixed name ("spacing", "bot-ids", …), detail says where.
struct LevelIssue {
    std::string file;
    std::string rule;
    std::string detail;
    std::string ToString() const { return file + ": " + rule + ": " + detail; }
};

// Closest two building centres may stand: one building's footprint of ground between them.
float MinBuildingSpacing();

// Rules read from the document alone: ids unique and not the golden tower's, spacing, at least one
// player building, every opponent team with a bot and every bot with buildings, bot steps that name
// existing buildings, sane scores and decision times, buildings inside the golden tower's ring, clear of
// walls, and at least one free golden tower spot.
std::vector<LevelIssue> CheckLayout(const LevelLayout& layout, const std::string& file);

// Parses the text (the loader's own parse and validation, rule "parse") and then CheckLayout.
std::vector<LevelIssue> CheckLevelText(const std::string& text, const std::string& file);

// Builds the level in a headless scene with the real loader (no bots) and checks that it loads ("load"),
// that every building can be reached from some other one (`Building::CanReachBuilding`, "reachable"),
// that the player can reach something ("player-reach") and that the golden tower finds a spot when the
// shipped tuning enables it ("golden-tower").
std::vector<LevelIssue> CheckLevelInEngine(const std::string& text, const std::string& file);

// Autoplay runs of one level, one per seed 1..seeds, by one player model.
struct LevelPlayStats {
    int runs = 0, wins = 0, losses = 0, unfinished = 0;
    double medianTime = 0;      // simulated seconds, over every run
    double medianCaptures = 0;  // captures of every team per run
    std::string problem;        // the simulator found the file unusable
    double WinRate() const { return runs ? static_cast<double>(wins) / runs : 0.0; }
};
// `catalogues` are the game flow's catalogues during the runs (null: the shipped ones); they matter because
// a level with isVariationPossible is shuffled when its level number is beyond the catalogue's count.
LevelPlayStats PlayLevel(const std::string& text, const std::string& file, EGameMode mode, int levelNumber,
                         int seeds, double seconds, const LevelCohortCategory* catalogues = nullptr,
                         AutoplayModel model = AutoplayModel::EXPERT);

// True when the player, doing nothing at all, still owns a building after `seconds` (onboarding level).
bool SurvivesIdle(const std::string& text, const std::string& file, double seconds, int seed);

// One entry of a catalogue.
struct CatalogueEntry {
    std::string catalogue;  // catalogue file name
    std::string list;       // "levelDatas", "battleModeLevelDatas", "shuffleLevelDatas" or "debugLevel"
    int index = 0;
    std::string level;  // level file name, relative to the levels folder
    EGameMode mode = EGameMode::CAMPAIGN;
    int levelNumber = 1;  // the level number it is played at
};

// Reads every catalogue and cohort file of dataDir/catalogues. Unreadable files, cohort members naming
// a missing catalogue ("cohort") and listed levels that do not exist ("missing-level") are issues.
// A catalogue whose file name holds "daily" is played in daily challenge mode.
std::vector<CatalogueEntry> ReadCatalogues(const std::filesystem::path& dataDir,
                                           std::vector<LevelIssue>& issues);

}  // namespace lf
