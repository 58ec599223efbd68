// The screens' part of every level the game flow plays: the HUD when play starts (with the team totals
// fed to its bar and the freeze offer raised after captures), and at the end the victory sequences and
// the result screens.
//
// It lives on the screen set and takes part only in levels the game flow started (GameManager's
// EventOnPlayStarted): a level run alone (a tool, a test, the desktop's --level mode) shows no HUD and no
// result screen, since nothing would lead on from their buttons.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace lf {

class LevelManager;
struct LevelOutcome;

class ResultSequence : public Component {
public:
    static constexpr const char* kListener = "ResultSequence";

    // The level the flow is playing now (null between levels).
    LevelManager* Level() const { return _level.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnPlayStarted(LevelManager* level);
    void OnCapture(LevelManager* level);

    Ref<LevelManager> _level;
    int _playListener = 0;
};

}  // namespace lf
