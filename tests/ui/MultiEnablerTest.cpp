// The pop-in of a panel's objects: each appears when the delays up to it have passed in game time, a
// closed panel stops the sequence (and switches the objects off unless told not to), and reopening starts
// it over.
#include "ui/MultiEnabler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"
#include "platform/Time.h"

namespace lf {
namespace {

// Exact binary frames, so game time adds up without rounding.
constexpr double kDt = 0.125;

class MultiEnablerTest : public test::WidgetTest {
protected:
    // A panel whose enabler lists one child per delay (children start active, as designers leave them).
    MultiEnabler* Panel(const std::vector<float>& delays) {
        panel_ = GameObject::Create("Panel");
        auto* enabler = panel_->AddComponent<MultiEnabler>();
        for (size_t i = 0; i < delays.size(); ++i) {
            GameObject* child = GameObject::Create("Item" + std::to_string(i), &panel_->transform());
            items_.push_back(child);
            enabler->objectsToEnable.push_back({child, delays[i]});
        }
        return enabler;
    }
    int ActiveCount() const {
        int n = 0;
        for (GameObject* go : items_) n += go->activeSelf();
        return n;
    }
    // The game time at which each item first showed, ticking until `until`.
    std::vector<double> AppearanceTimes(double until) {
        std::vector<double> at(items_.size(), -1);
        while (Time::time() < until - 1e-9) {
            Tick(1, kDt);
            for (size_t i = 0; i < items_.size(); ++i)
                if (at[i] < 0 && items_[i]->activeSelf()) at[i] = Time::time();
        }
        return at;
    }

    GameObject* panel_ = nullptr;
    std::vector<GameObject*> items_;
};

TEST_F(MultiEnablerTest, ItemsAppearAtTheSummedDelays) {
    struct Case {
        const char* name;
        std::vector<float> delays;
        std::vector<double> expected;  // game time of each appearance after the enabler's first frame
    };
    const std::vector<Case> cases = {
        {"one item", {0.5f}, {0.5}},
        {"delays add up", {0.5f, 0.25f, 1.0f}, {0.5, 0.75, 1.75}},
        {"equal delays", {0.25f, 0.25f, 0.25f}, {0.25, 0.5, 0.75}},
        {"a long first wait", {2.0f, 0.125f}, {2.0, 2.125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        items_.clear();
        Panel(c.delays);
        // Hidden from the first frame on, then shown one by one, the delays counting from that frame.
        Tick(1, kDt);
        const double started = Time::time();
        if (c.expected.front() > kDt) {
            EXPECT_EQ(ActiveCount(), 0);
        }
        const std::vector<double> at = AppearanceTimes(started + c.expected.back() + 0.5);
        ASSERT_EQ(at.size(), c.expected.size());
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(at[i] - started, c.expected[i], 1e-9) << "item " << i;
    }
}

TEST_F(MultiEnablerTest, GameTimeDrivesTheSequence) {
    Panel({0.5f, 0.5f});
    Tick(1, kDt);
    Time::SetTimeScale(0);
    Tick(40, kDt);  // five real seconds with the game stopped
    EXPECT_EQ(ActiveCount(), 0);
    Time::SetTimeScale(2);
    Run(0.25, kDt);  // half a second of game time
    EXPECT_EQ(ActiveCount(), 1);
}

TEST_F(MultiEnablerTest, ClosingStopsTheSequenceAndReopeningStartsOver) {
    struct Case {
        const char* name;
        bool deactivateWhenDeactivated;
        int activeWhileClosed;
    };
    const std::vector<Case> cases = {
        {"switches its objects off", true, 0},
        {"leaves them as they are", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        items_.clear();
        MultiEnabler* enabler = Panel({0.5f, 0.5f, 0.5f});
        enabler->deactivateObjsWhenDeactivated = c.deactivateWhenDeactivated;
        Run(0.75, kDt);
        EXPECT_EQ(ActiveCount(), 1);

        panel_->SetActive(false);
        Run(2.0, kDt);
        EXPECT_EQ(ActiveCount(), c.activeWhileClosed) << "nothing more appears while closed";

        // Reopened: the delays count from the opening again.
        panel_->SetActive(true);
        const double opened = Time::time();
        Run(0.375, kDt);
        EXPECT_EQ(ActiveCount(), c.activeWhileClosed);
        Run(0.125, kDt);
        EXPECT_EQ(ActiveCount(), std::max(1, c.activeWhileClosed));
        Run(1.0, kDt);
        EXPECT_EQ(ActiveCount(), 3);
        EXPECT_NEAR(Time::time() - opened, 1.5, 1e-9);
    }
}

TEST_F(MultiEnablerTest, DisablingTheEnablerStopsItToo) {
    MultiEnabler* enabler = Panel({0.25f, 0.25f});
    Run(0.375, kDt);  // the first frame and the first delay
    EXPECT_EQ(ActiveCount(), 1);
    enabler->SetEnabled(false);
    Run(1.0, kDt);
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(MultiEnablerTest, APanelShownForTheFirstTimeHidesItsObjectsAtOnce) {
    Panel({0.25f, 0.25f});
    panel_->SetActive(false);
    Tick(1, kDt);
    for (GameObject* go : items_) go->SetActive(true);  // as designed

    panel_->SetActive(true);
    EXPECT_EQ(ActiveCount(), 0) << "nothing shows before the sequence";
    Tick(1, kDt);
    EXPECT_EQ(ActiveCount(), 0);
    Run(0.25, kDt);
    EXPECT_EQ(ActiveCount(), 1);
}

TEST_F(MultiEnablerTest, WithoutDeactivateAtStartTheDesignedStateStays) {
    MultiEnabler* enabler = Panel({0.5f, 0.5f});
    enabler->deactivateObjsAtStart = false;
    items_[1]->SetActive(false);
    Tick(1, kDt);
    EXPECT_TRUE(items_[0]->activeSelf());
    EXPECT_FALSE(items_[1]->activeSelf());
    Run(1.0, kDt);
    EXPECT_EQ(ActiveCount(), 2);
}

}  // namespace
}  // namespace lf
