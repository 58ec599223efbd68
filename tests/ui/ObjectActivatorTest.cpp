// Activation keys: an applied key switches every live activator that carries it, keys stay applied for
// the run so an activator made later switches its objects when it starts, and other keys are left alone.
#include "util/ObjectActivator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/GameObject.h"

namespace lf {
namespace {

constexpr const char* kDepth = ObjectActivator::kDeactivateDepthKey;

class ObjectActivatorTest : public test::WidgetTest {
protected:
    struct Switched {
        GameObject* on;   // designed off, to be switched on
        GameObject* off;  // designed on, to be switched off
        GameObject* activator;
        bool Applied() const { return on->activeSelf() && !off->activeSelf(); }
        bool Untouched() const { return !on->activeSelf() && off->activeSelf(); }
    };
    Switched Activator(const std::string& key) {
        GameObject* go = GameObject::Create("Activator");
        GameObject* on = GameObject::Create("ToActivate");
        on->SetActive(false);
        GameObject* off = GameObject::Create("ToDeactivate");
        auto* a = go->AddComponent<ObjectActivator>();
        a->key = key;
        a->objectsToActivate.push_back(on);
        a->objectsToDeactivate.push_back(off);
        return {on, off, go};
    }
};

TEST_F(ObjectActivatorTest, AnAppliedKeySwitchesTheActivatorsThatCarryIt) {
    struct Case {
        const char* name;
        std::vector<std::string> appliedBefore;  // before the activator is made
        std::vector<std::string> appliedAfter;   // once it has started
        std::string key;
        bool switched;
    };
    const std::vector<Case> cases = {
        {"applied while it lives", {}, {kDepth}, kDepth, true},
        {"applied before it was made", {kDepth}, {}, kDepth, true},
        {"applied twice", {kDepth}, {kDepth}, kDepth, true},
        {"another key", {"Other.key"}, {"Other.key"}, kDepth, false},
        {"never applied", {}, {}, kDepth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        ObjectActivator::Reset();
        for (const std::string& k : c.appliedBefore) ObjectActivator::ApplyActivationForKey(k);
        Switched s = Activator(c.key);
        Tick();
        for (const std::string& k : c.appliedAfter) ObjectActivator::ApplyActivationForKey(k);
        EXPECT_EQ(s.Applied(), c.switched);
        if (!c.switched) {
            EXPECT_TRUE(s.Untouched());
        }
    }
}

TEST_F(ObjectActivatorTest, AKeyIsRecordedOnce) {
    ObjectActivator::ApplyActivationForKey(kDepth);
    ObjectActivator::ApplyActivationForKey(kDepth);
    ObjectActivator::ApplyActivationForKey("Other.key");
    EXPECT_EQ(ObjectActivator::AppliedKeys(), (std::vector<std::string>{kDepth, "Other.key"}));
    EXPECT_TRUE(ObjectActivator::IsKeyApplied(kDepth));
}

TEST_F(ObjectActivatorTest, OnlyLiveActivatorsAreApplied) {
    Switched destroyed = Activator(kDepth);
    Switched live = Activator(kDepth);
    Tick();
    GameObject::Destroy(destroyed.activator);
    Tick();
    ObjectActivator::ApplyActivationForKey(kDepth);
    EXPECT_TRUE(destroyed.Untouched());
    EXPECT_TRUE(live.Applied());
}

}  // namespace
}  // namespace lf
