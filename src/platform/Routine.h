// Timed routines: C++20 coroutines that run on the frame loop.
//
//   Routine Blink(Renderer* r) {
//       for (;;) { r->enabled = !r->enabled; co_await Wait(0.5f); }
//   }
//   component->StartRoutine(Blink(r));
//
// A routine runs at once until its first wait and is then resumed by the frame loop once the wait is
// over: Wait (scaled time: does not advance while the time scale is 0), WaitRealtime (unscaled time),
// NextFrame, EndOfFrame, WaitUntil(predicate), or another Routine (runs it to its end first).
// Routines belong to the component that started them: stopping, disabling or destroying the owner
// stops them, and a stopped routine never resumes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Coroutine.h"

namespace lf {

class Routine;

// Names one started routine; stays valid (and reads as not running) after the routine ends.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Neither awaiter hands control straight to the next routine (a symmetric transfer): that compiles
    // to a guaranteed tail call, which some targets (WebAssembly without its tail-call feature) lack.
    // Each names the routine to run next, and the scheduler's loop (RoutineScheduler::Run) resumes it
    // as soon as the current one has suspended, in the same order a transfer would.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;  // the routine that awaits this one, if nested
        uint32_t entrySlot = 0;               // scheduler entry running the whole chain
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept;
        // Routine frames come from a recycling pool: units start one sending routine per growth tick,
        // and the frame loop must not allocate in steady state.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it inside the awaiting one; the awaiter continues when it ends.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        void await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() & noexcept { return {handle_}; }
    NestedAwaiter operator co_await() && noexcept { return {handle_}; }

private:
    Handle handle_{};
};

// --- waits -----------------------------------------------------------------------------------------

enum class WaitKind : uint8_t { None, Scaled, Realtime, NextFrame, EndOfFrame, Until };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const { return kind == WaitKind::Until && predicate && predicate(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Scaled seconds (game time; frozen while the time scale is 0). Wait(0) waits one frame.
inline WaitAwaiter Wait(double seconds) { return {WaitKind::Scaled, seconds, {}}; }
// Unscaled seconds.
inline WaitAwaiter WaitRealtime(double seconds) { return {WaitKind::Realtime, seconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// After every LateUpdate of this frame.
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Checked once a frame (and at once); continues on the first frame the predicate holds.
inline WaitAwaiter WaitUntil(std::function<bool()> predicate) { return {WaitKind::Until, 0, std::move(predicate)}; }

// --- scheduler (owned by the engine) --------------------------------------------------------------

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    // Starts a routine; components keep the handles of theirs so they can stop them.
    RoutineHandle Start(Routine routine);
    void Stop(RoutineHandle h);
    bool IsRunning(RoutineHandle h) const;

    // Frame phases.
    void ResumeWaiting(uint64_t frame, double scaledTime, double realTime);
    void ResumeEndOfFrame(uint64_t frame);
    void StopAll();

    size_t LiveCount() const { return liveCount_; }

    static RoutineScheduler* Current();  // the engine's scheduler

private:
    friend struct WaitAwaiter;
    friend struct Routine::FinalAwaiter;
    friend struct Routine::NestedAwaiter;

    struct Entry {
        Routine::Handle top{};
        std::coroutine_handle<> current{};
        std::coroutine_handle<> next{};  // to resume once the running routine suspends (see FinalAwaiter)
        std::function<bool()> predicate;
        double until = 0;
        uint64_t waitFrame = 0;
        uint64_t waitPass = 0;
        uint32_t generation = 1;
        WaitKind kind = WaitKind::None;
        bool active = false;
        bool running = false;
        bool stopRequested = false;
    };

    void Run(uint32_t slot);
    void Free(uint32_t slot);
    // Names the routine of the chain in `slot` to resume next, from inside the chain.
    static void ResumeNext(uint32_t slot, std::coroutine_handle<> h);

    std::vector<Entry> entries_;
    std::vector<uint32_t> free_;
    size_t liveCount_ = 0;
    uint64_t frame_ = 0;
    uint64_t pass_ = 0;
    double scaledTime_ = 0;
    double realTime_ = 0;
};

}  // namespace lf
