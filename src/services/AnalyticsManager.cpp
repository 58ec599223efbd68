// The analytics relay: forwards events and game start and end to the SDK facade.
#include "services/AnalyticsManager.h"

namespace lf {

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<std::string>& AnalyticsManager::Providers() {
    static const std::vector<std::string> providers = {"Mixpanel", "GameAnalytics", "Tamber"};
    return providers;
}

// Each public entry point that uses the count or the SDK calls this first; after the first call it
// costs one test.
void AnalyticsManager::EnsureStarted() {
    if (s_started) return;
    s_started = true;
    s_GameCount = Tamber::GetGamesPlayedCount();
}

int AnalyticsManager::GameCount() {
    EnsureStarted();
    return s_GameCount;
}

void AnalyticsManager::SendEvent(const AnalyticsData& data) {
    EnsureStarted();
    Tamber::TrackCustomEvent(data.Key(), data.EventProperties(), Providers());
}

void AnalyticsManager::OnGameStart(int levelNumber, const AnalyticsProperties& properties) {
    EnsureStarted();
    Tamber::OnGameStarted(levelNumber, properties);
}

void AnalyticsManager::OnGameFinished(bool levelComplete, int score, int levelNumber,
                                      const AnalyticsProperties& properties) {
    // The count is read before the SDK hears of this result, so a finish that is the first use
    // cannot alter it.
    EnsureStarted();
    Tamber::OnGameFinished(levelComplete, score, levelNumber, properties);
}

// The next call through the relay reads the count afresh.
void AnalyticsManager::Reset() {
    s_started = false;
    s_GameCount = 0;
}

}  // namespace lf
