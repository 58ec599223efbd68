/*
 * Passes each press or contact reported to the component on to the matching event, with its own
 * object first.
 */
#include "util/EventDispatcher.h"

#include "platform/GameObject.h"

namespace lf {

void EventDispatcher::OnMouseDown() {
    onMouseDown.Invoke(&gameObject());
}

void EventDispatcher::OnTriggerEnter(Collider* other) {
    onTriggerEnter.Invoke(&gameObject(), other);
}

void EventDispatcher::OnCollisionEnter(const Collision& collision) {
    onCollisionEnter.Invoke(&gameObject(), collision);
}

}  // namespace lf
