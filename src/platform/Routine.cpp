#include "platform/Routine.h"

#include <cstdio>
#include <exception>

#include "platform/Time.h"

namespace lf {
namespace {
RoutineScheduler* g_current = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() { return g_current; }

bool RoutineHandle::IsRunning() const {
    auto* s = RoutineScheduler::Current();
    return s && s->IsRunning(*this);
}

void Routine::promise_type::unhandled_exception() noexcept {
    // Game code does not throw; an escaping exception is a programming error.
    std::fputs("lumenfall: exception escaped a routine\n", stderr);
    std::terminate();
}

namespace {

// Free lists of routine frames by size class (64-byte steps). Frames are made and destroyed on the
// main thread only. Under AddressSanitizer the pool is bypassed, so a use of a destroyed frame is still
// caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled; larger ones are rare

struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* g_freeFrames[kClasses] = {};

std::size_t ClassOf(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kPoolFrames || c >= kClasses) return ::operator new(size);
    if (FreeFrame* f = g_freeFrames[c]) {
        g_freeFrames[c] = f->next;
        return f;
    }
    return ::operator new(c * kClassBytes);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (!kPoolFrames || c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* f = static_cast<FreeFrame*>(p);
    f->next = g_freeFrames[c];
    g_freeFrames[c] = f;
}

void RoutineScheduler::ResumeNext(uint32_t slot, std::coroutine_handle<> h) {
    RoutineScheduler* s = g_current;
    if (s && slot != 0 && slot < s->entries_.size() && s->entries_[slot].running) {
        s->entries_[slot].next = h;
        return;
    }
    // A chain nobody's loop is driving (not started through a scheduler): resume it here.
    h.resume();
}

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // The awaiting routine goes on once this one has suspended at its end.
    if (p.continuation) RoutineScheduler::ResumeNext(p.entrySlot, p.continuation);
}

void Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    child.promise().continuation = parent;
    child.promise().entrySlot = parent.promise().entrySlot;
    // The child starts once the parent has suspended.
    RoutineScheduler::ResumeNext(child.promise().entrySlot, child);
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto* s = RoutineScheduler::Current();
    auto& e = s->entries_[h.promise().entrySlot];
    e.current = h;
    e.kind = kind;
    e.waitFrame = s->frame_;
    e.waitPass = s->pass_;
    switch (kind) {
        case WaitKind::Scaled: e.until = s->scaledTime_ + seconds; break;
        case WaitKind::Realtime: e.until = s->realTime_ + seconds; break;
        case WaitKind::Until: e.predicate = std::move(predicate); break;
        default: break;
    }
}

RoutineScheduler::RoutineScheduler() {
    entries_.reserve(1024);
    entries_.emplace_back();  // slot 0 unused: a zeroed handle never names a routine
    g_current = this;
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
    if (g_current == this) g_current = nullptr;
}

RoutineHandle RoutineScheduler::Start(Routine routine) {
    if (!routine.Valid()) return {};
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    auto& e = entries_[slot];
    e.top = routine.Release();
    e.current = e.top;
    e.active = true;
    e.stopRequested = false;
    e.kind = WaitKind::None;
    e.top.promise().entrySlot = slot;
    ++liveCount_;
    RoutineHandle h{slot, e.generation};
    // Started from Update or input (before this frame's resume pass): its first wait counts from now.
    frame_ = Time::frameCount(), scaledTime_ = Time::time(), realTime_ = Time::unscaledTime();
    Run(slot);  // runs to its first wait at once
    return h;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.slot != 0 && h.slot < entries_.size() && entries_[h.slot].active &&
           entries_[h.slot].generation == h.generation && !entries_[h.slot].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    auto& e = entries_[h.slot];
    if (e.running) {
        // Stopped from inside its own chain: it ends at its next wait.
        e.stopRequested = true;
        return;
    }
    Free(h.slot);
}

void RoutineScheduler::Free(uint32_t slot) {
    auto& e = entries_[slot];
    auto top = e.top;
    e.top = {};
    e.current = {};
    e.next = {};
    e.predicate = nullptr;
    e.active = false;
    e.running = false;
    e.stopRequested = false;
    e.kind = WaitKind::None;
    if (++e.generation == 0) e.generation = 1;
    free_.push_back(slot);
    --liveCount_;
    // Destroying the top frame also destroys any nested routine it was awaiting.
    if (top) top.destroy();
}

void RoutineScheduler::Run(uint32_t slot) {
    entries_[slot].running = true;
    entries_[slot].kind = WaitKind::None;
    auto resumeAt = entries_[slot].current;
    resumeAt.resume();
    // Nested routines hand over through `next` (entries_ may grow while one runs: index each time).
    while (auto next = std::exchange(entries_[slot].next, {})) next.resume();
    auto& e = entries_[slot];
    e.running = false;
    if (e.top.done() || e.stopRequested) Free(slot);
}

void RoutineScheduler::ResumeWaiting(uint64_t frame, double scaledTime, double realTime) {
    frame_ = frame;
    ++pass_;
    scaledTime_ = scaledTime;
    realTime_ = realTime;
    // Routines started during this pass already ran to their first wait: only look at older ones.
    const size_t n = entries_.size();
    for (size_t i = 1; i < n; ++i) {
        const auto& e = entries_[i];
        if (!e.active || e.running || e.waitFrame >= frame) continue;
        bool ready = false;
        switch (e.kind) {
            // The small slack keeps a wait of 0.1 s at 60 frames per second from slipping a frame on
            // rounding.
            case WaitKind::Scaled: ready = scaledTime + 1e-9 >= e.until; break;
            case WaitKind::Realtime: ready = realTime + 1e-9 >= e.until; break;
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Until: {
                // Moved out while it runs: the predicate may start routines, which can move the
                // entries. Moving a std::function does not allocate; copying it may.
                auto pred = std::move(entries_[i].predicate);
                ready = !pred || pred();
                if (entries_[i].active && !entries_[i].predicate) entries_[i].predicate = std::move(pred);
                break;
            }
            default: break;
        }
        if (ready) Run(static_cast<uint32_t>(i));
    }
}

void RoutineScheduler::ResumeEndOfFrame(uint64_t frame) {
    frame_ = frame;
    const uint64_t pass = ++pass_;
    const size_t n = entries_.size();
    for (size_t i = 1; i < n; ++i) {
        auto& e = entries_[i];
        if (e.active && !e.running && e.kind == WaitKind::EndOfFrame && e.waitPass < pass)
            Run(static_cast<uint32_t>(i));
    }
}

void RoutineScheduler::StopAll() {
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].active && !entries_[i].running) Free(static_cast<uint32_t>(i));
}

}  // namespace lf
