// Objects that go away by themselves.
#include "ui/Destroyer.h"

#include "platform/GameObject.h"

namespace lf {

void Destroyer::Start() {
    GameObject::Destroy(&gameObject(), time);
}

}  // namespace lf
