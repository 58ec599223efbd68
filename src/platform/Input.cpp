#include "platform/Input.h"

#include <algorithm>

namespace lf {

void Input::Dispatch() {
    if (queue_.empty()) return;
    auto events = std::move(queue_);
    queue_.clear();
    for (const auto& e : events) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.finger == e.finger; });
        switch (e.type) {
            case PointerEvent::Type::Down:
                if (it == touches_.end())
                    touches_.push_back({e.finger, e.position});
                else
                    it->position = e.position;
                break;
            case PointerEvent::Type::Move:
                if (it != touches_.end()) it->position = e.position;
                break;
            case PointerEvent::Type::Up:
                if (it != touches_.end()) touches_.erase(it);
                break;
        }
        onPointer_.Invoke(e);
    }
}

void Input::Reset() {
    queue_.clear();
    touches_.clear();
    onPointer_.Clear();
}

bool Input::IsFingerDown(int finger) {
    return std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.finger == finger; });
}

Vector2 Input::FingerPosition(int finger) {
    for (auto& t : touches_)
        if (t.finger == finger) return t.position;
    return {0, 0};
}

}  // namespace lf
