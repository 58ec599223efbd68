// Choosing a brain config by battle difficulty, and the shipped designer data in data/ai/.
#include <gtest/gtest.h>

#include "ai/BattleDifficulty.h"
#include "ai/BotManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {
namespace {

class BotManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override {
        SetBotFallbackGameMode(EGameMode::CAMPAIGN);
        BattleDifficulty::SetOverride(std::nullopt);
        Engine::Reset();
    }
    static BotActionData Entry(ValueCurve curve, int capacity, std::string name) {
        BotActionConfig c;
        c.reflexionPowerCurve = std::move(curve);
        c.maxDecisionCapacity = capacity;
        return BotActionData(std::move(c), std::move(name));
    }
};

TEST_F(BotManagerTest, PicksTheHighestCurveAndKeepsTheEarlierEntryOnTies) {
    BotManager& m = BotManager::GetOrCreate();
    m.SetActionDatas({
        Entry(ValueCurve::Linear(0, 1, 10, 0), 1, "falls"),  // 1 at 0, 0 at 10
        Entry(ValueCurve::Linear(0, 0, 10, 1), 2, "rises"),  // 0 at 0, 1 at 10
        Entry(ValueCurve::Linear(0, 0, 10, 1), 3, "rises again"),
        Entry(ValueCurve::Constant(-5), 4, "never"),
    });
    struct Case {
        float v;
        int index;
    };
    for (Case c : {Case{0, 0}, Case{2, 0}, Case{5, 0} /* tie: the earlier */, Case{7, 1} /* tie with 2 */,
                   Case{10, 1}, Case{20, 1}})
        EXPECT_EQ(m.ChooseActionDataIndex(c.v), c.index) << "difficulty " << c.v;

    // No offset above 0: the first entry.
    m.SetActionDatas({Entry(ValueCurve::Constant(0), 1, "a"), Entry(ValueCurve::Constant(-1), 2, "b")});
    EXPECT_EQ(m.ChooseActionDataIndex(3), 0);
}

TEST_F(BotManagerTest, CampaignGetsNoConfigAndTheOtherModesGetTheChosenOne) {
    BotManager& m = BotManager::GetOrCreate();
    m.SetActionDatas({Entry(ValueCurve::Linear(0, 1, 10, 0), 11, "low"),
                      Entry(ValueCurve::Linear(0, 0, 10, 1), 22, "high")});
    BattleDifficulty::SetOverride(9.f);
    SetBotFallbackGameMode(EGameMode::CAMPAIGN);
    EXPECT_FALSE(m.GetSetuppedActionConfig().has_value());
    for (EGameMode mode : {EGameMode::BATTLE, EGameMode::DAILY_CHALLENGE}) {
        SetBotFallbackGameMode(mode);
        auto c = m.GetSetuppedActionConfig();
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->maxDecisionCapacity, 22);
    }
    BattleDifficulty::SetOverride(1.f);
    EXPECT_EQ(m.GetSetuppedActionConfig()->maxDecisionCapacity, 11);
}

TEST_F(BotManagerTest, AnEmptyConfigListIsReportedAndFallsBackToTheLevelFile) {
    BotManager& m = BotManager::GetOrCreate();
    m.SetActionDatas({});
    SetBotFallbackGameMode(EGameMode::BATTLE);
    LogCapture log;
    EXPECT_FALSE(m.GetSetuppedActionConfig().has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no bot action data"));
    EXPECT_EQ(m.ChooseActionDataIndex(1), -1);
}

// The shipped list: five configs from gentle to ruthless, picked in that order as the difficulty rises,
// with the weighting part (0..1) of every curve at or below the gentle one, so low and negative
// difficulty values keep the gentle config.
TEST_F(BotManagerTest, ShippedConfigsRiseFromGentleToRuthless) {
    BotManager& m = BotManager::GetOrCreate();
    const auto& datas = m.botActionDatas();
    ASSERT_GE(datas.size(), 5u);
    EXPECT_EQ(datas.front().name, "gentle");
    EXPECT_EQ(datas.back().name, "ruthless");

    int previous = -1;
    for (float v = -5; v <= 12; v += 0.05f) {
        const int chosen = m.ChooseActionDataIndex(v);
        ASSERT_GE(chosen, previous) << "the choice went back down at difficulty " << v;
        previous = chosen;
    }
    EXPECT_EQ(m.ChooseActionDataIndex(-3), 0);
    EXPECT_EQ(m.ChooseActionDataIndex(0.5f), 0);
    EXPECT_EQ(m.ChooseActionDataIndex(2), 0);
    for (size_t i = 1; i < datas.size(); ++i)
        EXPECT_EQ(m.ChooseActionDataIndex(2.f + static_cast<float>(i)), static_cast<int>(i)) << datas[i].name;
    EXPECT_EQ(m.ChooseActionDataIndex(50), static_cast<int>(datas.size()) - 1);

    // Harder configs start no later and hold no larger a budget (a small budget keeps a bot's buildings
    // on the same few targets, which is what makes it strong); none has a budget that never acts.
    for (size_t i = 0; i < datas.size(); ++i) {
        const auto& c = datas[i].BotActionConfig();
        EXPECT_TRUE(c.maxDecisionCapacity > 0 || c.maxDecisionCapacity == -1) << datas[i].name;
        EXPECT_LE(c.decisionMakingTimeRange.min, c.decisionMakingTimeRange.max) << datas[i].name;
        if (i == 0) continue;
        const auto& easier = datas[i - 1].BotActionConfig();
        EXPECT_LE(c.startDecisionMakingTimeRange.max, easier.startDecisionMakingTimeRange.max)
            << datas[i].name;
        const auto budget = [](int b) { return b == -1 ? 1 << 20 : b; };
        EXPECT_LE(budget(c.maxDecisionCapacity), budget(easier.maxDecisionCapacity)) << datas[i].name;
    }
}

TEST_F(BotManagerTest, ShippedDecisionConfigValuesWeakTargetsAndStrongTypes) {
    const BotDecisionConfig& c = BotManager::GetOrCreate().CurrentDecisionConfig();
    EXPECT_GT(c.decisionValueFactor, 0);
    EXPECT_GT(c.conquerBuildingFactor, 1);
    EXPECT_GT(c.defendBuildingFactor, 1);
    EXPECT_GT(c.GetBuildingScoreValue(0.1f, false), c.GetBuildingScoreValue(0.9f, false));
    EXPECT_GT(c.GetBuildingScoreValue(0.1f, true), c.GetBuildingScoreValue(1.0f, true));
    EXPECT_GT(c.GetBuildingTypeDecisionValue(BuildingType::ATTACK_AND_DEFENSE),
              c.GetBuildingTypeDecisionValue(BuildingType::REGULAR));
    // The golden tower links only with the player: worth nothing to a bot.
    EXPECT_EQ(c.GetBuildingTypeDecisionValue(BuildingType::GOLDEN), 0);
}

TEST_F(BotManagerTest, MissingDesignerFilesAreReportedNotFatal) {
    BotManager& m = BotManager::GetOrCreate();
    Resources::SetDataDir("/nonexistent-lumenfall-data");
    LogCapture log;
    m.LoadDesignerData();
    Resources::SetDataDir({});
    EXPECT_TRUE(m.botActionDatas().empty());
    EXPECT_GT(log.Count(LogLevel::Error), 0);
    m.LoadDesignerData();
    EXPECT_FALSE(m.botActionDatas().empty());
}

TEST(BattleDifficultyTest, OverrideBeatsProviderBeatsDefault) {
    BattleDifficulty::SetOverride(std::nullopt);
    BattleDifficulty::SetProvider(nullptr);
    EXPECT_EQ(BattleDifficulty::Current(), BattleDifficulty::kDefault);
    BattleDifficulty::SetProvider([] { return 4.5f; });
    EXPECT_EQ(BattleDifficulty::Current(), 4.5f);
    BattleDifficulty::SetOverride(7.f);
    EXPECT_EQ(BattleDifficulty::Current(), 7.f);
    BattleDifficulty::SetOverride(std::nullopt);
    BattleDifficulty::SetProvider(nullptr);
}

}  // namespace
}  // namespace lf
