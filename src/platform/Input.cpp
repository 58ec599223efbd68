/*
 * Delivers the input queued since the last call, in the order it was pushed. The claimer sees
 * wheel and pointer events before the listeners do, and touches_ carries its answer at the press
 * through the rest of that finger's gesture. Touch state is updated before listeners run, so the
 * query methods already reflect the event being delivered.
 */
#include "platform/Input.h"

#include <algorithm>

namespace lf {

void Input::Dispatch() {
    if (queue_.empty()) return;
    // Swap into a second buffer kept between frames: delivering makes no allocation once both have grown.
    delivering_.clear();
    // Events pushed by a listener during delivery land in the now empty queue_ and wait for the
    // next Dispatch, so the vector being looped over does not grow.
    std::swap(queue_, delivering_);
    for (const Queued& q : delivering_) {
        if (q.kind == Queued::Wheel) {
            WheelEvent w = q.wheel;
            w.claimed = claimer_ && claimer_->ClaimWheel(w);
            onWheel_.Invoke(w);
            continue;
        }
        if (q.kind == Queued::KeyPress) {
            onKey_.Invoke(q.key);
            continue;
        }
        if (q.kind == Queued::Focus) {
            onFocus_.Invoke(q.focused);
            continue;
        }
        if (q.kind == Queued::Hover) {
            hasMouse_ = true;
            mouse_ = q.pointer.position;
            if (claimer_) claimer_->Hover(mouse_);
            continue;
        }
        PointerEvent e = q.pointer;
        if (e.finger == 0) hasMouse_ = true, mouse_ = e.position;
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.finger == e.finger; });
        // The claimer decides at the press; the rest of the gesture follows that decision.
        bool claimed = false;
        // Asked on moves and releases too, so the claimer can follow the gesture, but for a finger
        // in touches_ the stored answer replaces this one.
        if (claimer_) claimed = claimer_->ClaimPointer(e);
        switch (e.type) {
            case PointerEvent::Type::Down:
                // A second press without a release reuses the entry, which keeps one Touch per
                // finger.
                if (it == touches_.end())
                    touches_.push_back({e.finger, e.position, claimed});
                else
                    it->position = e.position, it->claimed = claimed;
                break;
            case PointerEvent::Type::Move:
                if (it != touches_.end()) it->position = e.position, claimed = it->claimed;
                break;
            case PointerEvent::Type::Up:
                if (it != touches_.end()) {
                    claimed = it->claimed;
                    // Erased before the listeners run: during an Up event IsFingerDown is already
                    // false, so they must take the position from the event.
                    touches_.erase(it);
                }
                break;
        }
        e.claimed = claimed;
        onPointer_.Invoke(e);
    }
    delivering_.clear();
}

// Listeners are dropped too, so whoever still needs input must subscribe again.
void Input::Reset() {
    queue_.clear();
    delivering_.clear();
    touches_.clear();
    onPointer_.Clear();
    onWheel_.Clear();
    onKey_.Clear();
    onFocus_.Clear();
    claimer_ = nullptr;
    hasMouse_ = false;
    mouse_ = Vector2(0);
}

bool Input::IsFingerDown(int finger) {
    return std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.finger == finger; });
}

bool Input::IsFingerClaimed(int finger) {
    return std::any_of(touches_.begin(), touches_.end(),
                       [&](const Touch& t) { return t.finger == finger && t.claimed; });
}

Vector2 Input::FingerPosition(int finger) {
    for (auto& t : touches_)
        if (t.finger == finger) return t.position;
    return {0, 0};
}

}  // namespace lf
