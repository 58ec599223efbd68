#include "battle/Rotator.h"

#include "platform/GameObject.h"
#include "platform/Time.h"

namespace lf {

void Rotator::Update() {
    if (rotation == Vector3(0)) return;
    const Vector3 step = rotation * Time::deltaTime();
    Transform& t = transform();
    // Post-multiplied: the turn is about the object's own axes, not the world's.
    t.SetLocalRotation(t.localRotation() * EulerDegrees(step.x, step.y, step.z));
}

}  // namespace lf
