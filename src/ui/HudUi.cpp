// The in-level HUD.
#include "ui/HudUi.h"

#include <algorithm>
#include <cmath>

#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "services/ZUManager.h"
#include "ui/GameUi.h"
#include "ui/ResultWidgets.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Builds the HUD's widgets once in code and then drives them from stored state. Init and OnOpen
// reset that state for a level, UpdateFill turns team totals into cumulative bar targets, and
// Update moves the fills and the crown towards those targets frame by frame. The freeze offer is a
// timed widget whose press freezes first and starts a routine that asks for the video afterwards.
// Widgets are held through Ref and checked before use, so calls on a partly destroyed screen fall
// through. The cached _mode decides between the battle and the other layouts, so it is read again
// at each Init and OnOpen.
constexpr const char* kFreezePlacement = "skin_mfzs";
const Color kTimerGreen{0, 1, 0, 1};
const Color kTimerRed{1, 0, 0, 1};
constexpr float kBarWidth = 880;

// The game manager's mode wins; the running level is asked when there is no game manager, and with
// neither the mode is CAMPAIGN.
EGameMode CurrentMode() {
    if (const GameManager* gm = GameManager::Instance()) return gm->GameMode();
    if (const LevelManager* lm = LevelManager::Instance()) return lm->GameMode();
    return EGameMode::CAMPAIGN;
}

// Decorative images take no raycasts. Several of them lie over or around a button, such as the
// video mark on the freeze button, and would otherwise swallow its taps.
UiImage* Picture(UiRect* parent, const char* name, const char* sprite, Color color = Color::White()) {
    UiImage* img = UiImage::Create(parent, name, sprite, color);
    img->raycastTarget = false;
    return img;
}
}  // namespace

Prefab HudUi::Template() {
    return {"HudUi", [](GameObject& go) { go.AddComponent<HudUi>()->Build(); }};
}

// Runs once, when the prefab is instantiated. Everything created here stays for the screen's life,
// and later calls change only activity, text, fills, colour, position or scale.
void HudUi::Build() {
    SetUpScreen();
    UiRect* root = rect();
    // The button callbacks hold this Ref instead of a bare this, so a click that arrives after the
    // screen is destroyed finds null and does nothing.
    Ref<HudUi> self = this;

    // Top left: back.
    UiButton* back = IconButton(root, "hud.back", "arrow_back");
    back->rect()->Place({0.0f, 1.0f}, {30, -30}, {150, 157});
    back->onClick.Add([self] {
        if (HudUi* h = self.Get()) h->_OnBackButtonPressed();
    });

    // Top centre: the title on a dark pill, the bar under it.
    UiImage* titlePill = Picture(root, "TitlePill", "pill_dark", Hex(0x121833, 0.85f));
    titlePill->type = UiImage::Type::Sliced;
    titlePill->rect()->Place({0.5f, 1.0f}, {0, -44}, {460, 104});
    UiLabel* title = UiStyle::TextLabel(titlePill->rect(), "Title", "", kHeading, kWhite);
    title->rect()->Stretch(24, 6, 24, 6);
    title->SetOverflow(TextOverflow::ShrinkToFit);
    _levelText = title;

    UiRect* bar = UiRect::Create("Bar", root);
    // The 12 extra units make up for the 6-unit inset of the fills on both sides: 892 - 12 leaves
    // exactly kBarWidth = 880, the width on which the crown's position is computed in Update.
    bar->Place({0.5f, 1.0f}, {0, -212}, {kBarWidth + 12, 72});
    _bar = bar;
    UiImage* frame = Picture(bar, "Frame", "bar_frame");
    frame->type = UiImage::Type::Sliced;
    frame->rect()->Stretch();
    UiImage* track = Picture(bar, "Track", "bar_fill", Hex(0x121833, 0.6f));
    track->type = UiImage::Type::Sliced;
    track->rect()->Stretch(6, 6, 6, 6);
    // Stacked back to front: yellow (to its target, the whole bar) under green, red and blue.
    auto fill = [&](const char* name, BuildingTeam team) {
        // Each fill spans the whole track and starts at the same end, so a team's visible segment
        // is the part of its fill that the fills created after it don't cover. The creation order
        // below must therefore match the order in which UpdateFill adds up the shares.
        UiImage* f = Picture(bar, name, "bar_fill", TeamColor(team));
        f->type = UiImage::Type::Filled;
        f->fillMethod = UiImage::FillMethod::Horizontal;
        f->fillOrigin = 0;
        f->fillAmount = 1;
        f->rect()->Stretch(6, 6, 6, 6);
        return f;
    };
    _yellowFill = fill("YellowFill", BuildingTeam::YELLOW);
    _greenFill = fill("GreenFill", BuildingTeam::GREEN);
    _redFill = fill("RedFill", BuildingTeam::RED);
    _blueFill = fill("BlueFill", BuildingTeam::BLUE);

    UiRect* crown = UiRect::Create("BattleModeCrown", bar);
    // Anchored to the middle of the bar, so x = 0 means the bar's centre; Update subtracts half
    // the bar's width for this reason.
    crown->Place({0.5f, 1.0f}, {0, 44}, {80, 80});
    Picture(crown, "Crown", "crown")->rect()->Stretch();
    _battleModeCrown = crown;

    // Below the bar: the hazard banner's place.
    UiRect* hazard = UiRect::Create("HazardInfo", root);
    hazard->Place({0.5f, 1.0f}, {0, -310}, {860, 120});
    _hazardInfo = hazard;

    // Right side: the freeze offer, a round button in its timer ring, a video mark, the count-down text.
    UiRect* offer = UiRect::Create("FreezeOffer", root);
    offer->Place({1.0f, 0.5f}, {-130, 260}, {220, 260});
    _freezeOffer = offer;
    UiImage* ringTrack = Picture(offer, "RingTrack", "ring_track", Hex(0x121833, 0.6f));
    ringTrack->rect()->Place({0.5f, 1.0f}, {0, 0}, {210, 210});
    UiImage* ring = Picture(offer, "FreezeTimer", "ring", kTimerGreen);
    // Full at 1 and empty at 0 around the circle; ShowFreezeButton runs it down as the offer's
    // clock.
    ring->type = UiImage::Type::Filled;
    ring->fillMethod = UiImage::FillMethod::Radial360;
    ring->fillOrigin = 2;
    ring->rect()->Place({0.5f, 1.0f}, {0, 0}, {210, 210});
    _freezeTimer = ring;
    UiButton* freeze = IconButton(offer, "hud.freeze", "ac_unit");
    freeze->rect()->Place({0.5f, 1.0f}, {0, -17}, {168, 176});
    freeze->onClick.Add([self] {
        if (HudUi* h = self.Get()) h->_OnFreezeButtonPressed();
    });
    _freezeButton = freeze;
    UiImage* video = Picture(freeze->rect(), "VideoMark", "icon_videocam", kGold);
    video->rect()->Place({1.0f, 1.0f}, {-26, -26}, {64, 64});
    UiLabel* countdown = UiStyle::TextLabel(offer, "MovieCountDown", "", kCaption, kWhite);
    countdown->rect()->Place({0.5f, 0.0f}, {0, 20}, {220, 44});
    _movieCountDown = countdown;

    // Bottom: the power-up bar's and the fast-forward button's places.
    UiRect* power = UiRect::Create("PowerUpBar", root);
    power->Place({0.5f, 0.0f}, {0, 60}, {900, 200});
    _powerUpBar = power;
    UiRect* ff = UiRect::Create("FastForward", root);
    ff->Place({1.0f, 0.0f}, {-120, 320}, {176, 176});
    _fastForward = ff;

    // The crown-collection hint and the big centred banner of a won level.
    UiImage* hint = Picture(root, "CollectCrownsInstruction", "pill_dark", Hex(0x121833, 0.8f));
    hint->type = UiImage::Type::Sliced;
    hint->rect()->Place({0.5f, 0.0f}, {0, 560}, {820, 120});
    UiLabel* hintText = LocLabel(hint->rect(), "Text", Loc("Hud.CollectCrowns"), kBody, kWhite);
    hintText->rect()->Stretch(30, 8, 30, 8);
    hintText->SetOverflow(TextOverflow::ShrinkToFit);
    _collectCrownsInstructionContainer = hint->rect();

    UiRect* centred = UiRect::Create("CenteredLevelComplete", root);
    centred->Place({0.5f, 0.5f}, {0, 180}, {900, 240});
    UiImage* ribbon = Picture(centred, "Ribbon", "ribbon");
    ribbon->type = UiImage::Type::Sliced;
    ribbon->rect()->Stretch();
    UiLabel* complete = LocLabel(centred, "Text", Loc("Hud.Complete"), kDisplay, kWhite);
    complete->rect()->Stretch(60, 30, 60, 40);
    complete->SetOverflow(TextOverflow::ShrinkToFit);
    _centeredLevelComplete = centred;

    _confetti = UiConfetti::Create(root);

    // These four start hidden. The hint waits for ShowLevelComplete, the banner for
    // ShowCenteredLevelComplete, the offer for ShowFreezeButton and the crown for OnOpen in battle
    // mode.
    hint->gameObject().SetActive(false);
    centred->gameObject().SetActive(false);
    offer->gameObject().SetActive(false);
    crown->gameObject().SetActive(false);
}

// ---- set-up ---------------------------------------------------------------------------------------------

void HudUi::Init(int level) {
    // Taken before the title is chosen below, and kept because UpdateFill and Update branch on it
    // every time they run.
    _mode = CurrentMode();
    UiLabel* title = _levelText.Get();
    if (title) title->SetFont(LocManager::UpdateLabelFont());
    // Level 0 and onboarding levels get neither title nor bar. Level 7 in the campaign gets both,
    // while in battle mode it gets the bar alone.
    const bool numbered = level != 0 && !GameManager::IsOnboarding(level);
    if (title) {
        if (!numbered)
            title->SetText("");
        else if (_mode == EGameMode::DAILY_CHALLENGE)
            title->SetText(LocManager::Get("DailyChallenge.Title"));
        else
            title->SetText(LocManager::Get("Generic.Level") + " " + std::to_string(level));
        // In battle mode the title stays hidden (the opponents' names say who plays).
        if (UiRect* pill = title->rect()->parentRect())
            pill->gameObject().SetActive(numbered && _mode != EGameMode::BATTLE);
    }
    if (UiRect* bar = _bar.Get()) bar->gameObject().SetActive(numbered);
    // The bar starts full blue until the first totals arrive.
    blueFillTarget = redFillTarget = greenFillTarget = yellowFillTarget = 1;
    animateRed = animateGreen = false;
    // Written straight into the images, not just into the targets: otherwise the bar would slide
    // over from wherever the previous level left it. With all four at 1, the topmost blue covers
    // the rest.
    for (BuildingTeam t : {BuildingTeam::BLUE, BuildingTeam::RED, BuildingTeam::GREEN, BuildingTeam::YELLOW})
        if (UiImage* f = FillOf(t)) f->fillAmount = 1;
    if (UiRect* hint = _collectCrownsInstructionContainer.Get()) hint->gameObject().SetActive(false);
}

// Clears what an earlier level may have left on the screen, which is kept between openings. Hiding
// the offer here also stops its running count-down and resets the level's freezeOfferShowing flag.
void HudUi::OnOpen() {
    _mode = CurrentMode();
    if (UiRect* c = _centeredLevelComplete.Get()) c->gameObject().SetActive(false);
    ShowFreezeButton(false);
    if (UiLabel* l = _movieCountDown.Get()) l->SetText("");
    if (UiRect* crown = _battleModeCrown.Get()) crown->gameObject().SetActive(_mode == EGameMode::BATTLE);
}

// ---- the bar ----------------------------------------------------------------------------------------------

UiImage* HudUi::FillOf(BuildingTeam team) const {
    switch (team) {
        case BuildingTeam::BLUE:
            return _blueFill.Get();
        case BuildingTeam::RED:
            return _redFill.Get();
        case BuildingTeam::GREEN:
            return _greenFill.Get();
        case BuildingTeam::YELLOW:
            return _yellowFill.Get();
        default:
            return nullptr;
    }
}

// Stores targets and moves nothing itself. Each target is the end of a team's segment, that is,
// its own share plus the shares before it. With 10 in total and blue 4, red 3, green 2, yellow 1,
// the targets are 0.4, 0.7, 0.9 and 1.
void HudUi::UpdateFill(const std::map<BuildingTeam, int>& scores, int totalCount) {
    // With nothing owned there is no share to divide. Blue at 1 hides the other fills, so their
    // targets can keep their old values.
    if (totalCount <= 0) {
        blueFillTarget = 1;
        return;
    }
    auto share = [&](BuildingTeam t) {
        auto it = scores.find(t);
        // A team missing from the map counts as zero. Its target then equals that of the team
        // before it and its segment has no width.
        return it == scores.end() ? 0.0f : static_cast<float>(it->second) / static_cast<float>(totalCount);
    };
    const float b = share(BuildingTeam::BLUE), r = share(BuildingTeam::RED), g = share(BuildingTeam::GREEN),
                y = share(BuildingTeam::YELLOW);
    blueFillTarget = b;
    redFillTarget = b + r;
    greenFillTarget = b + r + g;
    yellowFillTarget = b + r + g + y;
    // A fill is eased only while some team follows it. The last team's edge is the end of the bar,
    // so it jumps there and no empty gap shows while the inner borders slide. With blue 0.6 and
    // red 0.4, red jumps to 1 and only blue's edge moves.
    animateGreen = y > 0;
    animateRed = g + y > 0;
    if (_mode == EGameMode::BATTLE) {
        // The leader: the largest share, the first of equal ones in the order blue, red, green, yellow.
        const float shares[4] = {b, r, g, y};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (shares[i] > shares[best]) best = i;
        float start = 0;
        for (int i = 0; i < best; ++i) start += shares[i];
        // The leader's segment as fractions of the bar. For blue 0.2, red 0.5 and green 0.3, red
        // leads and the segment runs from 0.2 to 0.7.
        firstPlayerFillStartValue = start;
        firstPlayerFillEndValue = start + shares[best];
    }
}

void HudUi::Update() {
    const float dt = Time::deltaTime();
    // The part of the remaining gap closed this frame, about a quarter at 60 frames per second.
    // The clamp matters for frames longer than 1/15 s, where a factor above 1 would overshoot the
    // target.
    const float k = std::clamp(dt * kFillSpeed, 0.0f, 1.0f);
    auto lerpTo = [k](UiImage* f, float target) {
        if (f) f->fillAmount += (target - f->fillAmount) * k;
    };
    auto jumpTo = [](UiImage* f, float target) {
        if (f) f->fillAmount = target;
    };
    lerpTo(_blueFill.Get(), blueFillTarget);
    if (animateRed)
        lerpTo(_redFill.Get(), redFillTarget);
    else
        jumpTo(_redFill.Get(), redFillTarget);
    if (animateGreen)
        lerpTo(_greenFill.Get(), greenFillTarget);
    else
        jumpTo(_greenFill.Get(), greenFillTarget);
    jumpTo(_yellowFill.Get(), yellowFillTarget);
    if (_mode == EGameMode::BATTLE) {
        if (UiRect* crown = _battleModeCrown.Get()) {
            // The middle of the leader's segment, measured from the bar's centre. For a segment
            // from 0.2 to 0.7 this is 880 * 0.9 * 0.5 - 440 = -44, slightly left of the centre.
            const float target =
                kBarWidth * (firstPlayerFillStartValue + firstPlayerFillEndValue) * 0.5f - kBarWidth * 0.5f;
            crown->anchoredPosition.x += (target - crown->anchoredPosition.x) * kCrownFollow;
        }
    }
}

float HudUi::FillAmount(BuildingTeam team) const {
    const UiImage* f = FillOf(team);
    return f ? f->fillAmount : 0;
}

float HudUi::CrownAnchorX() const {
    const UiRect* crown = _battleModeCrown.Get();
    return crown ? crown->anchoredPosition.x : 0;
}

// Values are rounded to three decimals, so small float differences don't show in the dump. Both
// lists keep the order blue, red, green, yellow.
Json HudUi::DumpState() const {
    auto round = [](float v) { return Json(std::round(static_cast<double>(v) * 1000.0) / 1000.0); };
    Json fills = Json::Array(), targets = Json::Array();
    for (BuildingTeam t : {BuildingTeam::BLUE, BuildingTeam::RED, BuildingTeam::GREEN, BuildingTeam::YELLOW})
        fills.Push(round(FillAmount(t)));
    for (float v : {blueFillTarget, redFillTarget, greenFillTarget, yellowFillTarget}) targets.Push(round(v));
    return Json::FromMembers({{"bar", IsBarShown()},
                              {"fills", fills},
                              {"targets", targets},
                              {"freezeOffer", IsFreezeButtonShowing()}});
}

bool HudUi::IsBarShown() const {
    const UiRect* bar = _bar.Get();
    return bar && bar->gameObject().activeSelf();
}

bool HudUi::IsCrownHintShown() const {
    const UiRect* hint = _collectCrownsInstructionContainer.Get();
    return hint && hint->gameObject().activeSelf();
}

bool HudUi::IsCenteredLevelCompleteShown() const {
    const UiRect* c = _centeredLevelComplete.Get();
    return c && c->gameObject().activeSelf();
}

// ---- the freeze offer -------------------------------------------------------------------------------------

void HudUi::ShowFreezeButton(bool show) {
    UiRect* offer = _freezeOffer.Get();
    LevelManager* level = LevelManager::Instance();
    if (!show) {
        _freezeFill.Kill();
        _freezeColor.Kill();
        if (offer) offer->gameObject().SetActive(false);
        if (level) level->freezeOfferShowing = false;
        return;
    }
    if (!ZUManager::IsADReady(kFreezePlacement, true) || !offer) return;
    if (level) level->freezeOfferShowing = true;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayFreeze();
    offer->gameObject().SetActive(true);
    UiImage* timer = _freezeTimer.Get();
    if (!timer) return;
    // Refill the ring and stop the old tweens before starting new ones; a leftover tween would
    // reach its end early and hide the renewed offer.
    timer->fillAmount = 1;
    timer->color = kTimerGreen;
    _freezeFill.Kill();
    _freezeColor.Kill();
    Ref<HudUi> self = this;
    // Game time: a paused level holds the offer where it is.
    _freezeColor = DOColor(timer, kTimerRed, kFreezeOfferSeconds).SetEase(Ease::Linear);
    // Ring and colour run linearly over the same 15 seconds, so at 7.5 s the ring is half empty
    // and its colour halfway between green and red. The end of the fill tween is what closes an
    // offer nobody took.
    _freezeFill = DOFillAmount(timer, 0, kFreezeOfferSeconds).SetEase(Ease::Linear).OnComplete([self] {
        if (HudUi* h = self.Get()) h->ShowFreezeButton(false);
    });
}

// Asks for activity in the hierarchy, so an offer on a hidden screen doesn't count as showing. The
// other visibility reads below and above look just at the object's own flag.
bool HudUi::IsFreezeButtonShowing() const {
    const UiRect* offer = _freezeOffer.Get();
    return offer && offer->gameObject().activeInHierarchy();
}

void HudUi::_OnFreezeButtonPressed() {
    // The press hides the offer further down, so a second press in quick succession ends here and
    // can't freeze twice.
    if (!IsFreezeButtonShowing()) return;
    LevelManager* level = LevelManager::Instance();
    if (!level || level->GameFinished()) {
        ShowFreezeButton(false);
        return;
    }
    // The freeze comes first; the video pays for it, and a video that fails takes it back.
    level->FreezeOpponentBuildings();
    level->ResetCaptureInterstitialTime();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayFreeze();
    ShowFreezeButton(false);
    // At most one video request is pending: an earlier routine still in its delay is stopped
    // before its handle is overwritten.
    StopRoutine(_freezeVideo);
    _freezeVideo = StartRoutine(IFreezeVideo(level));
}

// The level is taken as a Ref by value because it must survive the wait below as a checkable
// handle; the level object itself may be destroyed in those two seconds.
Routine HudUi::IFreezeVideo(Ref<LevelManager> level) {
    co_await Wait(kFreezeVideoDelay);
    // The video belongs to the level that was frozen: when that level is over or gone, nothing is asked
    // and nothing is taken back.
    LevelManager* lm = level.Get();
    if (!lm || lm->GameFinished()) co_return;
    AudioManager* audio = AudioManager::Instance();
    if (audio) {
        // Silenced just before the video is requested, after the early exit above, so a level that
        // ended during the delay leaves no silence behind.
        audio->HoldMusicSilent();
        audio->PlayButtonClick();
    }
    Ref<AudioManager> audioRef = audio;
    Tamber::ShowRewardedVideo(
        [level, audioRef](bool completed) {
            // The music comes back whatever the outcome, hence before the test of completed. The
            // callback captures the level and the audio manager but not the HUD, so it still works
            // if this screen is gone when the video closes.
            if (AudioManager* a = audioRef.Get()) a->ReleaseMusicSilent();
            if (completed) return;
            if (LevelManager* l = level.Get()) l->UnfreezeBuildings();
        },
        kFreezePlacement);
}

// ---- back -------------------------------------------------------------------------------------------------

void HudUi::_OnBackButtonPressed() {
    // On the desktop the back button is the back key: the pause overlay, which resumes, restarts or quits.
    if (GameUi* ui = gameUi()) ui->OnBackPressed();
}

// ---- a won level ------------------------------------------------------------------------------------------

void HudUi::ShowLevelComplete(bool showCrownText) {
    if (UiLabel* title = _levelText.Get()) {
        title->SetFont(LocManager::UpdateLabelFont());
        title->SetText(LocManager::Get("Hud.Complete"));
        if (UiRect* pill = title->rect()->parentRect()) pill->gameObject().SetActive(true);
    }
    if (UiRect* bar = _bar.Get()) bar->gameObject().SetActive(false);
    ShowFreezeButton(false);
    PlayConfetti();
    if (showCrownText)
        if (UiRect* hint = _collectCrownsInstructionContainer.Get()) hint->gameObject().SetActive(true);
}

void HudUi::ShowCenteredLevelComplete(bool show) {
    UiRect* c = _centeredLevelComplete.Get();
    if (!c) return;
    _centeredPunch.Kill();
    // A punch killed midway leaves the banner at an odd scale. Resetting to 1 gives the next punch
    // a clean base to return to.
    c->transform().SetLocalScale(Vector3(1));
    c->gameObject().SetActive(show);
    if (!show) return;
    PlayConfetti();
    // Runs on unscaled time, unlike the freeze count-down, so the banner still pops when the game
    // is paused.
    _centeredPunch = DOPunchScale(c->transform(), Vector3(0.5f), 0.35f, 10, 1).SetUpdate(true);
}

void HudUi::PlayConfetti() {
    if (UiConfetti* c = _confetti.Get()) {
        // Later siblings are drawn on top, so this brings the confetti over anything added to the
        // screen after Build.
        c->transform().SetAsLastSibling();
        c->Play();
    }
}

void HudUi::OnDestroy() {
    // The tweens write into this screen's widgets and must stop before those go away.
    _freezeFill.Kill();
    _freezeColor.Kill();
    _centeredPunch.Kill();
    BaseScreenUi::OnDestroy();
}

}  // namespace lf
