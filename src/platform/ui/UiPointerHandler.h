// Base of the UI components that answer the pointer (buttons, scroll lists, press areas). The event system
// finds the handler for a press by walking up from the element hit to the first handler on the way, so a
// button's label and icon press the button. A press is claimed for the UI whether or not the handler does
// anything with it.
//
// One press, as a handler sees it: Down; Move while the finger moves (with `over` telling whether it is
// still over the handler); then Up, followed by Click when it was lifted over the handler. When the finger
// travels past the drag threshold and a handler on the way up WantsDrag (a scroll list), that handler gets
// BeginDrag / Drag / EndDrag instead and the pressed one an Up with `cancelled` set and no Click.
#pragma once

#include "platform/Math.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

struct UiPointer {
    int finger = 0;
    Vector2 position{0};       // screen pixels from the bottom-left
    Vector2 pressPosition{0};  // where the press started
    Vector2 delta{0};          // since the last event of this finger
    bool over = false;         // over the handler that took the press
    bool cancelled = false;    // Up: the press turned into a drag
};

class UiPointerHandler : public UiBehaviour {
public:
    virtual void OnPointerEnter(const UiPointer& /*p*/) {}
    virtual void OnPointerExit(const UiPointer& /*p*/) {}
    virtual void OnPointerDown(const UiPointer& /*p*/) {}
    virtual void OnPointerMove(const UiPointer& /*p*/) {}
    virtual void OnPointerUp(const UiPointer& /*p*/) {}
    virtual void OnPointerClick(const UiPointer& /*p*/) {}
    virtual bool WantsDrag() const { return false; }
    virtual void OnBeginDrag(const UiPointer& /*p*/) {}
    virtual void OnDrag(const UiPointer& /*p*/) {}
    virtual void OnEndDrag(const UiPointer& /*p*/) {}
    // A mouse wheel turn over it (notches); true when it used the turn.
    virtual bool OnScroll(const UiPointer& /*p*/, Vector2 /*notches*/) { return false; }
    // Hit by its own box even without a graphic (a scroll list catches drags between its items).
    virtual bool RaycastsOwnRect() const { return false; }

protected:
    Slot slot() const override { return Slot::Handler; }
};

}  // namespace lf
