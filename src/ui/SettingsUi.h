// The settings screen, opened from the main menu: switches for the music, the sound effects and the
// vibration (a volume above 0.1 counts as on; switching a volume on sets 0.5), the language of the texts
// (the device's or one chosen here, saved), on the desktop the window mode (a window or full screen,
// saved), and, once their features exist, the replay of the tutorials and the privacy pages.
//
// Button ids: "settings.close", "settings.music", "settings.sound", "settings.vibration",
// "settings.colorblind", "settings.language", "settings.window", "settings.howto", "settings.privacy"; in the
// language list "settings.lang.device" and "settings.lang.<code>" ("settings.lang.fr", ...),
// "settings.lang.back". Back closes the language list, then the screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "ui/BaseScreenUi.h"
#include "util/GameTypes.h"

namespace lf {

class UiButton;
class UiLabel;
class UiRect;

class SettingsUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "SettingsUi";
    const char* ScreenClass() const override { return kScreenClass; }
    bool IsPopup() const override { return true; }
    void OnBack() override;

    // What the desktop program offers (its window); the window row shows only when it is set.
    struct DesktopHooks {
        std::function<void(bool fullscreen)> setFullscreen;
        std::function<bool()> isFullscreen;
    };
    static DesktopHooks& Desktop();
    // The tutorial popup (shows a step, calls back when it closes); the replay row shows once it is set.
    using TutorialPopup = std::function<void(TutorialStep, std::function<void()>)>;
    static TutorialPopup& TutorialPopupHook();
    // The publisher bridge's privacy pages; the privacy row shows once it is set.
    static std::function<void()>& PrivacyPageHook();

    // The saved language choice at start: an empty or unknown saved code leaves the device's language.
    static void ApplySavedLanguage();
    // The saved window mode (true: full screen).
    static bool SavedFullscreen();

    static Prefab Template();

    // The handlers of the rows.
    void _OnClose();
    void _OnMusicToggle();
    void _OnSFXToggle();
    void _OnVibrationToggle();
    void _OnGDPRPressed();
    void _OnHowToPressed();
    void OnWindowModeToggle();
    // The colour-blind team colours and roof marks (saved; the live materials follow at once).
    void OnColorBlindToggle();
    // Texts in this language from now on (empty: the device's), saved; the screens are made again.
    void SelectLanguage(std::string_view code);
    void ShowLanguageList(bool show);
    bool IsLanguageListShown() const;
    // The state texts of the rows.
    void Refresh();

protected:
    void OnOpen() override;

private:
    void Build();
    static void ReplayFrom(int step);

    Ref<UiRect> _panel, _languagePanel;
    Ref<UiLabel> _musicText, _sfxText, _vibrationText, _colorBlindText, _languageText, _windowText;
    Ref<UiButton> _windowButton, _howToButton, _privacyButton;
    std::string onString, offString;
};

}  // namespace lf
