// Floats a piece of 3D text (or its own object) back and forth along `_offset`: every frame its local
// position is where it started plus `_offset` times sin(time × `_speed`).
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lf {

class TextLabel;

class UIMoveWave : public Component {
public:
    float _speed = 1;
    Vector3 _offset{1, 0, 0};
    // The text that floats; the component's own object when empty.
    Ref<TextLabel> _text;

    Vector3 InitialPosition() const { return _initialPosition; }

    void Start() override;
    void Update() override;

private:
    Transform& Target() const;

    Vector3 _initialPosition{0};
};

}  // namespace lf
