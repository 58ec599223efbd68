// A button: its looks follow its state (normal, highlighted while the mouse is over it, pressed while a
// finger holds it, disabled when it cannot be used) by tinting its target graphic or swapping its sprite,
// and it sinks a little under the finger (a short scale punch). A press lifted over it raises onClick.
//
// Every button has a stable string id: the simulator and tests press buttons by id through Press(), which
// goes through the checks a real tap meets (active, interactable here and in every canvas group above, and
// reachable: a tap at its middle would land on it, not on a popup over it or outside its scroll viewport).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "platform/ui/UiPointerHandler.h"

namespace lf {

class UiGraphic;
class UiLabel;
class UiRect;

class UiButton : public UiPointerHandler {
public:
    enum class Transition : uint8_t { None, ColorTint, SpriteSwap };
    enum class State : uint8_t { Normal, Highlighted, Pressed, Disabled };
    enum class PressResult : uint8_t { Clicked, Inactive, NotInteractable, Blocked };

    std::string id;
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    // What changes its looks; the graphic on the button's own object when not set.
    Ref<UiGraphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.95f, 0.95f, 0.95f, 1};
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};
    Color disabledColor{0.7f, 0.7f, 0.7f, 0.55f};
    // SpriteSwap: the sprite for each state (empty: the image's own sprite).
    std::string highlightedSprite, pressedSprite, disabledSprite;
    // The scale the button sinks to under the finger (1: none) and how long the punch takes.
    float pressedScale = 0.94f;
    float punchSeconds = 0.08f;

    Event<> onClick;
    Event<> onDown;  // a finger went down on it (while it can be used)
    Event<> onUp;    // that finger was lifted or slid into a drag

    // A button with an image (sprite, sliced when the sprite has borders) and a centred caption.
    static UiButton* Create(UiRect* parent, std::string id, std::string sprite, std::string_view caption,
                            float fontSize = 40);

    // Presses it as a tap would; Clicked when onClick was raised.
    PressResult Press();
    // Active, interactable, and allowed by every canvas group above (as of the latest layout).
    bool IsInteractable() const;
    State state() const;
    // The caption (the first label under the button), or null.
    UiLabel* caption() const;

    // The first button on an active object with this id, or null.
    static UiButton* Find(std::string_view id);
    // Every awake button (active or not) in the order they woke.
    static const std::vector<UiButton*>& All();

    void OnPointerEnter(const UiPointer& p) override;
    void OnPointerExit(const UiPointer& p) override;
    void OnPointerDown(const UiPointer& p) override;
    void OnPointerMove(const UiPointer& p) override;
    void OnPointerUp(const UiPointer& p) override;
    void OnPointerClick(const UiPointer& p) override;
    void LateUpdate() override;

protected:
    void OnUiAwake() override;
    void OnUiDestroy() override;
    void OnDisable() override;

private:
    UiGraphic* Target() const;
    void Apply(State s);
    void Sink(bool down);

    bool hovered_ = false;
    bool held_ = false;  // a finger is down on it
    bool over_ = false;  // ... and over it
    bool applied_ = false;
    bool sunk_ = false;
    State shown_ = State::Normal;
    Transition shownTransition_ = Transition::ColorTint;
    std::string normalSprite_;
    bool normalSpriteKnown_ = false;
    Vector3 restScale_{1};
    Tween punch_;
};

}  // namespace lf
