// Pointer input: fingers pressed, moved and released, in screen pixels from the bottom-left corner.
// The desktop app turns the mouse into finger 0 and touches into fingers; the simulator and tests
// push events directly. Events queued between frames are delivered at the start of the next frame.
#pragma once

#include <vector>

#include "platform/Event.h"
#include "platform/Math.h"

namespace lf {

struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Down;
    int finger = 0;
    Vector2 position{0};
};

class Input {
public:
    static void Push(const PointerEvent& e) { queue_.push_back(e); }
    // Delivers queued events (the engine calls this first in every frame).
    static void Dispatch();
    static void Reset();

    static Event<const PointerEvent&>& OnPointer() { return onPointer_; }
    static int touchCount() { return static_cast<int>(touches_.size()); }
    static Vector2 touchPosition(int i) { return touches_[static_cast<size_t>(i)].position; }
    static bool IsFingerDown(int finger);
    static Vector2 FingerPosition(int finger);

private:
    struct Touch {
        int finger;
        Vector2 position;
    };
    static inline std::vector<PointerEvent> queue_;
    static inline std::vector<Touch> touches_;
    static inline Event<const PointerEvent&> onPointer_;
};

}  // namespace lf
