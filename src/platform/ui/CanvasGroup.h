// Settings for a whole subtree of the UI: its alpha multiplies down the tree (a fading screen fades every
// image and label in it), interactable off makes every button under it unresponsive (presses still land
// on it and do not reach the game), and blocksRaycasts off lets presses pass through it to whatever lies
// beneath, another canvas or the game.
#pragma once

#include "platform/ui/UiBehaviour.h"
#include "platform/ui/UiRect.h"  // every UI component is reached through its box

namespace lf {

class CanvasGroup : public UiBehaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

protected:
    Slot slot() const override { return Slot::Group; }
};

}  // namespace lf
