/*
 * Hit-tests pointer and wheel input against the laid-out canvases and passes it to handlers. A
 * press that lands on UI creates a Finger record, which its moves and release then look up; a
 * press elsewhere leaves none, so the rest of that gesture is not claimed. A move past the
 * threshold turns the press into a drag, and the release ends either the drag or the press, the
 * latter with a possible click. Handlers can change things while they run, so records are updated
 * before callbacks and references are read again after them.
 */
#include "platform/ui/UiEventSystem.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace lf {

UiEventSystem::UiEventSystem() {
    fingers_.reserve(8);
    Input::SetClaimer(this);
    // Boxes are fresh for Update even on frames without input.
    hookId_ = Engine::Get().AddPhaseHook(EnginePhase::Input, [this] { EnsureLayout(); });
}

UiEventSystem::~UiEventSystem() {
    // The engine drops its hooks before its services: only the claimer is ours to undo.
    Input::ClearClaimer(this);
}

UiEventSystem& UiEventSystem::Get() {
    return Engine::Get().Service<UiEventSystem>();
}

void UiEventSystem::EnsureLayout(bool force) {
    Engine& engine = Engine::Get();
    const uint64_t frame = engine.frame();
    // Within a frame nothing is destroyed before its end, so one layout serves the whole frame; between
    // frames (a query from a test or the simulator) objects may have gone since: lay out again.
    if (!force && engine.InFrame() && frame == laidOutFrame_) return;
    // Noted before the layout runs, so an unforced call made from within it during the same frame
    // returns at once.
    laidOutFrame_ = frame;
    Canvas::LayoutAll(Camera::ScreenSize());
}

// A 1080 x 1920 screen gives 12.96 pixels; the floor of 8 takes over when the shorter side is
// below about 667.
float UiEventSystem::dragThreshold() const {
    Vector2 s = Camera::ScreenSize();
    return std::max(8.0f, 0.012f * std::min(s.x, s.y));
}

// Climbs from the box itself towards the root. A box with its own canvas is still asked before the
// walk stops, so input does not leak to handlers of an outer canvas.
UiPointerHandler* UiEventSystem::HandlerFor(UiRect* r, bool wantsDrag) {
    for (; r; r = r->parentRect()) {
        UiPointerHandler* h = r->handler();
        if (h && h->isActiveAndEnabled() && (!wantsDrag || h->WantsDrag())) return h;
        if (r->ownCanvas()) break;
    }
    return nullptr;
}

bool UiEventSystem::Raycast(Vector2 p, Hit& out) {
    EnsureLayout();
    out = Hit{};
    const std::vector<Canvas*>& roots = Canvas::Roots();
    // Both loops run backwards to meet the last drawn first; testing before the decrement keeps
    // the unsigned index from wrapping at zero.
    for (size_t ci = roots.size(); ci-- > 0;) {
        Canvas* c = roots[ci];
        const auto& nodes = c->nodes();
        const auto& clips = c->clips();
        for (size_t i = nodes.size(); i-- > 0;) {
            const Canvas::Node& n = nodes[i];
            if (!n.raycast || n.culled) continue;
            // A negative clip index means the element is not clipped.
            if (n.clip >= 0 && !clips[static_cast<size_t>(n.clip)].Contains(p)) continue;
            if (!n.rect->ContainsScreenPoint(p)) continue;
            out.rect = n.rect;
            out.canvas = c;
            out.handler = HandlerFor(n.rect, false);
            return true;
        }
    }
    return false;
}

// Compares handlers, not boxes: a caption or image in the middle of a button still counts, because
// the hit climbs to the button's handler.
bool UiEventSystem::Reaches(UiPointerHandler* handler) {
    if (!handler || !handler->isActiveAndEnabled()) return false;
    EnsureLayout(true);
    UiRect* r = handler->rect();
    if (!r || !r->IsLaidOut()) return false;
    Hit h;
    return Raycast(r->localToScreen().Apply(r->rect().center()), h) && h.handler == handler;
}

UiEventSystem::Finger* UiEventSystem::FindFinger(int id) {
    for (Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

UiPointer UiEventSystem::MakePointer(const Finger& f, Vector2 position) const {
    UiPointer p;
    p.finger = f.id;
    p.position = position;
    p.pressPosition = f.press;
    p.delta = position - f.last;
    return p;
}

bool UiEventSystem::ClaimPointer(const PointerEvent& e) {
    EnsureLayout();
    Finger* f = FindFinger(e.finger);
    switch (e.type) {
        case PointerEvent::Type::Down: {
            if (f) {
                // A second press of a finger we still follow (a lost release): end the old gesture quietly.
                if (UiPointerHandler* d = f->dragging.Get()) d->OnEndDrag(MakePointer(*f, f->last));
                // Erased by finger id, not through f, because OnEndDrag may have changed the list.
                std::erase_if(fingers_, [&](const Finger& x) { return x.id == e.finger; });
            }
            Hit hit;
            if (!Raycast(e.position, hit)) return false;
            Finger nf;
            nf.id = e.finger;
            nf.press = nf.last = e.position;
            nf.pressed = hit.handler;
            // Looked up separately from the pressed handler: a button inside a list can take the
            // press while the list takes the drag.
            nf.dragTarget = HandlerFor(hit.rect, true);
            // Stored before OnPointerDown, so the gesture is already on record if the handler
            // causes more input calls.
            fingers_.push_back(nf);
            if (UiPointerHandler* h = hit.handler) {
                UiPointer p = MakePointer(nf, e.position);
                p.over = true;
                h->OnPointerDown(p);
            }
            return true;
        }
        case PointerEvent::Type::Move: {
            if (!f) return false;
            // Built before last moves on, otherwise delta would be zero.
            UiPointer p = MakePointer(*f, e.position);
            f->last = e.position;
            if (UiPointerHandler* d = f->dragging.Get()) {
                d->OnDrag(p);
                return true;
            }
            UiPointerHandler* target = f->dragTarget.Get();
            if (target && glm::length(e.position - f->press) > dragThreshold()) {
                // The press becomes the drag of the list (or whatever takes drags) it started in.
                UiPointerHandler* pressed = f->pressed.Get();
                // The record switches to the drag before any callback, and f is not used after
                // them, since a change to the list could leave it dangling.
                f->pressed.Reset();
                f->dragging = target;
                // The pressed handler gets a cancelled release and no click. When it is also the
                // drag target, it goes straight to OnBeginDrag.
                if (pressed && pressed != target) {
                    UiPointer up = p;
                    up.cancelled = true;
                    pressed->OnPointerUp(up);
                }
                target->OnBeginDrag(p);
                // Events can tear the gesture down (a handler destroyed, a new press): look it up again.
                if (Finger* again = FindFinger(e.finger); again && again->dragging.Get() == target)
                    target->OnDrag(p);
                return true;
            }
            if (UiPointerHandler* h = f->pressed.Get()) {
                Hit hit;
                p.over = Raycast(e.position, hit) && hit.handler == h;
                h->OnPointerMove(p);
            }
            return true;
        }
        case PointerEvent::Type::Up: {
            if (!f) return false;
            // Works on a copy with the record already removed, so callbacks find the gesture over
            // and cannot invalidate what is read here.
            Finger done = *f;
            std::erase_if(fingers_, [&](const Finger& x) { return x.id == e.finger; });
            UiPointer p = MakePointer(done, e.position);
            if (UiPointerHandler* d = done.dragging.Get()) {
                d->OnEndDrag(p);
            } else if (UiPointerHandler* h = done.pressed.Get()) {
                Hit hit;
                p.over = Raycast(e.position, hit) && hit.handler == h;
                h->OnPointerUp(p);
                // The reference is read again because OnPointerUp may have brought the handler
                // down.
                if (p.over && h == done.pressed.Get()) h->OnPointerClick(p);
            }
            return true;
        }
    }
    return false;
}

// Offers the wheel to each active handler upwards until one takes it. Over UI the event is claimed
// even when none does.
bool UiEventSystem::ClaimWheel(const WheelEvent& e) {
    Hit hit;
    if (!Raycast(e.position, hit)) return false;
    UiPointer p;
    p.position = p.pressPosition = e.position;
    for (UiRect* r = hit.rect; r; r = r->parentRect()) {
        UiPointerHandler* h = r->handler();
        if (h && h->isActiveAndEnabled() && h->OnScroll(p, e.delta)) break;
        if (r->ownCanvas()) break;
    }
    return true;
}

// hover_ changes before the callbacks, so hovered() already names the new handler in both, and the
// exit comes before the enter.
void UiEventSystem::Hover(Vector2 position) {
    Hit hit;
    UiPointerHandler* now = Raycast(position, hit) ? hit.handler : nullptr;
    UiPointerHandler* before = hover_.Get();
    if (now == before) return;
    UiPointer p;
    p.position = p.pressPosition = position;
    hover_ = now;
    if (before) before->OnPointerExit(p);
    if (now) now->OnPointerEnter(p);
}

}  // namespace lf
