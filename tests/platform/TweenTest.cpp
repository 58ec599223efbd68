// Tweens: timing, callbacks, kill and complete, easing, sequences, loops, targets and time scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/ValueCurve.h"

namespace lf {
namespace {

// 1/8 s steps add up exactly in binary floating point, so "after 1 s" means exactly 8 steps.
constexpr double kDt = 0.125;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
    static void Tick(int frames = 1, double dt = kDt) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(dt);
    }
    static Transform& MakeObject(const char* name = "t") { return GameObject::Create(name)->transform(); }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TweenTest, CompletionFiresOnceAtTheEnd) {
    Transform& t = MakeObject();
    int completed = 0;
    Tween tw = DOMove(t, {8, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tick(4);
    ExpectNear(t.position(), {4, 0, 0});
    EXPECT_TRUE(tw.IsActive());
    Tick(3);
    EXPECT_EQ(completed, 0);
    Tick(1);
    EXPECT_EQ(completed, 1);
    ExpectNear(t.position(), {8, 0, 0});
    EXPECT_FALSE(tw.IsActive());
    Tick(10);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsOnTheNextOne) {
    // Made in Update: the frame it was made in does not count towards its time.
    struct Maker : Component {
        Tween tween;
        void Update() override {
            if (!tween.IsActive() && Time::frameCount() == 2)
                tween = DOMove(transform(), {1, 0, 0}, 0.25f).SetEase(Ease::Linear);
        }
    };
    auto* go = GameObject::Create("m");
    auto* m = go->AddComponent<Maker>();
    Tick(2);  // frame 1 starts the component, frame 2 makes the tween
    EXPECT_TRUE(m->tween.IsActive());
    EXPECT_FLOAT_EQ(go->transform().position().x, 0.0f);
    Tick(1);
    EXPECT_FLOAT_EQ(go->transform().position().x, 0.5f);
    Tick(1);
    EXPECT_FLOAT_EQ(go->transform().position().x, 1.0f);
    EXPECT_FALSE(m->tween.IsActive());
}

TEST_F(TweenTest, KillStopsWithoutCallbackAndLeavesTheHandleInert) {
    Transform& t = MakeObject();
    int completed = 0;
    Tween tw = DOMove(t, {8, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tick(2);
    tw.Kill();
    EXPECT_FALSE(tw.IsActive());
    EXPECT_FALSE(tw.IsPlaying());
    Tick(10);
    EXPECT_EQ(completed, 0);
    ExpectNear(t.position(), {2, 0, 0});

    // The slot is reused by the next tween; the stale handle must not reach it.
    Tween next = DOMove(t, {0, 0, 0}, 1.0f);
    tw.Kill();
    tw.Complete();
    EXPECT_TRUE(next.IsActive());
    EXPECT_EQ(completed, 0);
}

// Killed between two steps, a tween's slot is free at once; the tween made next takes it and must still
// move once a frame, not once for the slot's old place in the step list as well.
TEST_F(TweenTest, ATweenInAReusedSlotStepsOnceAFrame) {
    Transform& t = MakeObject();
    Tween first = DOMoveX(t, 8, 1.0f).SetEase(Ease::Linear);
    Tick(2);
    first.Kill();
    Tween again = DOMoveX(t, 8, 1.0f).SetEase(Ease::Linear);  // from x = 2, in the slot just freed
    Tick(3);
    EXPECT_NEAR(t.position().x, 2 + 6 * 0.375f, 1e-4f);
    Tick(4);
    EXPECT_TRUE(again.IsActive());
    Tick(1);
    EXPECT_FALSE(again.IsActive());
    EXPECT_NEAR(t.position().x, 8, 1e-4f);
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndFires) {
    Transform& t = MakeObject();
    int completed = 0;
    Tween tw = DOScale(t, 3.0f, 1.0f).OnComplete([&] { ++completed; });
    Tick(1);
    tw.Complete();
    EXPECT_EQ(completed, 1);
    ExpectNear(t.localScale(), {3, 3, 3});
    EXPECT_FALSE(tw.IsActive());
    tw.Complete();
    EXPECT_EQ(completed, 1);

    // Kill(true) completes too, even before the tween has had a step or while it waits out a delay.
    int other = 0;
    Tween tw2 = DOLocalMove(t, {0, 5, 0}, 2.0f).SetDelay(3).OnComplete([&] { ++other; });
    tw2.Kill(true);
    EXPECT_EQ(other, 1);
    ExpectNear(t.localPosition(), {0, 5, 0});
}

TEST_F(TweenTest, CompleteEndsLoopsOnTheirLastValue) {
    Transform& t = MakeObject();
    // Two yoyo loops end where they began; three end at the target.
    DOLocalMove(t, {4, 0, 0}, 1.0f).SetLoops(2, LoopType::Yoyo).Complete();
    ExpectNear(t.localPosition(), {0, 0, 0});
    DOLocalMove(t, {4, 0, 0}, 1.0f).SetLoops(3, LoopType::Yoyo).Complete();
    ExpectNear(t.localPosition(), {4, 0, 0});
    // Endless loops stop at the end of the loop they are in.
    int done = 0;
    Tween endless = DOLocalMove(t, {6, 0, 0}, 1.0f).SetLoops(-1).OnComplete([&] { ++done; });
    Tick(3);
    endless.Complete();
    EXPECT_EQ(done, 1);
    ExpectNear(t.localPosition(), {6, 0, 0});
}

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

TEST_F(TweenTest, EasingValues) {
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f, 0.5f},        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InSine, 0.5f, 0.2928932f},
        {Ease::OutSine, 0.5f, 0.7071068f}, {Ease::InOutSine, 0.25f, 0.1464466f},
        {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.2f, 0.3025f},  {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutCirc, 0.5f, 0.8660254f}, {Ease::Linear, 2.0f, 1.0f},  // clamped
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f)
            << "ease " << static_cast<int>(c.ease) << " at " << c.t;
    // Every curve starts at 0 and ends at 1.
    for (int e = 0; e < static_cast<int>(Ease::Custom); ++e) {
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 0), 0, 1e-5f) << e;
        EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 1), 1, 1e-5f) << e;
    }
}

TEST_F(TweenTest, EaseIsAppliedToTheTweenIncludingCurves) {
    float v = 0, w = 0;
    TweenFacility::Float(0, 1, 1.0f, [&](float x) { v = x; }).SetEase(Ease::InQuad);
    // A designer curve that jumps to 1 at once and stays there.
    TweenFacility::Float(0, 10, 1.0f, [&](float x) { w = x; }).SetEase(ValueCurve::Constant(1));
    Tick(4);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(w, 10.0f);
}

TEST_F(TweenTest, SequencePlaysItemsInOrder) {
    Transform& t = MakeObject();
    std::vector<std::string> calls;
    auto seq = TweenFacility::Sequence();
    seq.Append(DOMove(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("a"); }))
        .Append(DOMove(t, {1, 2, 0}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("b"); }))
        .Join(DOScale(t, 2.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("joined"); }))
        .AppendInterval(0.25f)
        .AppendCallback([&] { calls.push_back("cb"); })
        .InsertCallback(0.25f, [&] { calls.push_back("early"); })
        .OnComplete([&] { calls.push_back("seq"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);

    Tick(2);  // 0.25
    ExpectNear(t.position(), {0.5f, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"early"}));
    Tick(2);  // 0.5: first move done, second starts from where the first ended
    ExpectNear(t.position(), {1, 0, 0});
    Tick(1);  // 0.625
    ExpectNear(t.position(), {1, 0.5f, 0});
    ExpectNear(t.localScale(), {1.5f, 1.5f, 1.5f});
    Tick(3);  // 1.0
    ExpectNear(t.position(), {1, 2, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "a", "joined", "b"}));
    EXPECT_TRUE(seq.IsActive());
    Tick(2);  // 1.25
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "a", "joined", "b", "cb", "seq"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceCompletedAtOnceRunsEveryStep) {
    Transform& t = MakeObject();
    std::vector<std::string> calls;
    auto seq = TweenFacility::Sequence();
    seq.Append(DOMove(t, {1, 0, 0}, 0.5f).OnComplete([&] { calls.push_back("a"); }))
        .AppendCallback([&] { calls.push_back("cb"); })
        .Append(DOMove(t, {1, 0, 3}, 0.5f));
    seq.Complete();
    ExpectNear(t.position(), {1, 0, 3});
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "cb"}));
    // A tween given to a sequence is played by it: it cannot join another, nor be completed alone.
    LogCapture log;
    auto moved = DOMove(t, {0, 0, 0}, 1.0f);
    auto s1 = TweenFacility::Sequence();
    s1.Append(moved);
    auto s2 = TweenFacility::Sequence();
    s2.Append(moved);
    EXPECT_FLOAT_EQ(s2.Duration(), 0.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "a tween can join one sequence only"));
    moved.Complete();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "complete the sequence instead"));
    EXPECT_TRUE(moved.IsActive());
}

TEST_F(TweenTest, NestedAndYoyoSequences) {
    Transform& t = MakeObject();
    std::vector<std::string> calls;
    auto inner = TweenFacility::Sequence();
    inner.Append(DOLocalMove(t, {2, 0, 0}, 0.25f).SetEase(Ease::Linear)).AppendCallback([&] {
        calls.push_back("inner");
    });
    auto outer = TweenFacility::Sequence();
    outer.AppendInterval(0.25f).Append(inner).Append(DOLocalMove(t, {2, 4, 0}, 0.25f).SetEase(Ease::Linear));
    outer.SetLoops(2, LoopType::Yoyo);
    EXPECT_FLOAT_EQ(outer.Duration(), 0.75f);
    Tick(3);  // 0.375: inner half done
    ExpectNear(t.localPosition(), {1, 0, 0});
    Tick(3);  // 0.75: end of the forward pass
    ExpectNear(t.localPosition(), {2, 4, 0});
    EXPECT_EQ(calls, std::vector<std::string>{"inner"});
    Tick(1);  // playing backwards: 0.125 back from the end
    ExpectNear(t.localPosition(), {2, 2, 0});
    Tick(4);  // back at 0.125 on the timeline, inside the opening interval
    ExpectNear(t.localPosition(), {0, 0, 0});
    EXPECT_EQ(calls, std::vector<std::string>{"inner"});  // callbacks fire going forwards only
    EXPECT_TRUE(outer.IsActive());
    Tick(1);
    EXPECT_FALSE(outer.IsActive());
}

TEST_F(TweenTest, DelayWaitsAndTheStartIsReadWhenTheTweenStarts) {
    Transform& t = MakeObject();
    Tween tw = DOMove(t, {10, 0, 0}, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f);
    Tick(2);
    t.SetPosition({6, 0, 0});  // moved while the tween waits
    Tick(2);                   // delay over: starts from 6
    ExpectNear(t.position(), {6, 0, 0});
    Tick(2);
    ExpectNear(t.position(), {8, 0, 0});
    Tick(2);
    ExpectNear(t.position(), {10, 0, 0});
    EXPECT_FALSE(tw.IsActive());
}

struct LoopCase {
    LoopType type;
    int steps;  // of 1/8 s
    float expected;
};

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    const LoopCase cases[] = {
        {LoopType::Restart, 4, 0.5f}, {LoopType::Restart, 10, 0.25f}, {LoopType::Restart, 16, 1.0f},
        {LoopType::Yoyo, 4, 0.5f},    {LoopType::Yoyo, 10, 0.75f},    {LoopType::Yoyo, 14, 0.25f},
        {LoopType::Yoyo, 16, 0.0f},
    };
    for (const auto& c : cases) {
        Engine::Reset();
        float v = -1;
        int completed = 0;
        TweenFacility::Float(0, 1, 1.0f, [&](float x) { v = x; })
            .SetEase(Ease::Linear)
            .SetLoops(2, c.type)
            .OnComplete([&] { ++completed; });
        Tick(c.steps);
        EXPECT_NEAR(v, c.expected, 1e-5f) << "type " << static_cast<int>(c.type) << " steps " << c.steps;
        EXPECT_EQ(completed, c.steps >= 16 ? 1 : 0);
    }
}

TEST_F(TweenTest, LoopingSequenceRewindsItsItems) {
    Transform& t = MakeObject();
    int rounds = 0;
    auto seq = TweenFacility::Sequence();
    seq.Append(DOLocalMove(t, {2, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++rounds; })
        .SetLoops(3, LoopType::Restart);
    Tick(4);
    EXPECT_EQ(rounds, 1);
    Tick(2);  // 0.25 into the second round: back near the start
    ExpectNear(t.localPosition(), {1, 0, 0});
    Tick(6);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(seq.IsActive());
    ExpectNear(t.localPosition(), {2, 0, 0});
}

TEST_F(TweenTest, DestroyedTargetKillsTheTweenSilently) {
    auto* go = GameObject::Create("doomed");
    Transform& other = MakeObject("other");
    int completed = 0, seqDone = 0;
    Tween tw = DOMove(go->transform(), {5, 0, 0}, 0.5f).OnComplete([&] { ++completed; });
    // Inside a sequence the dead item is skipped and the rest still plays.
    auto seq = TweenFacility::Sequence();
    seq.Append(DOScale(go->transform(), 2.0f, 0.5f)).Append(DOScale(other, 3.0f, 0.25f)).OnComplete([&] {
        ++seqDone;
    });
    auto* label = go->AddComponent<TextLabel>();
    Tween fade = DOFade(label, 0, 1.0f);
    Tick(1);
    GameObject::Destroy(go);
    Tick(8);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(seqDone, 1);
    ExpectNear(other.localScale(), {3, 3, 3});
}

TEST_F(TweenTest, ScaledTimeZeroFreezesTweensButNotUnscaledOnes) {
    float scaled = 0, unscaled = 0;
    int delayedScaled = 0, delayedUnscaled = 0;
    TweenFacility::Float(0, 1, 1.0f, [&](float x) { scaled = x; }).SetEase(Ease::Linear);
    TweenFacility::Float(0, 1, 1.0f, [&](float x) { unscaled = x; }).SetEase(Ease::Linear).SetUpdate(true);
    TweenFacility::DelayedCall(0.5f, [&] { ++delayedScaled; });
    TweenFacility::DelayedCall(
        0.5f, [&] { ++delayedUnscaled; }, true);
    Tick(2);
    Time::SetTimeScale(0);
    Tick(4);
    EXPECT_FLOAT_EQ(scaled, 0.25f);
    EXPECT_FLOAT_EQ(unscaled, 0.75f);
    EXPECT_EQ(delayedScaled, 0);
    EXPECT_EQ(delayedUnscaled, 1);
    Time::SetTimeScale(1);
    Tick(2);
    EXPECT_FLOAT_EQ(scaled, 0.5f);
    EXPECT_EQ(delayedScaled, 1);
}

TEST_F(TweenTest, PunchJumpAndShakeEndWhereTheyShould) {
    Transform& p = MakeObject("punch");
    Transform& j = MakeObject("jump");
    Transform& s = MakeObject("shake");
    s.SetLocalPosition({1, 1, 1});
    DOPunchScale(p, {0.5f, 0.5f, 0.5f}, 1.0f, 10, 1);
    DOJump(j, {4, 0, 0}, 2.0f, 1, 1.0f).SetEase(Ease::Linear);
    DOShakePosition(s, 1.0f, {1, 0, 1}, 10, 90);
    float maxScale = 1, minScale = 1, maxShake = 0;
    for (int i = 0; i < 32; ++i) {
        Tick(1, 1.0 / 32);
        maxScale = std::max(maxScale, p.localScale().x);
        minScale = std::min(minScale, p.localScale().x);
        maxShake = std::max(maxShake, glm::length(s.localPosition() - Vector3(1, 1, 1)));
        EXPECT_FLOAT_EQ(s.localPosition().y, 1.0f);        // zero strength on y
        if (i == 15) ExpectNear(j.position(), {2, 2, 0});  // halfway: at the top of the hop
    }
    EXPECT_GT(maxScale, 1.25f);
    EXPECT_LT(maxScale, 1.5f + 1e-4f);
    EXPECT_LT(minScale, 0.9f);  // elasticity 1 swings back past the start
    EXPECT_GT(maxShake, 0.3f);
    EXPECT_LE(maxShake, std::sqrt(2.0f) + 1e-4f);
    ExpectNear(p.localScale(), {1, 1, 1});
    ExpectNear(j.position(), {4, 0, 0});
    ExpectNear(s.localPosition(), {1, 1, 1});
}

TEST_F(TweenTest, RotationsTakeTheShortWayUnlessAskedToSpin) {
    Transform& a = MakeObject("a");
    Transform& b = MakeObject("b");
    DORotate(a, {0, 90, 0}, 1.0f).SetEase(Ease::Linear);
    b.SetEulerAngles({0, 10, 0});
    bool spunPast = false;
    DORotate(b, {0, 370, 0}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear).OnUpdate([&] {
        // Read back through the quaternion: the heading must pass the far side of the turn.
        Vector3 fwd = b.forward();
        if (fwd.z < -0.9f) spunPast = true;
    });
    Tick(4);
    ExpectNear(a.forward(), {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
    Tick(4);
    ExpectNear(a.forward(), {1, 0, 0});
    EXPECT_TRUE(spunPast);
    ExpectNear(b.forward(),
               glm::normalize(Vector3(std::sin(glm::radians(10.0f)), 0, std::cos(glm::radians(10.0f)))));
}

TEST_F(TweenTest, KillAllByTargetAndFadesOfComponents) {
    auto* go = GameObject::Create("g");
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(MakeMaterial("m", Color(1, 0, 0, 1)));
    auto* label = go->AddComponent<TextLabel>();
    Transform& other = MakeObject("other");
    Tween move = DOMove(go->transform(), {1, 0, 0}, 1.0f);
    Tween fade = DOFade(r, 0, 1.0f).SetEase(Ease::Linear);
    Tween labelColor = DOColor(label, Color(0, 0, 1, 1), 1.0f).SetEase(Ease::Linear);
    Tween keep = DOMove(other, {1, 0, 0}, 1.0f);
    Tick(4);
    EXPECT_FLOAT_EQ(r->material().color.a, 0.5f);
    EXPECT_FLOAT_EQ(label->color.r, 0.5f);  // from white towards blue
    EXPECT_FLOAT_EQ(label->color.b, 1.0f);
    EXPECT_TRUE(TweenFacility::IsTweening(go));
    EXPECT_TRUE(TweenFacility::IsTweening(label));
    EXPECT_EQ(TweenFacility::KillAll(go), 3);  // the object's own and its components'
    EXPECT_FALSE(TweenFacility::IsTweening(go));
    EXPECT_FALSE(move.IsActive() || fade.IsActive() || labelColor.IsActive());
    EXPECT_TRUE(keep.IsActive());
    EXPECT_EQ(TweenFacility::KillAll(other, true), 1);
    ExpectNear(other.position(), {1, 0, 0});
}

TEST_F(TweenTest, CallbacksMayKillAndMakeTweensWhileSteppingSafely) {
    Transform& t = MakeObject();
    Tween victim = DOMove(t, {0, 9, 0}, 1.0f);
    int chained = 0;
    Tween first;
    first = DOMove(t, {1, 0, 0}, 0.25f).OnComplete([&] {
        victim.Kill();
        first.Kill();  // already over: must do nothing
        // Made during the tween step: waits for the next frame.
        TweenFacility::DelayedCall(0, [&] { ++chained; });
    });
    Tween selfKill;
    selfKill = TweenFacility::Float(0, 1, 1.0f, [](float) {}).OnUpdate([&] { selfKill.Kill(); });
    Tick(2);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_FALSE(selfKill.IsActive());
    EXPECT_EQ(chained, 0);
    Tick(1);
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(TweenFacility::Get().ActiveCount(), 0u);
}

TEST_F(TweenTest, PauseHoldsAndAFreshEngineForgetsEverything) {
    float v = 0;
    Tween tw = TweenFacility::Float(0, 1, 1.0f, [&](float x) { v = x; }).SetEase(Ease::Linear);
    Tick(2);
    tw.Pause();
    EXPECT_FALSE(tw.IsPlaying());
    Tick(4);
    EXPECT_FLOAT_EQ(v, 0.25f);
    tw.Play();
    Tick(2);
    EXPECT_FLOAT_EQ(v, 0.5f);
    Engine::Reset();
    EXPECT_FALSE(tw.IsActive());
    // The new engine's facility steps again, and old handles never name its tweens.
    Tween fresh = TweenFacility::Float(0, 1, 0.25f, [&](float x) { v = x; });
    EXPECT_FALSE(tw.IsActive());
    Tick(2);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_FALSE(fresh.IsActive());
}

}  // namespace
}  // namespace lf

namespace lf {
namespace {

// Killing an object's tweens skips the scan when it has none; the count must follow every way a tween ends.
TEST(TweenTargetCount, FollowsCompletionKillAndRelinking) {
    Engine::Reset();
    Transform& a = GameObject::Create("a")->transform();
    Transform& b = GameObject::Create("b")->transform();
    Tween one = DOMove(a, {1, 0, 0}, 0.05f);
    Tween two = DOMove(a, {2, 0, 0}, 10.0f);
    EXPECT_TRUE(TweenFacility::IsTweening(&a.gameObject()));
    for (int i = 0; i < 10; ++i) Engine::Get().Tick(1.0 / 60);
    EXPECT_FALSE(one.IsActive());
    EXPECT_TRUE(two.IsActive()) << "a finished tween must not hide the target's other tweens";
    two.SetLink(&b.gameObject());  // now owned by b
    EXPECT_EQ(TweenFacility::KillAll(&a.gameObject()), 0);
    EXPECT_EQ(a.gameObject().tweenRefs(), 0u);
    EXPECT_EQ(TweenFacility::KillAll(&b.gameObject()), 1);
    EXPECT_EQ(b.gameObject().tweenRefs(), 0u);
    Tween three = DOMove(a, {3, 0, 0}, 1.0f);
    three.Kill();
    EXPECT_EQ(a.gameObject().tweenRefs(), 0u);
    Engine::Reset();
}

}  // namespace
}  // namespace lf
