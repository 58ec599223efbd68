// A picture from the UI atlas, by sprite name, tinted by its colour:
//   - Simple: the sprite stretched over the box (or fitted inside it, keeping its shape, with
//     preserveAspect);
//   - Sliced: nine-slice, the corners kept at their size (the atlas's borders, in canvas units times
//     pixelsPerUnitMultiplier) and the edges and centre stretched; borders shrink together when the box
//     is smaller than they are;
//   - Filled: only fillAmount (0..1) of it shows, cut horizontally (origin 0 left, 1 right), vertically
//     (0 bottom, 1 top) or radially around the centre (origin 0 bottom, 1 right, 2 top, 3 left; clockwise
//     or not), the timer and cooldown look.
// No sprite (an empty name) draws a plain quad of the colour; a name the atlas lacks does the same after
// one warning.
#pragma once

#include <string>

#include "platform/ui/UiAtlas.h"
#include "platform/ui/UiGraphic.h"

namespace lf {

class UiRect;

class UiImage : public UiGraphic {
public:
    enum class Type : uint8_t { Simple, Sliced, Filled };
    enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;
    bool fillCenter = true;  // Sliced: draw the middle
    float pixelsPerUnitMultiplier = 1;

    static UiImage* Create(UiRect* parent, std::string name, std::string sprite = {},
                           Color color = Color::White());

    Kind kind() const override { return Kind::Image; }

    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string name);
    // The atlas sprite, or null for a plain quad (looked up again when the atlas is replaced).
    const UiSprite* ResolvedSprite() const;
    // Sizes the box to the sprite's pixels (one canvas unit each).
    void SetNativeSize();

private:
    std::string sprite_;
    mutable const UiSprite* resolved_ = nullptr;
    mutable uint32_t resolvedFor_ = 0;  // atlas generation of resolved_
};

}  // namespace lf
