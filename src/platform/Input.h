// Pointer input: fingers pressed, moved and released, in screen pixels from the bottom-left corner.
// The desktop app turns the mouse into finger 0 and touches into fingers; the simulator and tests
// push events directly. Events queued between frames are delivered at the start of the next frame.
//
// The UI sees every pointer event first, through the claimer: a press that lands on UI is claimed, and
// so is everything that finger does until it is lifted. Listeners still receive claimed events (with
// `claimed` set) and the game's own input ignores them, so a tap on a button never starts a drag behind it.
// Mouse wheel turns and hover positions (a mouse moving with no button down) come as their own events.
// Keys the game gives a meaning (the phone's back key is Escape on the desktop) and the window losing or
// regaining focus come in the same queue, so they are seen in the frame order of everything else.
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
    bool claimed = false;  // set on delivery: the gesture belongs to the UI
};

struct WheelEvent {
    Vector2 position{0};  // where the mouse is, pixels from the bottom-left
    Vector2 delta{0};     // notches; +y turns away from the user (scrolls up), +x to the right
    bool claimed = false;
};

// Keys with a meaning in the game. Back is the phone's back key (Escape on a keyboard).
enum class Key { Back, Pause };

struct KeyEvent {
    Key key = Key::Back;
};

// The one party that sees pointer and wheel events before the listeners (the UI's event system).
class IInputClaimer {
public:
    virtual ~IInputClaimer() = default;
    // True: the event (and, for a press, its whole gesture) belongs to the claimer.
    virtual bool ClaimPointer(const PointerEvent& e) = 0;
    virtual bool ClaimWheel(const WheelEvent& e) = 0;
    virtual void Hover(Vector2 position) = 0;
};

class Input {
public:
    static void Push(const PointerEvent& e) { queue_.push_back({Queued::Pointer, e, {}, {}, false}); }
    static void PushWheel(const WheelEvent& e) { queue_.push_back({Queued::Wheel, {}, e, {}, false}); }
    // The mouse is over the window at position with no button down (desktop hover).
    static void PushHover(Vector2 position) {
        queue_.push_back({Queued::Hover, PointerEvent{PointerEvent::Type::Move, 0, position}, {}, {}, false});
    }
    static void PushKey(Key key) { queue_.push_back({Queued::KeyPress, {}, {}, KeyEvent{key}, false}); }
    // The window gained (true) or lost (false) the input focus.
    static void PushFocus(bool focused) { queue_.push_back({Queued::Focus, {}, {}, {}, focused}); }
    // Delivers queued events (the engine calls this first in every frame).
    static void Dispatch();
    static void Reset();

    static Event<const PointerEvent&>& OnPointer() { return onPointer_; }
    static Event<const WheelEvent&>& OnWheel() { return onWheel_; }
    static Event<const KeyEvent&>& OnKey() { return onKey_; }
    static Event<bool>& OnFocus() { return onFocus_; }
    static int touchCount() { return static_cast<int>(touches_.size()); }
    static Vector2 touchPosition(int i) { return touches_[static_cast<size_t>(i)].position; }
    static bool IsFingerDown(int finger);
    static Vector2 FingerPosition(int finger);
    // The finger is down and its press was claimed by the UI.
    static bool IsFingerClaimed(int finger);
    // The last hover or finger-0 position (a mouse that never moved over the window reads as none).
    static bool hasMousePosition() { return hasMouse_; }
    static Vector2 mousePosition() { return mouse_; }

    // One claimer at a time; Set replaces the previous one. Clear only removes the one given.
    static void SetClaimer(IInputClaimer* claimer) { claimer_ = claimer; }
    static void ClearClaimer(IInputClaimer* claimer) {
        if (claimer_ == claimer) claimer_ = nullptr;
    }

private:
    struct Touch {
        int finger;
        Vector2 position;
        bool claimed;
    };
    struct Queued {
        enum Kind { Pointer, Wheel, Hover, KeyPress, Focus } kind;
        PointerEvent pointer;
        WheelEvent wheel;
        KeyEvent key{};
        bool focused = false;
    };
    static inline std::vector<Queued> queue_;
    static inline std::vector<Queued> delivering_;
    static inline std::vector<Touch> touches_;
    static inline Event<const PointerEvent&> onPointer_;
    static inline Event<const WheelEvent&> onWheel_;
    static inline Event<const KeyEvent&> onKey_;
    static inline Event<bool> onFocus_;
    static inline IInputClaimer* claimer_ = nullptr;
    static inline bool hasMouse_ = false;
    static inline Vector2 mouse_{0};
};

}  // namespace lf
