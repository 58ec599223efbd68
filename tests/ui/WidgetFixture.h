// A fresh world for the widget tests: the UI toolkit's fixture (test atlas, null text shaper, a 1080 x 1920
// screen, pointer helpers) plus the shared state widgets read: applied activator keys, the tuning
// records, the game flow's events and the shared random generator.
#pragma once

#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/UiFixture.h"
#include "progression/GameManager.h"
#include "services/Tuning.h"
#include "util/ObjectActivator.h"

namespace lf::test {

class WidgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetShared();
    }
    void TearDown() override {
        UiTest::TearDown();
        ResetShared();
    }
    // Runs frames until `seconds` of game time have passed (frames of `dt`).
    static void Run(double seconds, double dt = kFrame) {
        const int frames = static_cast<int>(seconds / dt + 0.5);
        Tick(frames, dt);
    }

private:
    static void ResetShared() {
        ObjectActivator::Reset();
        RemoteConfigLoader::Reset();
        GameManager::ResetShared();
        Random::InitState(0);
    }
};

}  // namespace lf::test
