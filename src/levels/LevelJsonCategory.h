// Level catalogues: ordered lists of level documents for one experiment group of the tuning. A catalogue
// answers which document the campaign plays at a level number (after remote reordering, wrapping around
// after its last entry), which document battle mode plays, and which document sits at an index.
//
// Catalogues are data files under data/catalogues/ that list level documents (files under data/levels/)
// by name, so content is added without code changes:
//
//   { "onBoardingLevelCount": 1,
//     "levelDatas": ["level_001.json", "level_002.json"],
//     "battleModeLevelDatas": ["battle_001.json"],
//     "shuffleLevelDatas": ["level_010.json"],     // optional: makes it a ShuffleLevelJsonCategory
//     "debugLevel": "level_001.json" }             // optional, not used by the game
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/GameTypes.h"

namespace lf {

struct LevelOrderConfig;
struct LevelOrderRs;

// One level document: its file name (relative to data/levels/) and its text, read on first use.
class LevelDocument {
public:
    LevelDocument() = default;
    explicit LevelDocument(std::string name) : name_(std::move(name)) {}
    // A document whose text is already known (tests, generated levels).
    LevelDocument(std::string name, std::string text)
        : name_(std::move(name)), text_(std::move(text)), loaded_(true) {}

    const std::string& Name() const { return name_; }
    // The document text; empty (after a logged error) when the file cannot be read.
    const std::string& Text() const;
    // Path of the file relative to the data folder ("levels/<name>").
    std::string RelativePath() const { return "levels/" + name_; }

    friend bool operator==(const LevelDocument& a, const LevelDocument& b) { return a.name_ == b.name_; }

private:
    std::string name_;
    mutable std::string text_;
    mutable bool loaded_ = false;
};

using LevelDocumentPtr = std::shared_ptr<const LevelDocument>;

class LevelJsonCategory {
public:
    LevelJsonCategory() = default;
    virtual ~LevelJsonCategory() = default;

    // Reads a catalogue file (path relative to the data folder, e.g. "catalogues/control.json"); a
    // catalogue with "shuffleLevelDatas" is a ShuffleLevelJsonCategory. Null (after a logged error naming
    // the file) when it cannot be read; a listed level that does not exist is logged and kept, so the
    // positions of the others do not move.
    static std::shared_ptr<LevelJsonCategory> LoadFile(std::string_view relPath);

    // ---- data -----------------------------------------------------------------------------------------
    int _onBoardingLevelCount = 0;
    std::vector<LevelDocumentPtr> _levelDatas;
    std::vector<LevelDocumentPtr> _battleModeLevelDatas;
    LevelDocumentPtr debugLevel;
    std::string name;  // the catalogue's file name, for logs

    // The campaign list after remote reordering, computed on first use with the live tuning
    // (LevelOrderConfig from the loader, LevelOrderRs from the SDK) and then kept for the run.
    const std::vector<LevelDocumentPtr>& LevelDatasReorder() const;
    // The reordering rule itself, for a given tuning (rs may be null: no publisher record).
    static std::vector<LevelDocumentPtr> Reorder(const std::vector<LevelDocumentPtr>& levels,
                                                 const LevelOrderConfig& config, const LevelOrderRs* rs);
    // Forgets the cached order, so the next use computes it again (tests, a reloaded tuning).
    void ClearReorderCache() const { _levelDatasReorder.clear(); }

    // ---- queries ----------------------------------------------------------------------------------------
    // The document of a level number in a mode (the game flow passes its LevelProgress and mode); none
    // when the level number is below the onboarding count.
    virtual LevelDocumentPtr GetCurrentLevelData(int levelProgress, EGameMode mode) const;
    LevelDocumentPtr GetLevelDataByLevelIndex(int index) const;
    int GetLevelCount() const { return static_cast<int>(LevelDatasReorder().size()); }
    // A uniformly random battle document (shared generator); none when the pool is empty.
    LevelDocumentPtr GetBattleModeLevel() const;

protected:
    mutable std::vector<LevelDocumentPtr> _levelDatasReorder;
};

}  // namespace lf
