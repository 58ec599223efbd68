// Level catalogues: wrap-around, remote reordering (OrderedLevels and levelOrder swaps), the shuffle pool,
// by-index and battle picks, the cohort rule, catalogue files, and the shipped catalogues' content.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "levels/LevelCohortCategory.h"
#include "levels/LevelLayout.h"
#include "levels/ShuffleLevelJsonCategory.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/Tamber.h"
#include "services/RemoteConfig.h"

namespace lf {
namespace {

namespace fs = std::filesystem;

// Temporary files of this process: the same tests of several builds may run at the same time.
fs::path TempRoot() {
    // The running test's name too: under node every process has the same id, and ctest runs tests side
    // by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // current_test_info() is null when no test is running; the folder name then has only the
    // process id.
    const std::string name = test ? std::string("_") + test->test_suite_name() + "_" + test->name() : "";
    // Only builds the path, for example lf_tests_1234_CatalogueTest_CohortRuleFirstMatchWins.
    // Callers create the directories they need below it.
    return fs::temp_directory_path() / ("lf_tests_" + std::to_string(getpid()) + name);
}

// Makes n separate documents named L0, L1 and so on. The tests compare pointers, so two calls
// never give equal entries, even with the same prefix; keep the returned list to compare against.
std::vector<LevelDocumentPtr> Docs(int n, const std::string& prefix = "L") {
    std::vector<LevelDocumentPtr> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::make_shared<const LevelDocument>(prefix + std::to_string(i), "{}"));
    return v;
}

// Positions of `list` entries inside `source` (by identity), for readable expectations.
std::vector<int> Positions(const std::vector<LevelDocumentPtr>& list,
                           const std::vector<LevelDocumentPtr>& source) {
    // An entry of `list` that is not in `source` adds nothing, so an empty result means that none
    // of them came from there. A repeated entry gives its position again, which lets the reorder
    // tests see duplicates. `source` itself must hold distinct pointers, or one entry would give
    // several positions.
    std::vector<int> out;
    for (const auto& d : list)
        for (size_t i = 0; i < source.size(); ++i)
            if (source[i] == d) out.push_back(static_cast<int>(i));
    return out;
}

// Keeps the tuning of the machine out of the tests: each one starts with reset services and a
// tuning directory that has no files in it. Tests that need tuning values pass them directly or
// point Tamber at a directory of their own.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A value inherited from the shell must not reach the tests.
        unsetenv("LUMENFALL_TUNING");
        Tamber::Reset();
        RemoteConfigLoader::Reset();
        emptyTuning_ = TempRoot() / "lf_catalogue_empty_tuning";
        fs::create_directories(emptyTuning_);
        // Has to follow Tamber::Reset, so that the reset cannot undo the choice of directory.
        Tamber::SetTuningDirectory(emptyTuning_);
    }
    void TearDown() override {
        RemoteConfigLoader::Reset();
        Tamber::Reset();
        // The data directory is set by the derived fixture; clearing it here keeps it from leaking
        // into the test that reads the shipped files.
        Resources::SetDataDir({});
    }
    fs::path emptyTuning_;
};

TEST_F(CatalogueTest, CurrentLevelWrapsAroundAfterTheLastEntry) {
    LevelJsonCategory cat;
    cat._levelDatas = Docs(50);
    // The first five level numbers belong to the onboarding, so the entry is (level - 5) % 50:
    // level 54 gives 49, level 55 wraps to 0, and level 105 gives 100 % 50 = 0.
    cat._onBoardingLevelCount = 5;
    const std::pair<int, int> cases[] = {{5, 0}, {6, 1}, {54, 49}, {55, 0}, {104, 49}, {105, 0}};
    for (const auto& [level, entry] : cases) {
        auto doc = cat.GetCurrentLevelData(level, EGameMode::CAMPAIGN);
        ASSERT_NE(doc, nullptr) << level;
        EXPECT_EQ(doc, cat._levelDatas[entry]) << "level " << level;
    }
    // Numbers below the onboarding count have no entry here; null tells the caller so, rather than
    // wrapping backwards.
    for (int level : {0, 4}) EXPECT_EQ(cat.GetCurrentLevelData(level, EGameMode::CAMPAIGN), nullptr) << level;
    // A daily challenge asks the same way as the campaign.
    EXPECT_EQ(cat.GetCurrentLevelData(7, EGameMode::DAILY_CHALLENGE), cat._levelDatas[2]);
    // With no entries there is nothing to wrap around, so the length must be checked before it is
    // used as a divisor.
    EXPECT_EQ(LevelJsonCategory{}.GetCurrentLevelData(3, EGameMode::CAMPAIGN), nullptr) << "empty catalogue";
}

// The text counts from 1 while the expected positions count from 0: "3,1" picks entries 2 and 0.
// The result has only the picked entries, so it can be shorter than the catalogue or, with
// repeats, name one level twice.
TEST_F(CatalogueTest, OrderedLevelsPicksOneBasedPositions) {
    const auto levels = Docs(10);
    struct Case {
        const char* ordered;
        std::vector<int> expected;
    } cases[] = {
        {"3,1,x,99", {2, 0}},                     // x does not parse, 99 is out of range
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},     // empty: the list itself
        {"   ", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // white space: the list itself
        {"2, 2 ,10,0,-4,11", {1, 1, 9}},          // repeats allowed; 0, negatives and past the end skipped
        {"1.5,4e1,5", {4}},                       // only whole integers count
        {"99999999999,1", {0}},                   // beyond int: not a number
    };
    for (const auto& c : cases) {
        LevelOrderConfig cfg;
        cfg.IsEnabled = true;
        cfg.OrderedLevels = c.ordered;
        // The null third argument means there are no publisher swaps, so the text alone decides
        // the order.
        EXPECT_EQ(Positions(LevelJsonCategory::Reorder(levels, cfg, nullptr), levels), c.expected)
            << "OrderedLevels = \"" << c.ordered << "\"";
    }
}

// Each item is "slot=source", both counted from 0, unlike OrderedLevels. Reading from the
// unchanged list is what makes "0=1", "1=0" a swap; applied in place, the second item would read
// the value just written and give 1, 1. In the malformed case only "3=3", which changes nothing,
// and "2 = 0" with its spaces are accepted.
TEST_F(CatalogueTest, LevelOrderSwapsReadFromTheUnchangedList) {
    const auto levels = Docs(5);
    struct Case {
        std::vector<std::string> order;
        std::vector<int> expected;
    } cases[] = {
        {{"0=1", "1=0"}, {1, 0, 2, 3, 4}},
        {{"0=4"}, {4, 1, 2, 3, 4}},  // a replacement, not a swap
        {{"a=b", "1=", "=2", "3=3", "0=9", "-1=2", "1=2=3", "2 = 0"}, {0, 1, 0, 3, 4}},  // malformed skipped
        {{}, {0, 1, 2, 3, 4}},
    };
    // Left switched off, which is the condition for the swaps to be used.
    LevelOrderConfig disabled;
    for (const auto& c : cases) {
        LevelOrderRs rs;
        rs.levelOrder = c.order;
        EXPECT_EQ(Positions(LevelJsonCategory::Reorder(levels, disabled, &rs), levels), c.expected);
    }
    // With the order config switched on, the publisher's swaps do not apply.
    LevelOrderConfig enabled;
    // Switched on but with no order text, the config gives the list itself and still shuts out the
    // swaps.
    enabled.IsEnabled = true;
    LevelOrderRs rs;
    rs.levelOrder = {"0=1", "1=0"};
    EXPECT_EQ(Positions(LevelJsonCategory::Reorder(levels, enabled, &rs), levels),
              (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(CatalogueTest, ReorderUsesTheLiveTuningAndIsCachedForTheRun) {
    const fs::path dir = TempRoot() / "lf_catalogue_order_tuning";
    fs::create_directories(dir);
    // Both kinds of order are present, so the first result also shows which one wins: "2,1" gives
    // entries 1 and 0, where the swap would have given 2, 1, 2.
    std::ofstream(dir / "t.json") << R"({"LevelOrderConfig": {"IsEnabled": true, "OrderedLevels": "2,1"},
                                        "LevelOrderRs": {"levelOrder": ["0=2"]}})";
    Tamber::SetTuningDirectory(dir);
    // Loads the records from the directory set just before, so it must come after that and before
    // the catalogue is first asked for its order.
    RemoteConfigLoader::InitializeABTest();
    LevelJsonCategory cat;
    cat._levelDatas = Docs(3);
    EXPECT_EQ(Positions(cat.LevelDatasReorder(), cat._levelDatas), (std::vector<int>{1, 0}));
    // The count and the level picks follow the reordered list, not the three authored entries, so
    // wrapping happens after two levels.
    EXPECT_EQ(cat.GetLevelCount(), 2);
    EXPECT_EQ(cat.GetCurrentLevelData(0, EGameMode::CAMPAIGN), cat._levelDatas[1]);

    // Without LevelOrderConfig the record falls back to switched off, which lets the swap through
    // once the order is computed again.
    std::ofstream(dir / "t.json") << R"({"LevelOrderRs": {"levelOrder": ["0=2"]}})";
    Tamber::ReloadTuning();
    RemoteConfigLoader::InitializeABTest();
    EXPECT_EQ(cat.GetLevelCount(), 2) << "the order is computed once per run";
    // Only this call drops the cached order; reloading the tuning does not.
    cat.ClearReorderCache();
    EXPECT_EQ(Positions(cat.LevelDatasReorder(), cat._levelDatas), (std::vector<int>{2, 1, 2}));
    fs::remove_all(dir);
}

TEST_F(CatalogueTest, ShuffleCatalogueGivesTheSamePickForTheSameLevelNumber) {
    ShuffleLevelJsonCategory cat;
    cat._levelDatas = Docs(20);
    // With one onboarding level, numbers 1 to 20 go through the fixed list in order, and from 21
    // on the pick is drawn from the shuffle pool.
    cat._onBoardingLevelCount = 1;
    cat._shuffleLevelDatas = Docs(6, "pool");
    // The draw uses the working pool. LoadFile fills it from the authored one, so a catalogue
    // built by hand has to do the same.
    cat._currentShuffleLevelDatas = cat._shuffleLevelDatas;
    for (int level = 1; level <= 20; ++level) {
        // The seed differs for each level although the fixed part must not depend on it.
        Random::InitState(level);
        EXPECT_EQ(cat.GetCurrentLevelData(level, EGameMode::CAMPAIGN), cat._levelDatas[level - 1]) << level;
    }
    EXPECT_EQ(cat.GetCurrentLevelData(0, EGameMode::CAMPAIGN), nullptr);

    std::set<const LevelDocument*> seen;
    for (int level = 21; level < 60; ++level) {
        Random::InitState(level);
        auto first = cat.GetCurrentLevelData(level, EGameMode::CAMPAIGN);
        // Seeding again with the level number must repeat the draw. It also shows that a pick does
        // not use up its entry: if the first call removed the document from the pool, the second
        // could not return it.
        Random::InitState(level);
        auto again = cat.GetCurrentLevelData(level, EGameMode::CAMPAIGN);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, again) << "level " << level;
        EXPECT_FALSE(Positions({first}, cat._shuffleLevelDatas).empty()) << "picked from the pool";
        seen.insert(first.get());
    }
    // 39 seeds over six entries are enough to reach each of them; a draw whose upper end is one
    // too low would leave the count at 5.
    EXPECT_EQ(seen.size(), cat._shuffleLevelDatas.size())
        << "every pool entry, the last one too, can be picked";

    // The working pool refills from the authored pool; an empty pool gives none.
    cat._currentShuffleLevelDatas.clear();
    // Only the working pool is empty here, and the call refills it as a side effect.
    EXPECT_NE(cat.GetCurrentLevelData(30, EGameMode::CAMPAIGN), nullptr);
    // Both have to be cleared, because the call above has just filled the working pool again.
    cat._shuffleLevelDatas.clear();
    cat._currentShuffleLevelDatas.clear();
    EXPECT_EQ(cat.GetCurrentLevelData(30, EGameMode::CAMPAIGN), nullptr);
}

TEST_F(CatalogueTest, ByIndexWrapsAndBattlePicksFromItsPool) {
    LevelJsonCategory cat;
    cat._levelDatas = Docs(4);
    // Indexes count from 0 and ignore the onboarding count. Negative ones wrap from the end: -1
    // gives entry 3, where the plain C++ remainder would be -1.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {4, 0}, {9, 1}, {-1, 3}};
    for (const auto& [index, entry] : cases)
        EXPECT_EQ(cat.GetLevelDataByLevelIndex(index), cat._levelDatas[entry]) << index;

    // Checked before the pool is filled: no battle levels gives null and does not borrow from the
    // campaign list.
    EXPECT_EQ(cat.GetBattleModeLevel(), nullptr);
    cat._battleModeLevelDatas = Docs(3, "battle");
    std::set<const LevelDocument*> seen;
    for (int seed = 0; seed < 40; ++seed) {
        Random::InitState(seed);
        // In battle mode the level number plays no part; the seed alone picks the entry, which is
        // why 40 seeds with the same level 7 reach all three.
        auto doc = cat.GetCurrentLevelData(7, EGameMode::BATTLE);
        ASSERT_FALSE(Positions({doc}, cat._battleModeLevelDatas).empty());
        seen.insert(doc.get());
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CatalogueTest, CohortRuleFirstMatchWins) {
    LevelCohortCategory cohort;
    // Fields() gives each member's name with a pointer to the member, so the assignment fills the
    // cohort itself. Naming each catalogue after its field lets the test tell which one was
    // chosen.
    for (auto& [name, field] : cohort.Fields()) {
        *field = std::make_shared<LevelJsonCategory>();
        (*field)->name = name;
    }
    // The flags stand in the order Choose takes them. The rows show the precedence: mega beats
    // everything, np beats np2, and both beat n100. Within a progression, small beats popup.
    // Without one, n100 comes before small and popup, and these before the last pair, where order
    // and use100 must both be set or the control catalogue is played.
    struct Case {
        bool mega, np, np2, n100, small, popup, order, use100;
        const char* expected;
    } cases[] = {
        {true, true, true, true, true, true, true, true, "multiplayerMorePlayerCategory"},
        {false, true, false, false, true, true, false, false,
         "smallOnBoardingAndNewProgressionLevelCategory"},
        {false, true, false, false, false, true, false, false,
         "longOnBoardingAndNewProgressionLevelCategory"},
        {false, true, true, false, false, false, false, false, "newProgressionLevelCategory"},
        {false, false, true, false, true, false, false, false,
         "smallOnBoardingAndNewProgression2LevelCategory"},
        {false, false, true, false, false, true, false, false,
         "longOnBoardingAndNewProgression2LevelCategory"},
        {false, false, true, false, false, false, false, false, "newProgression2LevelCategory"},
        {false, false, false, true, true, false, false, false, "newLevels100"},
        {false, false, false, false, true, true, false, false, "smallOnBoardingCategory"},
        {false, false, false, false, false, true, true, true, "longOnBoardingCategory"},
        {false, false, false, false, false, false, true, true, "new100LevelsCategory"},
        {false, false, false, false, false, false, true, false, "controlLevelCategory"},
        {false, false, false, false, false, false, false, true, "controlLevelCategory"},
    };
    for (const auto& c : cases) {
        const LevelJsonCategory* cat =
            cohort.Choose(c.mega, c.np, c.np2, c.n100, c.small, c.popup, c.order, c.use100);
        // Stops before the name is read through the pointer.
        ASSERT_NE(cat, nullptr);
        EXPECT_EQ(cat->name, c.expected);
    }
    // The flag for this group is still set in the next call, so the rule picks the emptied field
    // and has to replace it.
    cohort.multiplayerMorePlayerCategory.reset();
    EXPECT_EQ(cohort.Choose(true, false, false, false, false, false, false, false)->name,
              "controlLevelCategory")
        << "a group without a catalogue plays the control one";
}

// Adds a data directory with three small level files, so catalogue files can be written and loaded
// without touching the shipped ones.
class CatalogueFileTest : public CatalogueTest {
protected:
    void SetUp() override {
        // The base comes first, because it resets the services that the lines below then
        // configure.
        CatalogueTest::SetUp();
        data_ = TempRoot() / "lf_catalogue_files";
        // Clears what an interrupted earlier run may have left, so that a file meant to be missing
        // really is.
        fs::remove_all(data_);
        fs::create_directories(data_ / "levels");
        fs::create_directories(data_ / "catalogues");
        // "{}" is enough, as loading a catalogue keeps the text of a level without checking that
        // it describes a valid one.
        for (const char* n : {"a.json", "b.json", "c.json"}) std::ofstream(data_ / "levels" / n) << "{}";
        Resources::SetDataDir(data_);
        unsetenv("LUMENFALL_DATA");
    }
    void TearDown() override {
        // The base lets go of the data directory before it is deleted.
        CatalogueTest::TearDown();
        fs::remove_all(data_);
    }
    // Replaces an existing file, which the cohort test uses to change its catalogue list. The
    // folder must already exist, since a stream does not create it and a failed write is not
    // reported here.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(data_ / rel) << text; }
    fs::path data_;
};

TEST_F(CatalogueFileTest, ReadsListsInOrderAndDetectsShuffleCatalogues) {
    Write("catalogues/plain.json",
          R"({"onBoardingLevelCount": 2, "levelDatas": ["b.json", "a.json", "missing.json"],
                                       "battleModeLevelDatas": ["c.json"], "extra": true})");
    // Must exist before the load to catch its messages.
    LogCapture log;
    auto cat = LevelJsonCategory::LoadFile("catalogues/plain.json");
    ASSERT_NE(cat, nullptr);
    // The presence of a shuffle list in the file decides the type; this one has none. The unknown
    // key "extra" does not stop the load.
    EXPECT_EQ(dynamic_cast<ShuffleLevelJsonCategory*>(cat.get()), nullptr);
    EXPECT_EQ(cat->_onBoardingLevelCount, 2);
    // Dropping the missing entry would shift every level after it to another number. The size is
    // asserted because the next lines index the list.
    ASSERT_EQ(cat->_levelDatas.size(), 3u) << "a missing file keeps its place";
    EXPECT_EQ(cat->_levelDatas[0]->Name(), "b.json");
    EXPECT_EQ(cat->_levelDatas[1]->Name(), "a.json");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "missing.json"));
    EXPECT_EQ(cat->_levelDatas[0]->Text(), "{}");
    EXPECT_EQ(cat->_battleModeLevelDatas.at(0)->Name(), "c.json");

    Write("catalogues/shuffle.json",
          R"({"levelDatas": ["a.json"], "shuffleLevelDatas": ["b.json", "c.json"]})");
    auto shuffle = LevelJsonCategory::LoadFile("catalogues/shuffle.json");
    auto* s = dynamic_cast<ShuffleLevelJsonCategory*>(shuffle.get());
    // The file has no onboarding count or battle list either, and loads all the same.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_shuffleLevelDatas.size(), 2u);
    EXPECT_EQ(s->_currentShuffleLevelDatas.size(), 2u) << "the working pool starts as a copy";
}

TEST_F(CatalogueFileTest, BrokenCatalogueFilesAreReportedWithTheirName) {
    Write("catalogues/broken.json", "{\"levelDatas\": [\"a.json\",]}");
    Write("catalogues/array.json", "[1, 2]");
    LogCapture log;
    EXPECT_EQ(LevelJsonCategory::LoadFile("catalogues/broken.json"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken.json:1:"));
    // Valid JSON, but a catalogue has to be an object at the top.
    EXPECT_EQ(LevelJsonCategory::LoadFile("catalogues/array.json"), nullptr);
    EXPECT_EQ(LevelJsonCategory::LoadFile("catalogues/none.json"), nullptr);
    // A path that climbs out of the data directory gives null like the other failures.
    EXPECT_EQ(LevelJsonCategory::LoadFile("../outside.json"), nullptr);
}

TEST_F(CatalogueFileTest, CohortFileFallsBackToTheControlCatalogue) {
    Write("catalogues/control.json", R"({"levelDatas": ["a.json", "b.json"]})");
    Write("catalogues/other.json", R"({"levelDatas": ["c.json"]})");
    // Two ways for a group to fail: a file that does not exist and a value that is not a string.
    Write("catalogues/cohorts.json", R"({"controlLevelCategory": "control.json", "newLevels100": "other.json",
                                         "smallOnBoardingCategory": "nowhere.json", "longOnBoardingCategory": 3})");
    LogCapture log;
    auto cohort = LevelCohortCategory::LoadFile();
    ASSERT_NE(cohort, nullptr);
    EXPECT_EQ(cohort->newLevels100->_levelDatas.size(), 1u);
    // The group shares the control catalogue's object rather than getting a copy, so a change made
    // through one is seen through the other.
    EXPECT_EQ(cohort->smallOnBoardingCategory, cohort->controlLevelCategory);
    EXPECT_EQ(cohort->longOnBoardingCategory, cohort->controlLevelCategory);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "longOnBoardingCategory"));

    // The listed catalogue is a good one, yet the whole load fails, because Choose depends on a
    // control catalogue being there.
    Write("catalogues/cohorts.json", R"({"newLevels100": "other.json"})");
    EXPECT_EQ(LevelCohortCategory::LoadFile(), nullptr) << "no control catalogue: nothing to fall back to";
}

// The shipped content: every catalogue of every group loads, and every level it names is a valid level file.
TEST_F(CatalogueTest, ShippedCataloguesListOnlyValidLevels) {
    // No data directory is set in this test, so the default one with the shipped files is read.
    LogCapture log;
    auto cohort = LevelCohortCategory::LoadFile();
    ASSERT_NE(cohort, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "every group names its catalogue";
    EXPECT_GE(cohort->controlLevelCategory->_levelDatas.size(), 12u);
    EXPECT_GE(cohort->controlLevelCategory->_battleModeLevelDatas.size(), 3u);
    // Groups can name the same level, so each file name is parsed and checked once.
    std::set<std::string> checked;
    for (auto& [name, field] : cohort->Fields()) {
        ASSERT_NE(*field, nullptr) << name;
        // A copy, so that appending the other pools does not lengthen the catalogue's own list.
        std::vector<LevelDocumentPtr> all = (*field)->_levelDatas;
        all.insert(all.end(), (*field)->_battleModeLevelDatas.begin(), (*field)->_battleModeLevelDatas.end());
        // Only this type has a shuffle pool; leaving it out would let a broken level there go
        // unnoticed.
        if (auto* s = dynamic_cast<ShuffleLevelJsonCategory*>(field->get()))
            all.insert(all.end(), s->_shuffleLevelDatas.begin(), s->_shuffleLevelDatas.end());
        for (const auto& doc : all) {
            if (!checked.insert(doc->Name()).second) continue;
            std::string error;
            auto layout = LevelLayout::Parse(doc->Text(), doc->Name(), &error);
            // The layout is dereferenced from here on, so a parse failure ends the test with the
            // parser's message.
            ASSERT_TRUE(layout) << error;
            EXPECT_EQ(layout->Validate(), "") << doc->Name();
            const LevelDescription d = layout->Describe();
            EXPECT_GE(d.playerCount, 2) << doc->Name() << " has an opponent";
            int blue = 0;
            // The comparison counts as 0 or 1, so the sum is the number of blue buildings.
            for (const auto& b : layout->buildings) blue += b.Team() == BuildingTeam::BLUE;
            EXPECT_GE(blue, 1) << doc->Name() << " has a player building";
        }
    }
    // The built-in first level is a level file too.
    std::string error;
    // Loaded by its path, because the loop above reaches only levels that a catalogue names. It is
    // parsed but not put through the other checks.
    auto first = Resources::LoadText("levels/Level_0.json");
    ASSERT_TRUE(first);
    ASSERT_TRUE(LevelLayout::Parse(*first, "Level_0.json", &error)) << error;
}

}  // namespace
}  // namespace lf
