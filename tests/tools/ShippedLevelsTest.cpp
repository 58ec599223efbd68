// The shipped level content as the game reads it: the draft cohort file and the daily set load with the
// game's own catalogue loader, every experiment group gets a catalogue, and the sets are as large as the
// modes need.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "levels/LevelCohortCategory.h"
#include "levels/LevelJsonCategory.h"
#include "levels/LevelLayout.h"
#include "platform/Log.h"

namespace lf {
namespace {

TEST(ShippedLevels, DraftCataloguesLoadWithTheGamesLoader) {
    LogCapture capture;
    auto cohorts = LevelCohortCategory::LoadFile("catalogues/cohorts.json");
    ASSERT_TRUE(cohorts);
    for (auto& [field, category] : cohorts->Fields()) {
        ASSERT_TRUE(*category) << field;
        EXPECT_GE((*category)->GetLevelCount(), 35) << field;
        EXPECT_FALSE((*category)->_battleModeLevelDatas.empty()) << field;
    }
    EXPECT_EQ(cohorts->controlLevelCategory->GetLevelCount(), 100);
    EXPECT_EQ(cohorts->controlLevelCategory->_battleModeLevelDatas.size(), 20u);
    EXPECT_EQ(cohorts->new100LevelsCategory->GetLevelCount(), 100);
    // A hundred levels, not fewer levels listed twice.
    std::set<std::string> names;
    for (const auto& doc : cohorts->new100LevelsCategory->LevelDatasReorder()) names.insert(doc->Name());
    EXPECT_EQ(names.size(), 100u);

    auto daily = LevelJsonCategory::LoadFile("catalogues/daily.json");
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->GetLevelCount(), 31);  // one challenge for every day of the longest month
    // Every listed document is a level the loader accepts.
    for (const auto& doc : daily->LevelDatasReorder()) {
        std::string error;
        EXPECT_TRUE(LevelLayout::Parse(doc->Text(), doc->Name(), &error)) << error;
    }
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace lf
