// The analytics relay: events reach the SDK addressed to its three services, game start and end are
// forwarded, and the game count is read once, at first use.
#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/PreferenceStore.h"

namespace lf {
namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tamber::Reset();
        AnalyticsManager::Reset();
        PreferenceStore::OpenInMemory();
        Tamber::SetClock([] { return 100.0; });
        Tamber::OnAnalyticsEvent() += [this](const AnalyticsEvent& e) { events.push_back(e); };
    }
    void TearDown() override {
        Tamber::Reset();
        AnalyticsManager::Reset();
        PreferenceStore::Close();
    }
    std::vector<AnalyticsEvent> events;
};

TEST_F(AnalyticsTest, SendEventAddressesTheThreeServicesInOrder) {
    AnalyticsData data("rv_coins_multiplier", {{"level_number", 4}, {"coins_earned", 37.5f}});
    data.Add("rv_watched", true).Add("level_number", 5);  // Add replaces a property of the same name
    AnalyticsManager::SendEvent(data);

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "rv_coins_multiplier");
    EXPECT_EQ(events[0].providers, (std::vector<std::string>{"Mixpanel", "GameAnalytics", "Tamber"}));
    const AnalyticsProperties expected = {{"level_number", 5}, {"coins_earned", 37.5f}, {"rv_watched", true}};
    EXPECT_EQ(events[0].properties, expected);
    EXPECT_EQ(data.Key(), "rv_coins_multiplier");
    EXPECT_EQ(data.EventProperties(), expected);
}

TEST_F(AnalyticsTest, GameStartAndEndGoToTheSdk) {
    AnalyticsManager::OnGameStart(7, {{"mode", "BATTLE"}});
    AnalyticsManager::OnGameFinished(false, 12, 7, {{"mode", "BATTLE"}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "game_started");
    EXPECT_EQ(events[0].properties.at("level_number"), AnalyticsValue(7));
    EXPECT_EQ(events[0].properties.at("mode"), AnalyticsValue("BATTLE"));
    EXPECT_EQ(events[1].name, "game_finished");
    EXPECT_EQ(events[1].properties.at("level_complete"), AnalyticsValue(false));
    EXPECT_EQ(events[1].properties.at("score"), AnalyticsValue(12));
    EXPECT_EQ(Tamber::GetGamesPlayedCount(), 1);
}

TEST_F(AnalyticsTest, GameCountIsReadOnceAtFirstUse) {
    PreferenceStore::SetInt(Tamber::kGamesPlayedKey, 4);
    // Any first use reads it: here a plain event.
    AnalyticsManager::SendEvent(AnalyticsData("region_unlocked"));
    EXPECT_EQ(AnalyticsManager::s_GameCount, 4);

    // Games finished later in the run count in the SDK but not in the relay's copy.
    AnalyticsManager::OnGameFinished(true, 10, 1);
    EXPECT_EQ(Tamber::GetGamesPlayedCount(), 5);
    EXPECT_EQ(AnalyticsManager::GameCount(), 4);

    // The next run reads the new count.
    AnalyticsManager::Reset();
    EXPECT_EQ(AnalyticsManager::GameCount(), 5);
}

TEST_F(AnalyticsTest, FirstUseByGameFinishedReadsTheCountBeforeCountingIt) {
    PreferenceStore::SetInt(Tamber::kGamesPlayedKey, 2);
    AnalyticsManager::OnGameFinished(true, 1, 1);
    EXPECT_EQ(AnalyticsManager::s_GameCount, 2);
    EXPECT_EQ(Tamber::GetGamesPlayedCount(), 3);
}

}  // namespace
}  // namespace lf
