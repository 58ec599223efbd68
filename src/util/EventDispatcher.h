// Relays pointer presses and contacts of its object to listeners, so code that does not own the object
// (the level controller, tutorials) can react to taps on it and to things touching it.
//
//   auto* d = building->GetComponent<EventDispatcher>();
//   int id = d->onMouseDown.Add([this](GameObject* go) { OnBuildingClicked(go); });
//   ...
//   d->onMouseDown.Remove(id);
//
// Presses come through the physics pick of the main camera (Component::OnMouseDown), trigger contacts
// from the physics phase (Component::OnTriggerEnter). No listener means nothing happens.
#pragma once

#include "platform/Colliders.h"
#include "platform/Event.h"

namespace lf {

class EventDispatcher : public Component {
public:
    Event<GameObject*> onMouseDown;                         // the dispatcher's object
    Event<GameObject*, const Collision&> onCollisionEnter;  // the object and the collision
    Event<GameObject*, Collider*> onTriggerEnter;           // the object and the other collider

    void OnMouseDown() override;
    void OnTriggerEnter(Collider* other) override;
    // Bodies are not simulated, so the physics phase never reports collisions; a system that detects
    // one (or a test) raises it here.
    void OnCollisionEnter(const Collision& collision);
};

}  // namespace lf
