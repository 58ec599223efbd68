// The screen set, the back key and the pause.
#include "ui/GameUi.h"

#include <algorithm>

#include "battle/LevelManager.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "progression/GameManager.h"
#include "services/ZUManager.h"
#include "ui/BaseScreenUi.h"
#include "ui/HudUi.h"
#include "ui/MainMenuUi.h"
#include "ui/NoticeUi.h"
#include "ui/PauseUi.h"
#include "ui/PowerUpWidgets.h"
#include "ui/ResultCounters.h"
#include "ui/ResultScreens.h"
#include "ui/ResultSequence.h"
#include "ui/SettingsUi.h"
#include "ui/WorldMapUi.h"

namespace lf {

// Holds the one canvas that carries the game's screens, and turns keys, focus loss and storage
// trouble into actions on them. Awake registers templates and subscribes to the events; a screen
// is built when GetOrCreateScreen is first asked for it and is found again by name in _screens.
// Drawing order is child order under screensParent, so overlays are raised with SetAsLastSibling
// before they show, and the back key searches from the end. _pausedLevel remembers the level that
// was paused here and tells PauseLevel and ResumeLevel which state they are in.
GameUi* GameUi::Install() {
    if (GameUi* existing = Instance()) return existing;
    // Above the level's own canvases (labels over buildings draw in the scene, not here).
    Canvas* canvas = Canvas::Create("GameUi", 10);
    GameObject& go = canvas->gameObject();
    GameObject::DontDestroyOnLoad(&go);
    GameUi* ui = go.AddComponent<GameUi>();
    // The main menu and the home scenes come with the screens.
    MainMenuUi::InstallHome(*ui);
    return ui;
}

void GameUi::Awake() {
    canvasRect = UiRect::Of(gameObject());
    UiRect* screens = UiRect::Create("Screens", canvasRect.Get());
    screens->Stretch();
    // Set before the steps below, which may already ask for a screen: one created without this
    // parent would not be found by Screens().
    screensParent = screens;
    RegisterGameScreens();
    // The HUD and the result screens around every level the game flow plays.
    gameObject().AddComponent<ResultSequence>();
    // The bridge's floating notices show on this screen set.
    ZUManager::FloatTextSink() = [self = Ref<GameUi>(this)](const std::string& text, const std::string& img) {
        // OnDestroySpecific leaves this sink in place, so the Ref is what stops a late notice: it
        // reads null and the text is dropped.
        GameUi* ui = self.Get();
        UIFloatText* notices = ui ? ui->GetOrCreate<UIFloatText>() : nullptr;
        if (!notices) return;
        notices->transform().SetAsLastSibling();
        // While the notice screen is already up, a further text goes straight to ShowFloatTxt
        // without a second Show.
        if (!notices->isShown()) notices->Show(true);
        notices->ShowFloatTxt(text, img);
    };
    PowerUpWidgets::Install(*this);
    Ref<GameUi> self = this;
    // The listener ids are kept because OnDestroySpecific needs them to unsubscribe.
    _keyListener = Input::OnKey().Add([self](const KeyEvent& k) {
        if (GameUi* ui = self.Get()) ui->OnKey(k);
    });
    _focusListener = Input::OnFocus().Add([self](bool focused) {
        if (GameUi* ui = self.Get()) ui->OnFocus(focused);
    });
    // Saved progress in trouble: the player hears of it once, when it starts or changes (and at once when
    // the trouble came before the screens).
    _storeListener = PreferenceStore::OnTroubleChanged().Add([self](const StoreTrouble& trouble) {
        if (GameUi* ui = self.Get()) ui->OnStoreTrouble(trouble);
    });
    if (PreferenceStore::Trouble()) OnStoreTrouble(PreferenceStore::Trouble());
}

// Announces a trouble once by comparing it with the last one shown. When the trouble clears, that
// memory is wiped, so the same trouble coming back later is announced again.
void GameUi::OnStoreTrouble(const StoreTrouble& trouble) {
    if (!trouble) {
        _shownTrouble = StoreTrouble{};
        return;
    }
    if (trouble.SameAs(_shownTrouble)) return;
    // Recorded before the notice screen is fetched, so repeated reports of the same trouble do not
    // try again even if no notice could be shown.
    _shownTrouble = trouble;
    NoticeUi* notice = noticeUi();
    if (!notice) return;
    // The first match wins, so the order ranks the messages. A full disk that is no longer being
    // retried reads as "SaveOff", and "SaveDiskFull" appears only while retries go on.
    if (trouble.unread)
        notice->Notify(UiStyle::Loc("Notice.SaveUnread"), 8);
    else if (!trouble.retrying)
        notice->Notify(UiStyle::Loc("Notice.SaveOff"), 8);
    else if (trouble.kind == StoreTroubleKind::DiskFull)
        notice->Notify(UiStyle::Loc("Notice.SaveDiskFull"), 8);
    else if (trouble.kind == StoreTroubleKind::ReadOnly || trouble.kind == StoreTroubleKind::NoAccess)
        notice->Notify(UiStyle::Loc("Notice.SaveReadOnly"), 8);
    else
        notice->Notify(UiStyle::Loc("Notice.SaveTrouble"), 8);
}

void GameUi::OnDestroySpecific() {
    Input::OnKey().Remove(_keyListener);
    Input::OnFocus().Remove(_focusListener);
    PreferenceStore::OnTroubleChanged().Remove(_storeListener);
    MainMenuUi::UninstallHome();
    // A level paused from here would stay frozen, since this object holds the reference that
    // ResumeLevel uses.
    if (LevelManager* lm = _pausedLevel.Get()) lm->Resume();
}

// Only templates are registered; no screen is built here. GetOrCreate<T> looks a screen up by
// T::kScreenClass and casts the result without a check, so each name must be paired with the
// template of its own class.
void GameUi::RegisterGameScreens() {
    _screenDatas.m_Screens.push_back({PauseUi::kScreenClass, PauseUi::Template(), {}});
    _screenDatas.m_Screens.push_back({ConfirmUi::kScreenClass, ConfirmUi::Template(), {}});
    _screenDatas.m_Screens.push_back({NoticeUi::kScreenClass, NoticeUi::Template(), {}});
    _screenDatas.m_Screens.push_back({HudUi::kScreenClass, HudUi::Template(), {}});
    _screenDatas.m_Screens.push_back(
        {CampaignModeLevelCompleteUi::kScreenClass, CampaignModeLevelCompleteUi::Template(), {}});
    _screenDatas.m_Screens.push_back(
        {BattleModeLevelCompleteUi::kScreenClass, BattleModeLevelCompleteUi::Template(), {}});
    _screenDatas.m_Screens.push_back({GameOverUi::kScreenClass, GameOverUi::Template(), {}});
    _screenDatas.m_Screens.push_back(
        {CoinContainerUi::kScreenClass, CoinContainerUi::Template(CurrencyType::Coins), {}});
    // The same class is registered a second time under another name. GetOrCreate<CoinContainerUi>
    // reaches the coin version; the crown version has to be asked for by its name through
    // GetOrCreateScreen.
    _screenDatas.m_Screens.push_back(
        {CoinContainerUi::kCrownScreenClass, CoinContainerUi::Template(CurrencyType::Crowns), {}});
    _screenDatas.m_Screens.push_back({UIFloatText::kScreenClass, UIFloatText::Template(), {}});
    _screenDatas.m_Screens.push_back({MainMenuUi::kScreenClass, MainMenuUi::Template(), {}});
    _screenDatas.m_Screens.push_back({SettingsUi::kScreenClass, SettingsUi::Template(), {}});
    _screenDatas.m_Screens.push_back({MapUi::kScreenClass, MapUi::Template(), {}});
}

BaseScreenUi* GameUi::GetOrCreateScreen(const std::string& screenClass) {
    // An entry whose screen has been destroyed is passed over, and a fresh screen is then added
    // under the same name.
    for (auto& [name, ref] : _screens)
        if (name == screenClass && ref) return ref.Get();
    UiRect* parent = screensParent.Get();
    BaseScreenUi* screen = _screenDatas.Create(screenClass, parent ? &parent->transform() : nullptr);
    // Nothing is stored for a class without a template, so asking again repeats the lookup.
    if (!screen) return nullptr;
    // A new screen starts hidden; showing it is its caller's business.
    screen->SetUpScreen();
    screen->gameObject().SetActive(false);
    _screens.emplace_back(screenClass, Ref<BaseScreenUi>(screen));
    return screen;
}

PauseUi* GameUi::pauseUi() {
    return GetOrCreate<PauseUi>();
}

ConfirmUi* GameUi::confirmUi() {
    return GetOrCreate<ConfirmUi>();
}

NoticeUi* GameUi::noticeUi() {
    return GetOrCreate<NoticeUi>();
}

// Reads the live hierarchy and not _screens, because SetAsLastSibling changes the drawing order
// without touching that list. Hidden screens are included, so callers test isShown themselves.
std::vector<BaseScreenUi*> GameUi::Screens() const {
    std::vector<BaseScreenUi*> out;
    const UiRect* parent = screensParent.Get();
    if (!parent) return out;
    // Drawing order is child order under the screens' parent.
    for (Transform* child : parent->transform().children())
        if (BaseScreenUi* s = child->gameObject().GetComponent<BaseScreenUi>()) out.push_back(s);
    return out;
}

// Several requests before the delayed call runs share one rebuild. The delay also lets the calling
// code finish first, which matters when it belongs to a screen that is about to be destroyed.
void GameUi::RebuildScreens() {
    if (_rebuildPending) return;
    _rebuildPending = true;
    Ref<GameUi> self = this;
    TweenFacility::DelayedCall(
        0,
        [self] {
            if (GameUi* ui = self.Get()) ui->RebuildNow();
        },
        true);
}

void GameUi::RebuildNow() {
    // Cleared first, so a request raised during the rebuild schedules another one and is not
    // swallowed.
    _rebuildPending = false;
    std::vector<std::string> shown;
    for (auto& [name, ref] : _screens) {
        BaseScreenUi* s = ref.Get();
        if (!s) continue;
        // The names are noted before the screens go, as they are all that is left to reopen them
        // by.
        if (s->isShown()) shown.push_back(name);
        GameObject::Destroy(&s->gameObject());
    }
    // The list has to be empty before screens are asked for again, or the lookup could hand back
    // one that was just given up.
    _screens.clear();
    // Only the screens that were shown are made now; the hidden ones are built when next asked
    // for.
    for (const std::string& name : shown)
        if (BaseScreenUi* s = GetOrCreateScreen(name)) s->Show(true);
}

Vector2 GameUi::WorldToCanvas(const Vector3& world) const {
    // An assigned `cam` takes precedence over the main camera.
    const Camera* c = cam ? cam.Get() : Camera::main();
    const UiRect* r = canvasRect.Get();
    // Without a camera or canvas the result is the canvas centre, which a caller cannot tell from
    // a point that really lies there.
    if (!c || !r) return Vector2(0);
    const Vector3 v = c->WorldToViewportPoint(world);
    const Vector2 size = r->size();
    // Viewport coordinates run from 0 to 1 from the lower left corner, so half the size is taken
    // off to centre them. On a 1080 by 1920 canvas, (0.75, 0.5) becomes (270, 0).
    return {v.x * size.x - size.x * 0.5f, v.y * size.y - size.y * 0.5f};
}

// ---- back, pause and quit -------------------------------------------------------------------------------

LevelManager* GameUi::RunningLevel() const {
    LevelManager* lm = LevelManager::Instance();
    // A level counts as running only between its start and its end, so neither the wait before
    // play nor a decided level can be paused.
    if (!lm || !lm->IsPlayStarted() || lm->GameFinished()) return nullptr;
    return lm;
}

// The pause key toggles, while back takes its own path, where a shown popup gets the key before
// any level does.
void GameUi::OnKey(const KeyEvent& key) {
    if (key.key == Key::Back) {
        OnBackPressed();
    } else if (key.key == Key::Pause) {
        if (IsLevelPaused())
            ResumeLevel();
        else
            PauseLevel();
    }
}

void GameUi::OnFocus(bool focused) {
    // Coming back leaves the overlay up: the player resumes when ready.
    if (!focused) PauseLevel();
}

void GameUi::OnBackPressed() {
    // The topmost shown popup takes it first.
    std::vector<BaseScreenUi*> screens = Screens();
    // Walks from the last child, the one drawn on top, and stops at the first popup that is shown,
    // so one press reaches one popup.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        BaseScreenUi* s = *it;
        if (s->IsPopup() && s->isShown()) {
            s->OnBack();
            return;
        }
    }
    // At home there is no level to pause: back asks whether to leave the game.
    if (const GameManager* gm = GameManager::Instance();
        !RunningLevel() && gm && gm->isActiveAndEnabled() && gm->Place() == GameManager::FlowPlace::Home) {
        RequestQuit();
        return;
    }
    // Does nothing when no level is running, so back is ignored there.
    PauseLevel();
}

void GameUi::PauseLevel() {
    // A second request, such as losing focus while already paused, ends here, so the same level is
    // not paused twice.
    if (IsLevelPaused()) return;
    LevelManager* lm = RunningLevel();
    if (!lm) return;
    lm->Pause();
    // Kept even if the overlay cannot be made, so that ResumeLevel can still release the level.
    _pausedLevel = lm;
    if (PauseUi* pause = pauseUi()) {
        pause->transform().SetAsLastSibling();
        pause->Show(true, true);
    }
}

// Also works with nothing paused, as when RequestRestart calls it: hidden screens are left alone
// and there is no level to resume. An open confirm dialog is closed along with the overlay.
void GameUi::ResumeLevel() {
    if (ConfirmUi* confirm = confirmUi(); confirm && confirm->isShown()) confirm->Show(false);
    if (PauseUi* pause = pauseUi(); pause && pause->isShown()) pause->Show(false, true);
    // Resumes the level that was paused, not whichever one is current now.
    if (LevelManager* lm = _pausedLevel.Get()) lm->Resume();
    _pausedLevel.Reset();
}

void GameUi::RequestRestart() {
    // Give the time back first: the new level must not start frozen.
    ResumeLevel();
    if (GameManager* gm = GameManager::Instance(); gm && gm->isActiveAndEnabled()) {
        // Leaving a level before its end gives it up, as the HUD's back does on a phone: the streak goes.
        gm->ResetWinStreak();
        ResultSequence::HideResultScreens();
        // Set before the call below, so the flag is already up while the restart is handled.
        GameManager::s_HasRetry = true;
        gm->OnRestartPressed();
        return;
    }
    OnRestartRequested.Invoke();
}

void GameUi::RequestQuit() {
    ConfirmUi* confirm = confirmUi();
    // Without a dialog to ask with, the request goes straight through unconfirmed.
    if (!confirm) {
        OnQuitRequested.Invoke();
        return;
    }
    confirm->transform().SetAsLastSibling();
    Ref<GameUi> self = this;
    confirm->Ask(UiStyle::Loc("Pause.QuitConfirm"), [self] {
        if (GameUi* ui = self.Get()) ui->OnQuitRequested.Invoke();
    });
}

void GameUi::NotifyShown(BaseScreenUi* screen, bool shown) {
    ScreenShownChanged.Invoke(screen, shown);
}

// ---- what is shown ----------------------------------------------------------------------------------------

Json GameUi::DumpScreens() const {
    Json screens = Json::Array();
    for (BaseScreenUi* s : Screens()) {
        // Three separate tests: the screen's own shown state, whether it and its parents are
        // active, and whether it has content now. A fast-forward screen stays shown for the run
        // but is skipped while its button is hidden.
        if (!s->isShown() || !s->gameObject().activeInHierarchy() || !s->ShowsSomething()) continue;
        Json texts = Json::Array();
        Json buttons = Json::Array();
        std::vector<UiLabel*> labels;
        s->gameObject().GetComponentsInChildren<UiLabel>(labels, false);
        std::vector<UiButton*> buttonList;
        s->gameObject().GetComponentsInChildren<UiButton>(buttonList, false);
        // Texts inside a button are that button's text (a caption, or a switch's name and state).
        auto ownerButton = [&](const UiLabel* l) -> UiButton* {
            // Climbs from the label through its parents, so the nearest enclosing button gets the
            // text however deep the label sits.
            for (const Transform* t = &l->transform(); t; t = t->parent())
                if (UiButton* b = t->gameObject().GetComponent<UiButton>()) return b;
            return nullptr;
        };
        // Runs parallel to buttonList: the text at index i belongs to the button at index i.
        std::vector<std::string> buttonTexts(buttonList.size());
        for (UiLabel* l : labels) {
            if (l->visibleText().empty()) continue;
            if (UiButton* b = ownerButton(l)) {
                // Several labels of one button are joined with spaces, so "Music" and "On" become
                // "Music On". Such a text is never listed among the screen's loose texts.
                for (size_t i = 0; i < buttonList.size(); ++i)
                    if (buttonList[i] == b)
                        buttonTexts[i] += (buttonTexts[i].empty() ? "" : " ") + l->visibleText();
                continue;
            }
            texts.Push(l->visibleText());
        }
        for (size_t i = 0; i < buttonList.size(); ++i) {
            const UiButton* b = buttonList[i];
            buttons.Push(Json::FromMembers(
                {{"id", b->id}, {"text", buttonTexts[i]}, {"interactable", b->IsInteractable()}}));
        }
        Json entry = Json::FromMembers({{"class", std::string(s->ScreenClass())},
                                        {"alpha", Json(static_cast<double>(s->Alpha()))},
                                        {"texts", texts},
                                        {"buttons", buttons}});
        // The two optional parts are added only when the screen supplies them; otherwise the key
        // is absent and not null.
        if (Json state = s->DumpState(); !state.IsNull()) entry.Set("state", std::move(state));
        if (Json details = s->DumpDetails(); !details.IsNull()) entry.Set("details", std::move(details));
        screens.Push(std::move(entry));
    }
    return screens;
}

}  // namespace lf
