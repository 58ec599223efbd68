// The animated game logo of the main menu. In battle mode it rises 70 units to make room for the mode's
// banner, and the battle-mode image under it shows once it is up; leaving battle mode it hides the image
// and goes back down. With the world map as the main screen (the tuning switch mapProgression) the logo
// stays where it is and only the image follows the mode. On the store channel "opposd" the logo is hidden.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "util/GameTypes.h"

namespace lf {

class UiImage;
class UiRect;

class GameLogo : public Component {
public:
    static constexpr float kBattleRise = 70;
    static constexpr float kMoveSeconds = 0.3f;
    static constexpr const char* kHiddenOnChannel = "opposd";

    Ref<UiImage> _battleModeImage;

    void OnGameModeChanged(EGameMode mode);
    Vector2 StartAnchoredPosition() const { return _startAnchoredPos; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    UiRect* Box() const;
    void RememberPosition();
    void ShowBattleImage(bool show);

    Vector2 _startAnchoredPos{0};
    bool _positionKnown = false;
    Tween _move;
    int _modeListener = 0;
};

}  // namespace lf
