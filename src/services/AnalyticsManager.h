// The game's analytics relay: every Part sends its events through here, and the relay hands them to the
// SDK addressed to its three analytics services.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Tamber.h"

namespace lf {

// One analytics event: its name (`Key`) and its properties by name.
class AnalyticsData {
public:
    AnalyticsData() = default;
    explicit AnalyticsData(std::string key, AnalyticsProperties eventProperties = {})
        : _key(std::move(key)), _eventProperties(std::move(eventProperties)) {}

    const std::string& Key() const { return _key; }
    void SetKey(std::string key) { _key = std::move(key); }
    const AnalyticsProperties& EventProperties() const { return _eventProperties; }
    AnalyticsProperties& EventProperties() { return _eventProperties; }
    // Sets one property (replacing one of the same name) and returns the event, for chaining.
    AnalyticsData& Add(std::string name, AnalyticsValue value) {
        _eventProperties.insert_or_assign(std::move(name), std::move(value));
        return *this;
    }

private:
    std::string _key;
    AnalyticsProperties _eventProperties;
};

class AnalyticsManager {
public:
    // The services every custom event is addressed to, in this order.
    static const std::vector<std::string>& Providers();

    static void SendEvent(const AnalyticsData& data);
    static void OnGameStart(int levelNumber, const AnalyticsProperties& properties = {});
    static void OnGameFinished(bool levelComplete, int score, int levelNumber,
                               const AnalyticsProperties& properties = {});

    // The SDK's games-played count as it was when the relay was first used; events send it as
    // "game_count". It is read once per run: games finished later in the run do not change it.
    static int GameCount();
    static inline int s_GameCount = 0;

    // Forgets the first-use read (tests, and the simulator between runs).
    static void Reset();

private:
    static void EnsureStarted();
    static inline bool s_started = false;
};

}  // namespace lf
