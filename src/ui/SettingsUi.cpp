// The settings screen.
#include "ui/SettingsUi.h"

#include "battle/TeamPalette.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "progression/GameManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/Language.h"
#include "services/LocManager.h"
#include "services/PrefsKeys.h"
#include "tutorial/TutorialManager.h"
#include "ui/GameUi.h"
#include "ui/MainMenuUi.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Builds the settings panel and its language list once, then keeps rows, state texts and layout in
// step with what the services report. A press runs its handler, which changes the setting at its
// owner and mostly ends in Refresh, where the states are read back instead of being tracked here.
// Build has to come first, since it fills the references the other methods use, and OnOpen fetches
// the on and off words before the first Refresh. Rows that depend on the desktop window, the
// tutorial popup or the privacy pages appear only while their hook is set. Choosing a language
// goes further than Refresh and has the screens made again.
constexpr float kRowWidth = 780;
constexpr float kRowHeight = 140;
constexpr float kRowGap = 24;
constexpr float kFirstRowY = -230;

void Click() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
}

// A row of the screen: a button with an icon, its name on the left and its state on the right.
UiButton* Row(UiRect* parent, const char* id, const char* icon, LocKey name, float y, Ref<UiLabel>* state) {
    // `state` may be null for a row that only opens something: no state label is made then, and
    // the name gets 600 units of width instead of 380. Otherwise `*state` receives the new label,
    // empty until Refresh writes it.
    UiButton* b = UiButton::Create(parent, id, "button_secondary", "", kBody);
    b->rect()->Place({0.5f, 1}, {0, y}, {kRowWidth, kRowHeight});
    UiImage* glyph = UiImage::Create(b->rect(), "Icon", std::string("icon_") + icon, kWhite);
    // The icon lies over the button, so it must not take the pointer, or a press on it would miss
    // the button.
    glyph->raycastTarget = false;
    glyph->rect()->Place({0, 0.5f}, {40, 6}, {72, 72});
    UiLabel* label = LocLabel(b->rect(), "Name", name, kBody, kWhite);
    label->rect()->Place({0, 0.5f}, {136, 6}, {state ? 380.0f : 600.0f, 60});
    label->SetAlignment(UiAlign::MiddleLeft);
    label->SetOverflow(TextOverflow::ShrinkToFit);
    if (state) {
        UiLabel* value = UiStyle::TextLabel(b->rect(), "State", "", kBody, kWhite);
        value->rect()->Place({1, 0.5f}, {-36, 6}, {250, 60});
        value->SetAlignment(UiAlign::MiddleRight);
        value->SetOverflow(TextOverflow::ShrinkToFit);
        *state = value;
    }
    return b;
}
}  // namespace

// The static inside the function is made at the first call, so a hook can be set before any
// settings screen exists, and what is set outlives every screen made again. The two hooks below
// work the same way.
SettingsUi::DesktopHooks& SettingsUi::Desktop() {
    static DesktopHooks hooks;
    return hooks;
}

SettingsUi::TutorialPopup& SettingsUi::TutorialPopupHook() {
    static TutorialPopup hook;
    return hook;
}

std::function<void()>& SettingsUi::PrivacyPageHook() {
    static std::function<void()> hook;
    return hook;
}

// Does nothing without a saved code. A code LocManager refuses is wiped, so the next start does
// not try it again.
void SettingsUi::ApplySavedLanguage() {
    const std::string code = PrefsKeys::LanguageOverride.Get();
    if (code.empty()) return;
    if (!LocManager::SetLanguageOverride(code)) PrefsKeys::LanguageOverride.Set("");
}

bool SettingsUi::SavedFullscreen() {
    return PrefsKeys::WindowMode.Get() == 1;
}

// The template adds the component and builds its widgets in one go, leaving the state texts empty.
// OnOpen fills them.
Prefab SettingsUi::Template() {
    return {"SettingsUi", [](GameObject& go) { go.AddComponent<SettingsUi>()->Build(); }};
}

void SettingsUi::Build() {
    SetUpScreen();
    UiRect* root = rect();
    Backdrop(root);
    // The button handlers keep this Ref and ask it at each press, so a press does nothing once the
    // Ref no longer gives a screen.
    Ref<SettingsUi> self = this;
    auto bind = [self](UiButton* b, void (SettingsUi::*handler)()) {
        b->onClick.Add([self, handler] {
            if (SettingsUi* s = self.Get()) (s->*handler)();
        });
    };

    UiImage* panel = Panel(root, {900, 1500});
    UiRect* p = panel->rect();
    _panel = p;
    UiLabel* title = LocLabel(p, "Title", Loc("Settings.Title"), kTitle, kInk);
    title->rect()->Place({0.5f, 1}, {0, -80}, {640, 110});
    title->SetOverflow(TextOverflow::ShrinkToFit);
    UiButton* close = IconButton(p, "settings.close", "close");
    close->rect()->Place({1, 1}, {10, 10}, {168, 176});
    bind(close, &SettingsUi::_OnClose);

    float y = kFirstRowY;
    // Returns the current row position and moves `y` one row down: -230, then -394, then -558, as
    // a row and its gap take 164. Refresh repeats this spacing for the rows that are really shown.
    auto next = [&y] {
        const float at = y;
        y -= kRowHeight + kRowGap;
        return at;
    };
    bind(Row(p, "settings.music", "music_note", Loc("Pause.Music"), next(), &_musicText),
         &SettingsUi::_OnMusicToggle);
    bind(Row(p, "settings.sound", "volume_up", Loc("Pause.Sound"), next(), &_sfxText),
         &SettingsUi::_OnSFXToggle);
    bind(Row(p, "settings.vibration", "vibration", Loc("Pause.Haptics"), next(), &_vibrationText),
         &SettingsUi::_OnVibrationToggle);
    bind(Row(p, "settings.colorblind", "palette", Loc("Settings.ColorBlind"), next(), &_colorBlindText),
         &SettingsUi::OnColorBlindToggle);
    UiButton* language =
        Row(p, "settings.language", "language", Loc("Settings.Language"), next(), &_languageText);
    language->onClick.Add([self] {
        Click();
        if (SettingsUi* s = self.Get()) s->ShowLanguageList(true);
    });
    // The rows of what this build may not have.
    _windowButton = Row(p, "settings.window", "fullscreen", Loc("Settings.WindowMode"), next(), &_windowText);
    bind(_windowButton.Get(), &SettingsUi::OnWindowModeToggle);
    _howToButton = Row(p, "settings.howto", "help_outline", Loc("Settings.HowToPlay"), next(), nullptr);
    bind(_howToButton.Get(), &SettingsUi::_OnHowToPressed);
    _privacyButton = Row(p, "settings.privacy", "privacy_tip", Loc("Settings.Privacy"), next(), nullptr);
    bind(_privacyButton.Get(), &SettingsUi::_OnGDPRPressed);

    // The language list over the panel: the device's language, then each language in its own name and font.
    UiImage* list = Panel(root, {900, 1640});
    UiRect* l = list->rect();
    _languagePanel = l;
    UiLabel* listTitle = LocLabel(l, "Title", Loc("Settings.Language"), kHeading, kInk);
    listTitle->rect()->Place({0.5f, 1}, {0, -70}, {600, 90});
    UiButton* back = IconButton(l, "settings.lang.back", "arrow_back");
    back->rect()->Place({0, 1}, {-10, 10}, {168, 176});
    back->onClick.Add([self] {
        Click();
        if (SettingsUi* s = self.Get()) s->ShowLanguageList(false);
    });
    UiButton* device =
        TextButton(l, "settings.lang.device", "button_primary", Loc("Settings.DeviceLanguage"));
    device->rect()->Place({0.5f, 1}, {0, -170}, {760, 130});
    device->onClick.Add([self] {
        Click();
        if (SettingsUi* s = self.Get()) s->SelectLanguage("");
    });
    // Two columns filled left to right: languages 0 and 1 stand at x -200 and 200 on y -330,
    // language 2 starts the next row at -530. The integer division i / 2 gives both languages of a
    // pair the same row. Widths of 380 leave 20 units between the columns.
    for (size_t i = 0; i < kTableLanguages.size(); ++i) {
        const Language lang = kTableLanguages[i];
        const std::string code(LanguageCode(lang));
        const float x = i % 2 == 0 ? -200.0f : 200.0f;
        const float rowY = -330.0f - static_cast<float>(i / 2) * 200.0f;
        UiButton* b = UiButton::Create(l, "settings.lang." + code, "button_secondary",
                                       std::string(LanguageNativeName(lang)), kBody);
        b->rect()->Place({0.5f, 1}, {x, rowY}, {380, 150});
        if (UiLabel* c = b->caption()) {
            c->SetFont(LocManager::FontFor(lang));
            c->SetOverflow(TextOverflow::ShrinkToFit);
        }
        // `code` is captured by value because the loop's string is gone by the time the button is
        // pressed.
        b->onClick.Add([self, code] {
            Click();
            if (SettingsUi* s = self.Get()) s->SelectLanguage(code);
        });
    }
    l->gameObject().SetActive(false);
}

// The words are fetched before Refresh, which would otherwise write empty or outdated states.
// Showing the panel first means the screen never reopens on the language list.
void SettingsUi::OnOpen() {
    onString = LocManager::Get("Generic.On");
    offString = LocManager::Get("Generic.Off");
    ShowLanguageList(false);
    Refresh();
}

// Safe to repeat at any time: it reads every state anew, and a text or row that does not exist is
// passed over. Without an AudioManager, music and sound both read as off.
void SettingsUi::Refresh() {
    const AudioManager* audio = AudioManager::Instance();
    auto onOff = [this](bool on) { return on ? onString : offString; };
    if (UiLabel* t = _musicText.Get()) t->SetText(onOff(audio && audio->IsMusicOn()));
    if (UiLabel* t = _sfxText.Get()) t->SetText(onOff(audio && audio->IsSoundOn()));
    if (UiLabel* t = _vibrationText.Get()) t->SetText(onOff(Haptics::IsEnabled()));
    if (UiLabel* t = _colorBlindText.Get())
        t->SetText(onOff(TeamPalette::Current() == TeamPalette::Scheme::ColorBlind));
    if (UiLabel* t = _languageText.Get()) {
        const std::optional<Language> chosen = LocManager::LanguageOverride();
        t->SetText(chosen ? std::string(LanguageNativeName(*chosen))
                          : LocManager::Get("Settings.DeviceLanguage"));
        // Only a chosen language sets a font here, since its native name may need glyphs of its
        // own. Without a choice the label keeps the font it has.
        if (chosen) t->SetFont(LocManager::FontFor(*chosen));
    }
    const DesktopHooks& desktop = Desktop();
    // The optional rows are switched on or off before the layout below, which counts only active
    // rows.
    if (UiButton* b = _windowButton.Get())
        b->gameObject().SetActive(static_cast<bool>(desktop.setFullscreen));
    if (UiLabel* t = _windowText.Get()) {
        const bool full = desktop.isFullscreen ? desktop.isFullscreen() : SavedFullscreen();
        t->SetText(LocManager::Get(full ? "Settings.Fullscreen" : "Settings.Windowed"));
    }
    if (UiButton* b = _howToButton.Get()) b->gameObject().SetActive(static_cast<bool>(TutorialPopupHook()));
    if (UiButton* b = _privacyButton.Get()) b->gameObject().SetActive(static_cast<bool>(PrivacyPageHook()));
    // The rows shown stand one under the other; the panel fits them.
    UiRect* panel = _panel.Get();
    if (!panel) return;
    float y = kFirstRowY;
    // Goes through the panel's children in their order, which is the order Build made the rows in.
    // The title is no button and is skipped, and the close button is left out by its id because it
    // sits in the corner. The test uses each row's own active flag, so the layout also works while
    // the whole panel is hidden behind the language list.
    for (Transform* child : panel->transform().children()) {
        UiButton* row = child->gameObject().GetComponent<UiButton>();
        if (!row || !child->gameObject().activeSelf() || row->id == "settings.close") continue;
        row->rect()->anchoredPosition.y = y;
        y -= kRowHeight + kRowGap;
    }
    // `y` is now one step past the last row. With five rows it is -230 - 5 × 164 = -1050, giving a
    // height of 1090; with all eight it is -1542, giving 1582.
    const float height = -y + 40;
    panel->sizeDelta.y = height;
}

void SettingsUi::OnBack() {
    if (IsLanguageListShown()) {
        ShowLanguageList(false);
        return;
    }
    _OnClose();
}

// Closing always leads to the main menu, which is made if it does not exist yet. Without a GameUi
// the screen just hides.
void SettingsUi::_OnClose() {
    Click();
    Show(false);
    if (GameUi* ui = gameUi())
        if (MainMenuUi* menu = ui->GetOrCreate<MainMenuUi>()) menu->Show(true);
}

void SettingsUi::_OnMusicToggle() {
    if (AudioManager* audio = AudioManager::Instance()) audio->SetMusicOn(!audio->IsMusicOn());
    Click();
    Refresh();
}

// The switch is made before the click is asked for, so the click falls under the new setting.
void SettingsUi::_OnSFXToggle() {
    if (AudioManager* audio = AudioManager::Instance()) audio->SetSoundOn(!audio->IsSoundOn());
    Click();
    Refresh();
}

// The live switch and the saved preference are written together here; changing one alone would
// make the next start differ from what the row shows.
void SettingsUi::_OnVibrationToggle() {
    const bool on = !Haptics::IsEnabled();
    Haptics::SetEnabled(on);
    PrefsKeys::HapticsActive.Set(on ? 1 : 0);
    Click();
    Refresh();
}

// Any scheme other than ColorBlind switches to ColorBlind, and ColorBlind goes back to Standard.
void SettingsUi::OnColorBlindToggle() {
    const bool on = TeamPalette::Current() != TeamPalette::Scheme::ColorBlind;
    TeamPalette::SetScheme(on ? TeamPalette::Scheme::ColorBlind : TeamPalette::Scheme::Standard);
    Click();
    Refresh();
}

void SettingsUi::_OnGDPRPressed() {
    Click();
    if (PrivacyPageHook()) PrivacyPageHook()();
}

// Static, and the callback captures only the step number, so the chain goes on even if this screen
// is closed or made again meanwhile.
void SettingsUi::ReplayFrom(int step) {
    // Every seen step after `step` in order, each one once the popup before it has closed. A popup that is
    // refused never calls back, and the replay ends there.
    constexpr int kCount = static_cast<int>(TutorialStep::COUNT);
    while (step < kCount) {
        // The step is raised before it is tested, so the given step itself is not shown. If COUNT
        // were 4 with steps 1 and 3 seen, ReplayFrom(0) shows 1, its callback passes over 2 and
        // shows 3, and the last callback reaches 4 and ends. The second test against kCount keeps
        // COUNT from being looked up as a step.
        ++step;
        const auto s = static_cast<TutorialStep>(step);
        if (step < kCount && TutorialManager::HasSeenTutorial(s)) {
            if (TutorialPopupHook()) TutorialPopupHook()(s, [step] { ReplayFrom(step); });
            return;
        }
    }
}

void SettingsUi::_OnHowToPressed() {
    // Both steps are marked as seen before the replay starts, because ReplayFrom leaves out steps
    // that were not seen.
    TutorialManager::SetTutorialSeen(TutorialStep::CONNECT);
    TutorialManager::SetTutorialSeen(TutorialStep::CUT);
    Click();
    const GameManager* gm = GameManager::Instance();
    AnalyticsData event("tutorial_watched");
    // Level and coins come from the running GameManager, or from the saved preferences when there
    // is none.
    event.Add("level_number", gm ? gm->LevelProgress() : PrefsKeys::CurrentLevel.Get())
        .Add("game_count", AnalyticsManager::GameCount())
        .Add("current_coins", gm ? gm->Coins() : PrefsKeys::Coins.Get());
    AnalyticsManager::SendEvent(event);
    ReplayFrom(0);
}

void SettingsUi::OnWindowModeToggle() {
    Click();
    DesktopHooks& desktop = Desktop();
    if (!desktop.setFullscreen) return;
    // The present mode is found the same way as in Refresh, so a press always reverses what the
    // row reads. Without isFullscreen the saved mode decides, which is why the new mode is stored
    // before Refresh runs.
    const bool full = !(desktop.isFullscreen ? desktop.isFullscreen() : SavedFullscreen());
    PrefsKeys::WindowMode.Set(full ? 1 : 0);
    desktop.setFullscreen(full);
    Refresh();
}

// A refused code changes nothing: the saved choice and the screens stay. `code` may point into the
// pressed button's own handler, so it is saved before the rebuild and not read afterwards.
void SettingsUi::SelectLanguage(std::string_view code) {
    if (!LocManager::SetLanguageOverride(code)) return;
    PrefsKeys::LanguageOverride.Set(code);
    // Every text and font of the screens follows: they are made again, this one shown again.
    if (GameUi* ui = gameUi()) ui->RebuildScreens();
}

// Panel and list are switched as a pair, so just one of them is active.
void SettingsUi::ShowLanguageList(bool show) {
    if (UiRect* l = _languagePanel.Get()) l->gameObject().SetActive(show);
    if (UiRect* p = _panel.Get()) p->gameObject().SetActive(!show);
}

bool SettingsUi::IsLanguageListShown() const {
    const UiRect* l = _languagePanel.Get();
    return l && l->gameObject().activeSelf();
}

}  // namespace lf
