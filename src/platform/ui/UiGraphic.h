// Base of what the UI draws (images, labels): a colour, a tint that buttons set for their states (the two
// multiply, so a designer's colour survives hover and press looks), and whether the pointer can hit it.
#pragma once

#include <cstdint>

#include "platform/Math.h"
#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class UiGraphic : public UiBehaviour {
public:
    enum class Kind : uint8_t { Image, Label };

    Color color = Color::White();
    // Hit by the pointer (claims presses for the UI). Images are by default, labels are not.
    bool raycastTarget = true;

    virtual Kind kind() const = 0;

    void SetStateTint(const Color& c) { tint_ = c; }
    const Color& stateTint() const { return tint_; }
    // color x tint.
    Color EffectiveColor() const {
        return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
    }

protected:
    Slot slot() const override { return Slot::Graphic; }

private:
    Color tint_ = Color::White();
};

}  // namespace lf
