// Small pieces the HUD and the result screens are built from: a burst of confetti, the chart of a match,
// the swinging multiplier meter, the rewarded-video buttons, and the win-streak bar.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Tween.h"

namespace lf {

class MatchHistory;
class UiButton;
class UiImage;
class UiLabel;
class UiRect;

// A burst of paper pieces falling over a box (the level's end). Made once with its pieces, played as often
// as asked; it never catches the pointer. Its randomness is its own, so playing it changes no draw of the
// game's.
class UiConfetti : public Component {
public:
    static UiConfetti* Create(UiRect* parent, int pieces = 48);
    void Play();
    bool IsPlaying() const;

    void OnDestroy() override;

private:
    std::vector<Ref<UiImage>> _pieces;
    std::vector<Tween> _tweens;
    RandomGenerator _random{7};
};

}  // namespace lf
