// Character animators: parameters by name and kind, trigger counts, more parameters than fit inline.
#include <gtest/gtest.h>

#include <string>

#include "platform/Engine.h"
#include "platform/Presentation.h"

namespace lf {
namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(AnimatorTest, ParametersKeepTheirKindsAndValues) {
    Animator* a = GameObject::Create("unit")->AddComponent<Animator>();
    Animator* other = GameObject::Create("other")->AddComponent<Animator>();
    a->SetFloat("RunCycleOffset", 0.25f);
    a->SetBool("AttackMode", true);
    a->SetInteger("Step", 3);
    // The same name as another kind is another parameter; unknown names read as zero.
    a->SetBool("RunCycleOffset", false);
    EXPECT_FLOAT_EQ(a->GetFloat("RunCycleOffset"), 0.25f);
    EXPECT_FALSE(a->GetBool("RunCycleOffset"));
    EXPECT_TRUE(a->GetBool("AttackMode"));
    EXPECT_EQ(a->GetInteger("Step"), 3);
    EXPECT_FLOAT_EQ(a->GetFloat("Missing"), 0.0f);
    EXPECT_FALSE(other->GetBool("AttackMode"));  // parameters belong to one animator

    // Past the inline slots the rest still hold their values.
    for (int i = 0; i < 12; ++i) a->SetFloat("extra " + std::to_string(i), static_cast<float>(i));
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(a->GetFloat("extra " + std::to_string(i)), static_cast<float>(i));
    EXPECT_FLOAT_EQ(a->GetFloat("RunCycleOffset"), 0.25f);

    a->SetTrigger("Dead 1");
    a->SetTrigger("Dead 1");
    a->SetTrigger("Dead 0");
    EXPECT_EQ(a->TriggerCount("Dead 1"), 2);
    EXPECT_EQ(a->TriggerCount("Dead 0"), 1);
    EXPECT_EQ(a->lastTrigger, "Dead 0");
    a->Play("Dance");
    EXPECT_EQ(a->currentState, "Dance");
}

}  // namespace
}  // namespace lf
