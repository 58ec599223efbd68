// Phased events: listeners run phase by phase, one phase can be raised alone, and a listener whose owner
// object is gone is skipped instead of running against a dead object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/PhasedEvent.h"

namespace lf {
namespace {

enum class Step { First, Second, Third };

TEST(PhasedEventTest, PhasesRunInOrderWhateverTheOrderOfSubscription) {
    PhasedEvent<Step, int> e;
    std::vector<std::string> calls;
    e.Add(Step::Third, "c", [&](int v) { calls.push_back("c" + std::to_string(v)); });
    e.Add(Step::First, "a1", [&](int v) { calls.push_back("a1-" + std::to_string(v)); });
    e.Add(Step::Second, "b", [&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Add(Step::First, "a2", [&](int v) { calls.push_back("a2-" + std::to_string(v)); });
    e.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1-7", "a2-7", "b7", "c7"}));
    calls.clear();
    e.InvokePhase(Step::Second, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b1"}));
    const auto subs = e.Subscriptions();
    ASSERT_EQ(subs.size(), 4u);
    EXPECT_EQ(subs[3].name, "c");
    EXPECT_EQ(subs[3].phase, Step::Third);
}

TEST(PhasedEventTest, AListenerAddedOrRemovedWhileRaisingWaitsOrIsSkipped) {
    PhasedEvent<Step> e;
    std::vector<std::string> calls;
    int later = 0;
    e.Add(Step::First, "adds", [&] {
        calls.push_back("adds");
        e.Add(Step::Second, "late", [&] { ++later; });
    });
    const int victim = e.Add(Step::Third, "victim", [&] { calls.push_back("victim"); });
    e.Add(Step::Second, "remover", [&] {
        calls.push_back("remover");
        e.Remove(victim);
    });
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"adds", "remover"}));
    EXPECT_EQ(later, 0);
    e.Invoke();
    EXPECT_EQ(later, 1);
}

class PhasedEventOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

// The owner is destroyed while the event waits to be raised (a screen that closed before the level
// ended): its listener is skipped and dropped, and the others still run.
TEST_F(PhasedEventOwnerTest, AListenerOfADestroyedOwnerIsSkipped) {
    PhasedEvent<Step, const std::string&> e;
    GameObject* screen = GameObject::Create("screen");
    GameObject* keeper = GameObject::Create("keeper");
    std::vector<std::string> calls;
    // The listener reads its owner: run against a destroyed object it would touch freed memory.
    e.Add(Step::Second, "screen", [&, screen](const std::string& s) { calls.push_back(screen->name() + s); },
          screen);
    e.Add(Step::Third, "keeper", [&, keeper](const std::string& s) { calls.push_back(keeper->name() + s); },
          keeper);
    GameObject::Destroy(screen);
    Engine::Get().Tick(1.0 / 60);  // destruction happens at the end of the frame
    e.Invoke("!");
    EXPECT_EQ(calls, (std::vector<std::string>{"keeper!"}));
    ASSERT_EQ(e.Subscriptions().size(), 1u);
    EXPECT_EQ(e.Subscriptions()[0].name, "keeper");
}

}  // namespace
}  // namespace lf
