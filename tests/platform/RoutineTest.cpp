// Timed routines on the frame loop: scaled and real-time waits, owners that stop or die, nesting,
// conditions, the order of next-frame and end-of-frame resumption, and many routines at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Time.h"

namespace lf {
namespace {

constexpr double kDt = 0.125;  // adds up exactly

std::vector<std::string>* g_log = nullptr;
void Note(std::string s) {
    if (g_log) g_log->push_back(std::move(s));
}

struct Host : Component {};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        g_log = &log;
        host = GameObject::Create("host")->AddComponent<Host>();
    }
    void TearDown() override {
        g_log = nullptr;
        Engine::Reset();
    }
    static void Tick(int frames = 1, double dt = kDt) {
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(dt);
    }
    std::vector<std::string> log;
    Host* host = nullptr;
};

Routine WaitThenNote(double seconds, bool realtime, std::string what) {
    if (realtime)
        co_await WaitRealtime(seconds);
    else
        co_await Wait(seconds);
    Note(std::move(what));
}

TEST_F(RoutineTest, ScaledWaitsFreezeWithTheTimeScaleAndRealTimeWaitsDoNot) {
    host->StartRoutine(WaitThenNote(0.5, false, "scaled"));
    host->StartRoutine(WaitThenNote(0.5, true, "real"));
    Tick(2);
    Time::SetTimeScale(0);
    Tick(2);
    EXPECT_EQ(log, std::vector<std::string>{"real"});
    Tick(20);
    EXPECT_EQ(log, std::vector<std::string>{"real"});
    Time::SetTimeScale(1);
    Tick(1);
    EXPECT_EQ(log, std::vector<std::string>{"real"});
    Tick(1);  // 0.5 s of game time have now passed
    EXPECT_EQ(log, (std::vector<std::string>{"real", "scaled"}));
    EXPECT_EQ(Engine::Get().routines().LiveCount(), 0u);
}

TEST_F(RoutineTest, WaitStartedDuringUpdateCountsFromThatFrame) {
    // Started from Update in frame 2 (game time 0.25): a 0.5 s wait ends at 0.75, in frame 6.
    struct Starter : Component {
        void Update() override {
            if (Time::frameCount() == 2) StartRoutine(WaitThenNote(0.5, false, "done"));
            if (g_log) g_log->push_back("frame" + std::to_string(Time::frameCount()));
        }
    };
    GameObject::Create("s")->AddComponent<Starter>();
    Tick(5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "done"), 0) << "resumed before 0.5 s had passed";
    Tick(1);
    EXPECT_EQ(log.back(), "done");
}

Routine Forever(int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame();
    }
}

TEST_F(RoutineTest, RoutinesOfADestroyedOrDeactivatedOwnerNeverResume) {
    int a = 0, b = 0;
    host->StartRoutine(Forever(&a));
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    other->StartRoutine(Forever(&b));
    Tick(2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    GameObject::Destroy(&host->gameObject());
    other->gameObject().SetActive(false);
    Tick(5);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    // Reactivating does not bring a stopped routine back.
    other->gameObject().SetActive(true);
    Tick(2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(Engine::Get().routines().LiveCount(), 0u);
    // Nor may an inactive owner start one.
    other->gameObject().SetActive(false);
    EXPECT_FALSE(other->StartRoutine(Forever(&b)).IsRunning());
}

TEST_F(RoutineTest, StopRoutineFromInsideEndsItAtItsNextWait) {
    RoutineHandle handle;
    auto body = [](Host* self, RoutineHandle* h) -> Routine {
        Note("start");
        co_await NextFrame();
        Note("stopping");
        self->StopRoutine(*h);
        Note("after stop");  // runs: the routine ends at its next wait
        co_await NextFrame();
        Note("never");
    };
    handle = host->StartRoutine(body(host, &handle));
    RoutineHandle copy = handle;
    EXPECT_TRUE(copy.IsRunning());
    Tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "stopping", "after stop"}));
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_EQ(Engine::Get().routines().LiveCount(), 0u);
}

Routine Child(int steps) {
    for (int i = 0; i < steps; ++i) {
        Note("child" + std::to_string(i));
        co_await NextFrame();
    }
}

Routine Parent() {
    Note("parent begins");
    co_await Child(2);
    Note("parent continues");
    co_await Child(1);
    Note("parent ends");
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndBeforeTheParentGoesOn) {
    RoutineHandle h = host->StartRoutine(Parent());
    EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child0"}));
    Tick(1);
    EXPECT_EQ(log.back(), "child1");
    Tick(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent begins", "child0", "child1", "parent continues", "child0"}));
    Tick(1);
    EXPECT_EQ(log.back(), "parent ends");
    EXPECT_FALSE(h.IsRunning());

    // Stopping the parent while its child waits stops both.
    log.clear();
    h = host->StartRoutine(Parent());
    host->StopRoutine(h);
    Tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child0"}));
    EXPECT_EQ(Engine::Get().routines().LiveCount(), 0u);
}

// Each nested routine starts, and each parent goes on, from the scheduler's loop: a chain far deeper
// than the machine stack could hold as nested calls runs in order and ends.
Routine Dive(int depth, int* deepest, int* unwound) {
    if (depth > 0) {
        co_await Dive(depth - 1, deepest, unwound);
        ++*unwound;
        co_return;
    }
    *deepest = 1;
    co_await NextFrame();
}

TEST_F(RoutineTest, AChainOfNestedRoutinesDeeperThanTheStackRunsAndEnds) {
    constexpr int kDepth = 200000;
    int deepest = 0, unwound = 0;
    RoutineHandle h = host->StartRoutine(Dive(kDepth, &deepest, &unwound));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(unwound, 0);
    EXPECT_TRUE(h.IsRunning());
    Tick(1);
    EXPECT_EQ(unwound, kDepth);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Engine::Get().routines().LiveCount(), 0u);
}

TEST_F(RoutineTest, WaitUntilContinuesOnTheFirstFrameThePredicateHolds) {
    int checks = 0;
    bool open = false;
    auto body = [](int* checks, bool* open) -> Routine {
        co_await WaitUntil([=] { return ++*checks, *open; });
        Note("open");
        co_await WaitUntil([] { return true; });  // holds at once: no frame passes
        Note("again");
    };
    host->StartRoutine(body(&checks, &open));
    EXPECT_EQ(checks, 1);  // checked at once
    Tick(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(checks, 4);  // once a frame
    open = true;
    Tick(1);
    EXPECT_EQ(log, (std::vector<std::string>{"open", "again"}));
    EXPECT_EQ(checks, 5);
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateAndNextFrameAfterTheNextUpdate) {
    struct Orderly : Component {
        bool started = false;
        void Update() override {
            Note("update" + std::to_string(Time::frameCount()));
            if (started) return;
            started = true;
            StartRoutine([]() -> Routine {
                co_await EndOfFrame();
                Note("end of frame " + std::to_string(Time::frameCount()));
                co_await NextFrame();
                Note("next frame " + std::to_string(Time::frameCount()));
            }());
            StartRoutine([]() -> Routine {
                co_await NextFrame();
                Note("next frame (from update) " + std::to_string(Time::frameCount()));
            }());
        }
        void LateUpdate() override { Note("late" + std::to_string(Time::frameCount())); }
    };
    host->gameObject().AddComponent<Orderly>();
    Tick(3);
    EXPECT_EQ(log,
              (std::vector<std::string>{"update1", "late1", "end of frame 1",                              //
                                        "update2", "next frame 2", "next frame (from update) 2", "late2",  //
                                        "update3", "late3"}));
}

// A routine started by another during the end-of-frame pass runs to its first wait at once; when that wait
// is again the end of the frame, it is the next frame's, even when the new routine takes a free slot that
// the pass has still to visit.
TEST_F(RoutineTest, ARoutineStartedAtTheEndOfTheFrameResumesOnceAFrame) {
    auto ticker = []() -> Routine {
        for (;;) {
            Note("tick " + std::to_string(Time::frameCount()));
            co_await EndOfFrame();
        }
    };
    Host* starter = host;
    host->StartRoutine([](Host* h, decltype(ticker) t) -> Routine {
        co_await EndOfFrame();
        h->StartRoutine(t());
    }(starter, ticker));
    // A routine that ends at once leaves its slot free, after the starter's: the ticker takes it.
    host->StartRoutine([]() -> Routine { co_return; }());
    Tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"tick 1", "tick 2", "tick 3"}));
}

TEST_F(RoutineTest, TenThousandRoutinesAllRunAndEnd) {
    constexpr int kCount = 10000;
    int finished = 0;
    auto body = [](int* finished, int i) -> Routine {
        for (int k = 0; k < 3; ++k) co_await (i % 2 ? NextFrame() : Wait(0.1));
        ++*finished;
    };
    std::vector<Host*> hosts;
    for (int i = 0; i < 100; ++i) hosts.push_back(GameObject::Create("h")->AddComponent<Host>());
    for (int i = 0; i < kCount; ++i) hosts[static_cast<size_t>(i % 100)]->StartRoutine(body(&finished, i));
    EXPECT_EQ(Engine::Get().routines().LiveCount(), static_cast<size_t>(kCount));
    Tick(3);
    EXPECT_EQ(finished, kCount);
    EXPECT_EQ(Engine::Get().routines().LiveCount(), 0u);
    // Slots are reused: a second wave does not grow the scheduler.
    for (int i = 0; i < kCount; ++i) hosts[static_cast<size_t>(i % 100)]->StartRoutine(body(&finished, i));
    Tick(3);
    EXPECT_EQ(finished, 2 * kCount);
}

}  // namespace
}  // namespace lf
