// The pause overlay and the confirmation popup.
#include "ui/PauseUi.h"

#include "platform/GameObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "ui/GameUi.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Builds two popups, the pause overlay and a yes/no question. The pause buttons only forward to
// the GameUi, which resumes, restarts or quits; the two switches change the AudioManager directly
// and then redraw from it, so the overlay keeps no copy of the settings. ConfirmUi stores the
// action given to Ask and runs it on yes. Handlers capture a Ref to their screen and check it,
// since a click could come after the screen is gone.
void Click() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
}
std::string OnOff(bool on) {
    return on ? LocManager::Get("Generic.On") : LocManager::Get("Generic.Off");
}
}  // namespace

// ---- the pause overlay ---------------------------------------------------------------------------------

Prefab PauseUi::Template() {
    return {"PauseUi", [](GameObject& go) { go.AddComponent<PauseUi>()->Build(); }};
}

void PauseUi::Build() {
    SetUpScreen();
    UiRect* root = rect();
    Backdrop(root);
    UiImage* panel = Panel(root, {840, 1060});
    UiRect* p = panel->rect();

    UiLabel* title = LocLabel(p, "Title", Loc("Pause.Title"), kTitle, kInk);
    title->rect()->Place({0.5f, 1.0f}, {0, -110}, {740, 110});

    // One Ref is copied into each handler below. Without a live screen or a GameUi, resume,
    // restart and quit do no more than click.
    Ref<PauseUi> self = this;
    UiButton* resume = TextButton(p, "pause.resume", "button_primary", Loc("Pause.Resume"));
    resume->rect()->Place({0.5f, 0.5f}, {0, 190}, {640, 150});
    resume->onClick.Add([self] {
        Click();
        if (PauseUi* s = self.Get())
            if (GameUi* ui = s->gameUi()) ui->ResumeLevel();
    });

    UiButton* restart = TextButton(p, "pause.restart", "button_secondary", Loc("Pause.Restart"));
    restart->rect()->Place({0.5f, 0.5f}, {0, 20}, {640, 150});
    restart->onClick.Add([self] {
        Click();
        if (PauseUi* s = self.Get())
            if (GameUi* ui = s->gameUi()) ui->RequestRestart();
    });

    // Two switches side by side: an icon, the name, and On or Off.
    auto makeSwitch = [&](const char* id, float x, const char* icon, LocKey nameKey, Ref<UiButton>& button,
                          Ref<UiLabel>& state) {
        UiButton* b = UiButton::Create(p, id, "button_secondary", "", kBody);
        b->rect()->Place({0.5f, 0.5f}, {x, -170}, {300, 190});
        // The prefix makes the full sprite name, so "music_note" becomes "icon_music_note", the
        // same name Refresh sets for the on state. The object's name "Icon" matters too: Refresh
        // finds the image by it.
        UiImage* glyph = UiImage::Create(b->rect(), "Icon", std::string("icon_") + icon, kWhite);
        glyph->raycastTarget = false;
        glyph->rect()->Place({0.5f, 0.5f}, {0, 50}, {72, 72});
        UiLabel* name = LocLabel(b->rect(), "Name", nameKey, kCaption, kWhite);
        name->rect()->Place({0.5f, 0.5f}, {0, -6}, {270, 44});
        name->SetOverflow(TextOverflow::ShrinkToFit);
        UiLabel* value = UiStyle::TextLabel(b->rect(), "State", "", kCaption, kWhite);
        value->rect()->Place({0.5f, 0.5f}, {0, -44}, {270, 40});
        // The Refs passed in are the members, so this is how the button and its state text reach
        // Refresh. It must happen before the click handlers are added through _music and _sound
        // below.
        button = b;
        state = value;
    };
    makeSwitch("pause.music", -165, "music_note", Loc("Pause.Music"), _music, _musicText);
    makeSwitch("pause.sound", 165, "volume_up", Loc("Pause.Sound"), _sound, _soundText);
    _music->onClick.Add([self] {
        // The new value is the opposite of what the AudioManager reports, not of what the label
        // shows.
        if (AudioManager* audio = AudioManager::Instance()) audio->SetMusicOn(!audio->IsMusicOn());
        // The click comes after the change, so it is requested under the new setting.
        Click();
        if (PauseUi* s = self.Get()) s->Refresh();
    });
    _sound->onClick.Add([self] {
        if (AudioManager* audio = AudioManager::Instance()) audio->SetSoundOn(!audio->IsSoundOn());
        Click();
        if (PauseUi* s = self.Get()) s->Refresh();
    });

    UiButton* quit = TextButton(p, "pause.quit", "button_danger", Loc("Pause.Quit"));
    quit->rect()->Place({0.5f, 0.5f}, {0, -380}, {640, 150});
    quit->onClick.Add([self] {
        Click();
        if (PauseUi* s = self.Get())
            if (GameUi* ui = s->gameUi()) ui->RequestQuit();
    });
}

// Reads both settings afresh and updates texts and icons from them. With no AudioManager both
// switches read Off.
void PauseUi::Refresh() {
    const AudioManager* audio = AudioManager::Instance();
    const bool music = audio && audio->IsMusicOn();
    const bool sound = audio && audio->IsSoundOn();
    if (UiLabel* l = _musicText.Get()) l->SetText(OnOff(music));
    if (UiLabel* l = _soundText.Get()) l->SetText(OnOff(sound));
    // The icons follow the switches.
    auto setIcon = [](UiButton* b, const std::string& sprite) {
        if (!b) return;
        std::vector<UiImage*> images;
        // The search covers everything under the button and can return other images as well, so
        // the name check keeps the button's own background from getting the icon's sprite.
        b->gameObject().GetComponentsInChildren<UiImage>(images, true);
        for (UiImage* img : images)
            if (img->gameObject().name() == "Icon") img->SetSprite(sprite);
    };
    setIcon(_music.Get(), music ? "icon_music_note" : "icon_music_off");
    setIcon(_sound.Get(), sound ? "icon_volume_up" : "icon_volume_off");
}

// The state texts are built empty and the settings can change while the overlay is closed, so each
// opening reads them again.
void PauseUi::OnOpen() {
    Refresh();
}

// Without a GameUi there is no level to resume, so the overlay just closes and back still has an
// effect.
void PauseUi::OnBack() {
    if (GameUi* ui = gameUi())
        ui->ResumeLevel();
    else
        Show(false);
}

// ---- the confirmation ----------------------------------------------------------------------------------

Prefab ConfirmUi::Template() {
    return {"ConfirmUi", [](GameObject& go) { go.AddComponent<ConfirmUi>()->Build(); }};
}

void ConfirmUi::Build() {
    SetUpScreen();
    UiRect* root = rect();
    Backdrop(root);
    UiImage* panel = Panel(root, {840, 560});
    UiRect* p = panel->rect();
    UiLabel* q = UiStyle::TextLabel(p, "Question", "", kHeading, kInk);
    q->rect()->Place({0.5f, 1.0f}, {0, -60}, {720, 250});
    q->SetWrap(true);
    q->SetOverflow(TextOverflow::ShrinkToFit);
    _question = q;

    Ref<ConfirmUi> self = this;
    UiButton* no = TextButton(p, "confirm.no", "button_secondary", Loc("Generic.No"));
    no->rect()->Place({0.5f, 0.0f}, {-175, 60}, {320, 150});
    no->onClick.Add([self] {
        Click();
        // No only closes the popup. The stored action stays until the next Ask replaces it, but
        // nothing runs it in between.
        if (ConfirmUi* s = self.Get()) s->Show(false, true);
    });
    UiButton* yes = TextButton(p, "confirm.yes", "button_danger", Loc("Generic.Yes"));
    yes->rect()->Place({0.5f, 0.0f}, {175, 60}, {320, 150});
    yes->onClick.Add([self] {
        Click();
        ConfirmUi* s = self.Get();
        if (!s) return;
        // The action is copied before it runs because it may ask another question, which replaces
        // _onYes, or bring this screen down. The local copy stays valid through both.
        auto action = s->_onYes;
        // The popup closes before the action runs, so a question asked by the action is not hidden
        // again by this line.
        s->Show(false);
        // Ask accepts an empty function; yes then simply closes the popup.
        if (action) action();
    });
}

// The action and the text are replaced before the popup shows, so a yes always belongs to the
// question on screen. One popup holds one question: asking again drops the earlier action.
void ConfirmUi::Ask(UiStyle::LocKey question, std::function<void()> onYes) {
    _onYes = std::move(onYes);
    if (UiLabel* q = _question.Get()) q->SetText(LocManager::Get(question.key));
    Show(true, true);
}

}  // namespace lf
