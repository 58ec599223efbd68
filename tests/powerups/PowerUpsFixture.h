// Battle tests with the power-up layer: power-ups switched on with the record's defaults, the layer
// installed for every level, a simulated clock (the cooldowns read it) and a recording notification
// sender.
#pragma once

#include <string>
#include <vector>

#include "battle/BattleFixture.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "powerups/PowerUpData.h"
#include "powerups/PowerUpEffects.h"
#include "powerups/PowerUpManager.h"
#include "powerups/PowerUpsFeature.h"
#include "services/NotificationManager.h"
#include "services/tuning/PowerUpsConfig.h"

namespace lf {

class PowerUpsFixture : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        PowerUpsFeature::Install();
        PowerUpData::ResetRegistry();
        PowerUpManager::ResetListeners();
        PowerUpBase::EffectApplied.Clear();
        NotificationManager::Reset();
        Clock::ParseDate("2026-01-01T12:00:00", start);
        Clock::SetSimulated(start);
        Enable();
        analytics = Tamber::OnAnalyticsEvent().Add([this](const AnalyticsEvent& e) { sent.push_back(e); });
    }
    void TearDown() override {
        Tamber::OnAnalyticsEvent().Remove(analytics);
        PowerUpManager::ResetListeners();
        PowerUpBase::EffectApplied.Clear();
        NotificationManager::Reset();
        PowerUpData::ResetRegistry();
        Clock::SetReal();
        BattleFixture::TearDown();
    }

    // Power-ups on with the record's defaults, changed by `edit`.
    template <class Edit>
    void Enable(Edit edit) {
        PowerUpsConfig c;
        c.IsEnabled = true;
        edit(c);
        RemoteConfigLoader::Set(c);
    }
    void Enable() {
        Enable([](PowerUpsConfig&) {});
    }
    // Play started at this campaign level.
    void PlayAtLevel(int levelProgress) {
        level()->context.levelProgress = levelProgress;
        Play();
        level()->SetAllBuildingsCanUpdate(false);  // scores change only by what a test does
    }
    // Seconds of frames; the simulated clock moves with them.
    void Wait(float seconds) { Run(seconds); }
    // The clock jumps by `seconds` (negative: set back), without running frames.
    static void ShiftClock(double seconds) {
        auto span = [](double s) {
            return std::chrono::duration_cast<DateTime::duration>(std::chrono::duration<double>(s));
        };
        Clock::SetSimulated(Clock::Now() + span(seconds) - span(Time::unscaledTime()));
    }
    static PowerUpData& Data(PowerUpType t) {
        PowerUpData* d = PowerUpData::FindByType(t);
        EXPECT_NE(d, nullptr) << PowerUpTypeName(t);
        return *d;
    }
    std::vector<std::string> SentNames() const {
        std::vector<std::string> names;
        for (const AnalyticsEvent& e : sent) names.push_back(e.name);
        return names;
    }

    DateTime start{};
    int analytics = 0;
    std::vector<AnalyticsEvent> sent;
};

}  // namespace lf
