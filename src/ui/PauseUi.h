// The pause overlay over a running level (the desktop's Escape, P or a lost window focus): resume,
// restart the level, music and sound switches (remembered), and quit to the desktop after a confirmation.
// Buttons: "pause.resume", "pause.restart", "pause.music", "pause.sound", "pause.quit".
#pragma once

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "ui/BaseScreenUi.h"
#include "ui/UiStyle.h"

namespace lf {

class UiButton;
class UiLabel;

class PauseUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "PauseUi";
    const char* ScreenClass() const override { return kScreenClass; }
    bool IsPopup() const override { return true; }
    // Back on the pause overlay resumes the level.
    void OnBack() override;

    static Prefab Template();
    // The switches' texts follow the saved volumes.
    void Refresh();

protected:
    void OnOpen() override;

private:
    void Build();
    Ref<UiButton> _music, _sound;
    Ref<UiLabel> _musicText, _soundText;
};

// A yes/no question over everything ("Quit to the desktop? Your progress is saved."): "confirm.yes",
// "confirm.no". Back answers no.
class ConfirmUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "ConfirmUi";
    const char* ScreenClass() const override { return kScreenClass; }
    bool IsPopup() const override { return true; }

    static Prefab Template();
    // Shows the question (a localization key); yes runs onYes, no closes it.
    void Ask(UiStyle::LocKey question, std::function<void()> onYes);

private:
    void Build();
    Ref<UiLabel> _question;
    std::function<void()> _onYes;
};

}  // namespace lf
