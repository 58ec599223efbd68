// Scene-wide singletons: registration, the duplicate warning, and the next live one after destruction.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "util/SingletonMB.h"

namespace lf {
namespace {

// Drives two kinds of scene singleton through components attached to game objects. Once a
// component is attached, Instance() answers with a live one or null, and the static SetActive
// switches the object that carries the current instance. The engine's objects are shared state, so
// the fixture resets the engine around each test. kTypeName supplies the name that ends the
// duplicate warning.
struct TestManager : SingletonMB<TestManager> {
    static constexpr const char* kTypeName = "TestManager";
    int tag = 0;
};

// Covers the other singleton base, whose duplicate warning has a wording of its own.
struct WheelLike : LockedLazySingleton<WheelLike> {
    static constexpr const char* kTypeName = "WheelLike";
};

// Tests here end with objects still alive, so without the reset a leftover TestManager could
// answer Instance() in the next one.
class SingletonMBTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(SingletonMBTest, NoObjectGivesNone) { EXPECT_EQ(TestManager::Instance(), nullptr); }

// No tick runs between Destroy and the question, so a destroyed object must stop answering at
// once. The null answer must not be remembered either, or second would not be found.
TEST_F(SingletonMBTest, FindsTheInstanceAndSearchesAgainAfterDestruction) {
    auto* first = GameObject::Create("m1")->AddComponent<TestManager>();
    first->tag = 1;
    ASSERT_EQ(TestManager::Instance(), first);
    GameObject::Destroy(&first->gameObject());
    EXPECT_EQ(TestManager::Instance(), nullptr);
    auto* second = GameObject::Create("m2")->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), second);
}

TEST_F(SingletonMBTest, DuplicatesWarnAndKeepTheFirstFound) {
    // Starts before the objects exist, so the warning counts whether it is logged on attaching or
    // on the first Instance() call.
    LogCapture log;
    auto* a = GameObject::Create("a")->AddComponent<TestManager>();
    GameObject::Create("b")->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), a);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "There is more than one manager of this type in this scene : TestManager"));

    GameObject::Create("w1")->AddComponent<WheelLike>();
    GameObject::Create("w2")->AddComponent<WheelLike>();
    // Which of the two answers is left open for this base.
    EXPECT_NE(WheelLike::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "There are multiple singletons of the same type on the scene : WheelLike"));
}

TEST_F(SingletonMBTest, SetActiveSwitchesTheInstanceObject) {
    auto* m = GameObject::Create("m")->AddComponent<TestManager>();
    ASSERT_EQ(TestManager::Instance(), m);
    TestManager::SetActive(false);
    EXPECT_FALSE(m->gameObject().activeSelf());
}

// An instance whose object starts inactive is known at once (it registers when attached), and the second
// of two answers once the first is gone.
TEST_F(SingletonMBTest, InactiveInstancesRegisterAndTheNextOneAnswersAfterTheFirstGoes) {
    GameObject* hidden = GameObject::Create("hidden");
    // Switched off before the component is attached, so the component has never been on an active
    // object when Instance() is asked.
    hidden->SetActive(false);
    auto* first = hidden->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), first);
    TestManager::SetActive(true);
    EXPECT_TRUE(hidden->activeSelf());
    LogCapture log;
    auto* second = GameObject::Create("second")->AddComponent<TestManager>();
    EXPECT_EQ(TestManager::Instance(), first);
    GameObject::Destroy(hidden);
    Engine::Get().Tick(1.0 / 60);
    // second was attached while first still answered, so it must be found now without being added
    // again.
    EXPECT_EQ(TestManager::Instance(), second);
}

}  // namespace
}  // namespace lf
