// Spinning decorations.
#include "ui/Rotate.h"

#include "platform/GameObject.h"
#include "platform/Time.h"

namespace lf {

// Each frame's small turn is multiplied onto the current local rotation, so the turns add up over
// time.
void Rotate::Update() {
    const Vector3 step = eulerAngles * speed * Time::deltaTime();
    Transform& t = transform();
    t.SetLocalRotation(t.localRotation() * EulerDegrees(step.x, step.y, step.z));
}

}  // namespace lf
