// The floating wave of menu texts.
#include "ui/UIMoveWave.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/Time.h"

namespace lf {

// Start stores the resting position and Update sets each new position from it, not from the last
// one, so the wave cannot drift; `_text` should stay the same after Start.
Transform& UIMoveWave::Target() const {
    if (TextLabel* text = _text.Get()) return text->transform();
    return transform();
}

void UIMoveWave::Start() {
    _initialPosition = Target().localPosition();
}

void UIMoveWave::Update() {
    const float wave = static_cast<float>(std::sin(Time::time() * _speed));
    Target().SetLocalPosition(_initialPosition + _offset * wave);
}

}  // namespace lf
