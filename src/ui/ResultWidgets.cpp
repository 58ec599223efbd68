// The HUD's and result screens' small pieces.
#include "ui/ResultWidgets.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "battle/MatchHistory.h"
#include "economy/Rewards.h"
#include "platform/GameObject.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "services/LocManager.h"
#include "services/Tuning.h"
#include "services/tuning/WinStreakConfig.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

// ---- confetti ---------------------------------------------------------------------------------------------

UiConfetti* UiConfetti::Create(UiRect* parent, int pieces) {
    UiRect* box = UiRect::Create("Confetti", parent);
    box->Stretch();
    auto* c = box->gameObject().AddComponent<UiConfetti>();
    const Color colours[] = {Hex(0xFFC21A), Hex(0xEC4A3E), Hex(0x2F8CEB),
                             Hex(0x3DBE4C), Hex(0xFF8FA8), Hex(0xFFFFFF)};
    // Pieces are made once, inactive, and reused by each Play. The six colours repeat in turn, so
    // piece 6 has the colour of piece 0.
    for (int i = 0; i < pieces; ++i) {
        UiImage* p = UiImage::Create(box, "Piece", "", colours[i % 6]);
        p->raycastTarget = false;
        // Anchored to the middle of the top edge, so in Play x counts from the centre and negative
        // y goes down.
        p->rect()->Place({0.5f, 1.0f}, {0, 80}, {22, 34});
        p->gameObject().SetActive(false);
        c->_pieces.push_back(p);
    }
    return c;
}

// Can be called again while pieces are still falling: the old tweens are killed first, otherwise
// they would fight the new ones over the same pieces and could hide a piece in mid-fall.
void UiConfetti::Play() {
    for (Tween& t : _tweens) t.Kill();
    _tweens.clear();
    const UiRect* box = UiRect::Of(gameObject());
    // Before the first layout the box may have no size, so 1080 x 1920 stands in for it. Without
    // this the pieces would all start in one column and barely fall.
    const float width = box && box->size().x > 0 ? box->size().x : 1080;
    const float height = box && box->size().y > 0 ? box->size().y : 1920;
    for (const Ref<UiImage>& ref : _pieces) {
        UiImage* p = ref.Get();
        if (!p) continue;
        UiRect* r = p->rect();
        p->gameObject().SetActive(true);
        // Half a width to either side of the centre: on a box 1080 wide, x lies between -540 and
        // 540.
        const float x = _random.Range(-0.5f, 0.5f) * width;
        const float delay = _random.Range(0.0f, 0.6f);
        const float fall = _random.Range(1.6f, 2.6f);
        r->anchoredPosition = {x, _random.Range(40.0f, 160.0f)};
        r->transform().SetLocalEulerAngles({0, 0, _random.Range(0.0f, 360.0f)});
        const float drift = _random.Range(-160.0f, 160.0f);
        // The end point is 80 units below the bottom edge: for a height of 1920, y ends at -2000.
        // InQuad starts slowly and gathers speed, like something dropped.
        _tweens.push_back(DOAnchorPos(r, {x + drift, -height - 80}, fall)
                              .SetDelay(delay)
                              .SetEase(Ease::InQuad)
                              .SetUpdate(true)
                              .OnComplete([ref] {
                                  // Each piece is switched off when its own fall ends, since the
                                  // falls differ in delay and length.
                                  if (UiImage* piece = ref.Get()) piece->gameObject().SetActive(false);
                              }));
        // Shares the delay and duration of the fall, so the piece turns for exactly as long as it
        // drops. FastBeyond360 allows up to two full turns either way instead of the shortest way
        // round.
        _tweens.push_back(DOLocalRotate(r->transform(), {0, 0, _random.Range(-720.0f, 720.0f)}, fall,
                                        RotateMode::FastBeyond360)
                              .SetDelay(delay)
                              .SetEase(Ease::Linear)
                              .SetUpdate(true));
    }
}

bool UiConfetti::IsPlaying() const {
    for (const Tween& t : _tweens)
        if (t.IsActive()) return true;
    return false;
}

void UiConfetti::OnDestroy() {
    for (Tween& t : _tweens) t.Kill();
}

// ---- the multiplier meter -------------------------------------------------------------------------------

MultiplierMeter* MultiplierMeter::Create(UiRect* parent, float width) {
    UiRect* box = UiRect::Create("Meter", parent);
    auto* m = box->gameObject().AddComponent<MultiplierMeter>();
    UiImage* track = UiImage::Create(box, "Track", "pill_dark", Hex(0x121833, 0.75f));
    track->type = UiImage::Type::Sliced;
    track->raycastTarget = false;
    track->rect()->Stretch(0, 0, 0, 30);
    const char* texts[] = {"x2", "x3", "x4", "x5", "x4", "x3", "x2"};
    const int n = 7;
    // Seven labels have six gaps, and 60 units stay free at each end. With a width of 720 the step
    // is 100 and the labels sit at x = -300, -200 and so on up to 300.
    const float step = (width - 120) / static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        UiLabel* l = UiLabel::Create(track->rect(), "Label", texts[i], kBody, kWhite);
        l->rect()->Place({0.5f, 0.5f}, {-(width - 120) / 2 + step * static_cast<float>(i), 0}, {step, 60});
        m->multipliers.push_back(l);
    }
    UiImage* needle = UiImage::Create(box, "Arrow", "wheel_pointer", kGold);
    needle->raycastTarget = false;
    needle->rect()->Place({0.5f, 1.0f}, {0, 10}, {48, 64});
    m->arrow = needle->rect();
    // Comes last because Apply needs both the labels and the needle to place the needle and light
    // a label.
    m->Apply();
    return m;
}

// The old swing is stopped first, so repeated calls do not leave two routines both advancing the
// phase.
void MultiplierMeter::Go() {
    StopRoutine(_routine);
    _routine = StartRoutine(ISwing());
}

// Only the routine ends. t keeps its last value, so GetMultiplier still gives the result for the
// place where the needle stopped.
void MultiplierMeter::Stop() {
    StopRoutine(_routine);
}

float MultiplierMeter::GetMultiplier() const {
    return EndLevelRewards::MeterMultiplier(t);
}

// The swing must be stopped before the values are cleared, otherwise its next frame would move the
// needle away again.
void MultiplierMeter::ResetNeedle() {
    Stop();
    _phase = 0;
    t = 0;
    Apply();
}

Routine MultiplierMeter::ISwing() {
    _phase = 0;
    t = 0;
    Apply();
    co_await NextFrame();
    for (;;) {
        _phase += Time::deltaTime() * kAngularSpeed;
        // Turns the sine's -1 to 1 into 0 to 1, so the needle slows towards both ends and is
        // quickest in the middle. A phase of 0 gives 0.5, a quarter turn gives 1 and three
        // quarters give 0.
        t = 0.5f + 0.5f * std::sin(_phase);
        Apply();
        co_await NextFrame();
    }
}

// Derives everything visible from t: the needle's place and the lit label. It has to follow each
// change of t.
void MultiplierMeter::Apply() {
    if (multipliers.empty()) return;
    const UiLabel* first = multipliers.front().Get();
    const UiLabel* last = multipliers.back().Get();
    if (UiRect* a = arrow.Get(); a && first && last) {
        // The needle runs between the centres of the outer labels, read from the labels
        // themselves, so a changed spacing needs no change here.
        const float x0 = first->rect()->anchoredPosition.x, x1 = last->rect()->anchoredPosition.x;
        a->anchoredPosition.x = x0 + (x1 - x0) * t;
    }
    const int count = static_cast<int>(multipliers.size());
    // Splits 0 to 1 into equal parts, one for each label. With seven labels t = 0.5 gives 3.5, so
    // label 3, the middle one; t = 1 gives 7 and is clamped to 6, without which no label would be
    // lit at the right end.
    const int lit = std::clamp(static_cast<int>(t * static_cast<float>(count)), 0, count - 1);
    for (int i = 0; i < count; ++i)
        if (UiLabel* l = multipliers[static_cast<size_t>(i)].Get())
            l->color = i == lit ? Color(0.3f, 0.8f, 0.3f, 1) : Color(1, 1, 1, 1);
}

// ---- the rewarded-video button ---------------------------------------------------------------------------

void RVButton::Awake() {
    // A button assigned beforehand is kept; only without one is the button on the same object
    // used.
    if (!button) button = gameObject().GetComponent<UiButton>();
    Ref<RVButton> self = this;
    if (UiButton* b = button.Get())
        _clickListener = b->onClick.Add([self] {
            if (RVButton* r = self.Get()) r->OnClick();
        });
}

void RVButton::OnDestroy() {
    if (UiButton* b = button.Get()) b->onClick.Remove(_clickListener);
}

// Each time the component is enabled the countdown starts over. Together with the flag cleared in
// OnDisable, this reports the button again after every switch off and on.
void RVButton::OnEnable() {
    _RVShownConfirmCountdown = delayToConfirmButtonShown;
}

void RVButton::OnDisable() {
    _RVButtonShownEventSent = false;
}

void RVButton::Update() {
    if (_RVButtonShownEventSent) return;
    _RVShownConfirmCountdown -= Time::deltaTime();
    // Reported only after the component has stayed enabled for the whole delay, so a button that
    // merely flashes up is not counted. The flag then ends the countdown until the next disable.
    if (_RVShownConfirmCountdown < 0) {
        _RVButtonShownEventSent = true;
        Tamber::OnRewardedVideoButtonShown(rvType);
    }
}

void RVButton::SwitchOn(bool on) {
    SetEnabled(on);
}

bool RVButton::IsSpinnerShown() const {
    const UiImage* s = _buttonLoadingRV.Get();
    return s && s->gameObject().activeSelf();
}

bool RVButton::IsErrorShown() const {
    return static_cast<bool>(_error);
}

void RVButton::OnClick() {
    // Taps count only while idle. The click listener does not depend on this component being
    // enabled, so the status is what turns away a second tap during loading, an ad or the error
    // mark.
    if (_status != RVButtonStatusEnum::Idle) return;
    // A free button succeeds at once: no ad is shown and onAdStartedCallBack is not called.
    if (isFree) {
        Complete(true);
        return;
    }
    // With fsAlwaysReplacesRV set, a rewarded video is passed over even when one is ready, and
    // only an interstitial will do. Falling back from a missing video to an interstitial is left
    // to IWait, so it happens only after at least one wait.
    if (Tamber::IsRewardedVideoAvailable() && !fsAlwaysReplacesRV) {
        ShowVideo(false, rvType);
        return;
    }
    if (Tamber::IsInterstitialAvailable() && fsAlwaysReplacesRV) {
        ShowVideo(true, "FS_AlwaysReplaces_" + rvType);
        return;
    }
    UiButton* b = button.Get();
    if (!b) return;
    // The spinner is built on the first tap that has to wait, and later only shown and hidden.
    if (!_buttonLoadingRV) {
        UiImage* spinner = UiImage::Create(b->rect(), "Spinner", "ring", kWhite);
        spinner->raycastTarget = false;
        spinner->type = UiImage::Type::Filled;
        spinner->fillAmount = 0.75f;
        spinner->rect()->anchorMin = spinner->rect()->anchorMax = loadingImageAchor;
        spinner->rect()->pivot = {0.5f, 0.5f};
        spinner->rect()->anchoredPosition = {0, 0};
        spinner->rect()->sizeDelta = {96, 96};
        spinner->transform().SetLocalScale(Vector3(loadingImageScale, loadingImageScale, 1));
        _buttonLoadingRV = spinner;
    }
    _buttonLoadingRV->gameObject().SetActive(true);
    SwitchOn(false);
    // The wait runs on the button's own object: this component is switched off meanwhile.
    b->StopRoutine(_wait);
    _wait = b->StartRoutine(IWait());
}

// The owner hears of the start before the ad is requested, so it can prepare before the ad covers
// the screen. The result comes back through Complete.
void RVButton::ShowVideo(bool interstitial, const std::string& placement) {
    _status = RVButtonStatusEnum::RVShowing;
    SwitchOn(false);
    if (onAdStartedCallBack) onAdStartedCallBack();
    Ref<RVButton> self = this;
    if (interstitial)
        Tamber::ShowInterstitial(
            [self] {
                // An interstitial's callback carries no result, so its end counts as success; a
                // rewarded video passes on its own verdict below.
                if (RVButton* r = self.Get()) r->Complete(true);
            },
            true, placement);
    else
        Tamber::ShowRewardedVideo(
            [self](bool ok) {
                if (RVButton* r = self.Get()) r->Complete(ok);
            },
            placement);
}

// Asks again for an ad up to reattemptNb times, with reattemptDelay before each check. Three
// attempts two seconds apart would give up after six seconds. It ends either in ShowVideo, which
// takes over the status, or in the error mark.
Routine RVButton::IWait() {
    _status = RVButtonStatusEnum::RVLoading;
    _currentReattempt = 0;
    float turned = 0;
    while (_currentReattempt < reattemptNb) {
        ++_currentReattempt;
        co_await WaitRealtime(reattemptDelay);
        // The spinner turns once per attempt, by the angle it would have covered during the delay,
        // not smoothly in each frame.
        turned += loadingImageRotationSpeed * reattemptDelay;
        if (UiImage* s = _buttonLoadingRV.Get()) s->transform().SetLocalEulerAngles({0, 0, -turned});
        if (Tamber::IsRewardedVideoAvailable() && !fsAlwaysReplacesRV) {
            ShowVideo(false, rvType);
            co_return;
        }
        if (Tamber::IsInterstitialAvailable() && fsAlwaysReplacesRV) {
            ShowVideo(true, "FS_AlwaysReplaces_" + rvType);
            co_return;
        }
        // Tried last, so a rewarded video that is ready in the same check wins over the downgrade.
        if (Tamber::IsInterstitialAvailable() && canDowngradeToFs) {
            ShowVideo(true, "FS_Downgrade_" + rvType);
            co_return;
        }
    }
    // Nothing came: a short error mark, then the button is back as it was. The owner is not told.
    if (UiButton* b = button.Get()) {
        UiImage* mark = UiImage::Create(b->rect(), "Error", "icon_close", kCoral);
        mark->raycastTarget = false;
        mark->rect()->Place({0.5f, 0.5f}, {0, 0}, {96, 96});
        _error = mark->rect();
    }
    _status = RVButtonStatusEnum::RVError;
    co_await WaitRealtime(errorStateDuration);
    if (UiRect* e = _error.Get()) GameObject::Destroy(&e->gameObject());
    // IsErrorShown reads this Ref, so it is cleared along with the mark.
    _error.Reset();
    // Tapping works again only from here: all through the error mark the status is RVError, which
    // OnClick refuses.
    _status = RVButtonStatusEnum::Idle;
    if (UiImage* s = _buttonLoadingRV.Get()) s->gameObject().SetActive(false);
    SwitchOn(true);
}

// The common end of the free, video and interstitial paths. The button is made ready before the
// callback runs, so whatever the owner does to it there, such as switching it off, is not undone
// afterwards.
void RVButton::Complete(bool success) {
    if (UiImage* s = _buttonLoadingRV.Get()) s->gameObject().SetActive(false);
    SwitchOn(true);
    _status = RVButtonStatusEnum::Idle;
    if (onRVCompleteCallBack) onRVCompleteCallBack(success);
}

// ---- the claim button
// ---------------------------------------------------------------------------------------

int RVClaimButton::CalculateCoinsFromMeter() const {
    const MultiplierMeter* m = _meter.Get();
    // Without a meter the multiplier is 1, so the amount is worked out from the plain earnings.
    return EndLevelRewards::CoinsFromMeter(m ? m->GetMultiplier() : 1.0f, _coinsEarned);
}

void RVClaimButton::ProcessMultiplierTextLoop(int coinsEarned) {
    _coinsEarned = coinsEarned;
    StopRoutine(_loop);
    // The word for the claim is looked up once here and handed to the routine, which then only
    // recalculates the number each frame.
    _loop = StartRoutine(ITextLoop(LocManager::Get("Generic.Claim")));
}

void RVClaimButton::StopTextLoop() {
    StopRoutine(_loop);
}

// Follows the swinging needle frame by frame and has no end of its own; it runs until StopTextLoop
// or a new ProcessMultiplierTextLoop.
Routine RVClaimButton::ITextLoop(std::string claim) {
    std::string text;
    for (;;) {
        if (UiLabel* l = buttonText.Get()) {
            text = fmt::format("{} +{}", claim, CalculateCoinsFromMeter());
            // The multiplier stays the same over many frames, so the label is touched only when
            // the wording really changes.
            if (text != l->text()) l->SetText(text);
        }
        co_await NextFrame();
    }
}

// While the text loop runs, its next pass replaces this wording with the claim text.
void RVClaimButton::UpdateLoc() {
    if (UiLabel* l = buttonText.Get()) {
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetText(LocManager::Get("Generic.Continue"));
    }
}

void MenuButtonLayout::SetActive(bool rowShown, bool adShown) {
    // rowShown governs the whole row: with it false the ad content stays out of sight whatever
    // adShown says.
    gameObject().SetActive(rowShown);
    if (UiRect* ad = _rvAdContent.Get()) ad->gameObject().SetActive(adShown);
}

void MenuButtonLayout::OnMultiplierShowed(int coinsEarned) {
    if (RVClaimButton* b = _rvClaimButton.Get()) b->ProcessMultiplierTextLoop(coinsEarned);
}

void MenuButtonLayout::Init(MultiplierMeter* meter) {
    if (RVClaimButton* b = _rvClaimButton.Get()) b->Init(meter);
}

void MenuButtonLayout::UpdateLoc() {
    if (RVClaimButton* b = _rvClaimButton.Get()) b->UpdateLoc();
}

// ---- the win-streak bar ---------------------------------------------------------------------------------

void WinStreakAdvancementSlotUI::Init(int floorReward, float goldReward, bool isSelected) {
    // A fill left over from an earlier Init would otherwise go on changing the bar and show the
    // check on a slot that has just been reset.
    _fill.Kill();
    _delay.Kill();
    if (UiLabel* l = floorRewardText.Get()) l->SetText(fmt::format("+ {}", floorReward));
    // The tuning gives whole percents: 1.15 shows as 115 %, not as the 114 a truncation of the float gives.
    if (UiLabel* l = goldRewardText.Get()) l->SetText(fmt::format("{}%", std::lround(goldReward * 100)));
    if (UiImage* f = fillImage.Get()) f->fillAmount = isSelected ? 1.0f : 0.0f;
    if (UiRect* s = selectedImage.Get()) s->gameObject().SetActive(isSelected);
    // The confetti stays off even on a selected slot, as it belongs only to the moment the fill
    // completes.
    if (UiConfetti* p = selectedPS.Get()) p->gameObject().SetActive(false);
}

void WinStreakAdvancementSlotUI::AnimateFill(int delay) {
    UiImage* f = fillImage.Get();
    if (!f) return;
    Ref<WinStreakAdvancementSlotUI> self = this;
    // Takes one second to fill after the given delay in seconds. The check and the confetti wait
    // for the completion, so they appear on a full bar.
    _fill =
        DOFillAmount(f, 1, 1).SetDelay(static_cast<float>(delay)).SetEase(Ease::OutBounce).OnComplete([self] {
            WinStreakAdvancementSlotUI* s = self.Get();
            if (!s) return;
            if (UiRect* sel = s->selectedImage.Get()) sel->gameObject().SetActive(true);
            if (UiConfetti* p = s->selectedPS.Get()) {
                // The confetti object was switched off in Init, so it has to be active before Play
                // starts its pieces.
                p->gameObject().SetActive(true);
                p->Play();
            }
        });
}

bool WinStreakAdvancementSlotUI::IsSelectedShown() const {
    const UiRect* s = selectedImage.Get();
    return s && s->gameObject().activeSelf();
}

float WinStreakAdvancementSlotUI::Fill() const {
    const UiImage* f = fillImage.Get();
    return f ? f->fillAmount : 0;
}

WinStreakAdvancementUI* WinStreakAdvancementUI::Create(UiRect* parent) {
    UiRect* box = UiRect::Create("WinStreak", parent);
    auto* bar = box->gameObject().AddComponent<WinStreakAdvancementUI>();
    UiLabel* title = LocLabel(box, "Title", Loc("Result.WinStreak"), kCaption, kWhite);
    title->rect()->Place({0.5f, 1.0f}, {0, 0}, {600, 44});
    // Pointers to the three members, so one loop can build the slots and store each in its own
    // field.
    Ref<WinStreakAdvancementSlotUI>* slots[] = {&bar->slot1, &bar->slot2, &bar->slot3};
    for (int i = 0; i < 3; ++i) {
        UiRect* s = UiRect::Create("Slot" + std::to_string(i + 1), box);
        // Centres at -315, 0 and 315 with a width of 300 leave a gap of 15 between slots.
        s->Place({0.5f, 0.0f}, {-315.0f + 315.0f * static_cast<float>(i), 0}, {300, 120});
        auto* slot = s->gameObject().AddComponent<WinStreakAdvancementSlotUI>();
        UiImage* back = UiImage::Create(s, "Back", "bar_frame");
        back->type = UiImage::Type::Sliced;
        back->raycastTarget = false;
        back->rect()->Stretch();
        UiImage* fill = UiImage::Create(s, "Fill", "bar_fill", Hex(0xFFC21A));
        fill->type = UiImage::Type::Filled;
        fill->fillMethod = UiImage::FillMethod::Horizontal;
        fill->raycastTarget = false;
        fill->rect()->Stretch(6, 6, 6, 6);
        slot->fillImage = fill;
        UiImage* check = UiImage::Create(s, "Selected", "check_badge");
        check->raycastTarget = false;
        check->rect()->Place({1.0f, 1.0f}, {-4, 14}, {56, 56});
        slot->selectedImage = check->rect();
        UiLabel* floors = UiLabel::Create(s, "Floors", "", kBody, kWhite);
        floors->rect()->Place({0.0f, 0.5f}, {14, 0}, {96, 60});
        floors->SetOverflow(TextOverflow::ShrinkToFit);
        slot->floorRewardText = floors;
        UiImage* coin = UiImage::Create(s, "Coin", "coin");
        coin->raycastTarget = false;
        coin->rect()->Place({0.5f, 0.5f}, {-14, 0}, {44, 44});
        UiLabel* gold = UiLabel::Create(s, "Gold", "", kBody, kWhite);
        gold->rect()->Place({1.0f, 0.5f}, {-14, 0}, {118, 60});
        gold->SetOverflow(TextOverflow::ShrinkToFit);
        slot->goldRewardText = gold;
        slot->selectedPS = UiConfetti::Create(s, 12);
        *slots[i] = slot;
    }
    return bar;
}

void WinStreakAdvancementUI::Init(int finishedLevel) {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    const bool shown = cfg.IsEnabled && finishedLevel >= cfg.StartWinStreakAtLevel;
    gameObject().SetActive(shown);
    // Cleared before the early return, so a hidden bar does not keep the slot number of an earlier
    // level.
    _animated = 0;
    if (!shown) return;
    _grow.Kill();
    transform().SetLocalScale(Vector3(0, 0, 1));
    // Grows from nothing after one second and is full size at 1.5, ahead of the slot fill, which
    // starts at 2.
    _grow = DOScale(transform(), Vector3(1), 0.5f).SetDelay(1).SetEase(Ease::OutCubic);
    const int s = GameManager::Instance() ? GameManager::Instance()->CurrentWinStreak() : 0;
    WinStreakAdvancementSlotUI* slots[] = {slot1.Get(), slot2.Get(), slot3.Get()};
    for (int k = 1; k <= 3; ++k) {
        WinStreakAdvancementSlotUI* slot = slots[k - 1];
        if (!slot) continue;
        // Slots below the streak are full from the start, the slot equal to it fills with the
        // animation, and those above stay empty. A streak of 2 gives slot 1 full, slot 2 filling
        // and slot 3 empty; a streak of 4 shows all three full and animates none.
        slot->Init(GameManager::GetWinStreakFloorBoost(k), GameManager::GetWinStreakGoldMultiplier(k), s > k);
        if (k == s) {
            slot->AnimateFill(2);
            _animated = k;
        }
    }
}

// ---- the chart of a match
// -----------------------------------------------------------------------------------

MatchChart* MatchChart::Create(UiRect* parent, Vector2 size) {
    UiRect* box = UiRect::Create("MatchChart", parent);
    box->Place({0.5f, 0.5f}, {0, 0}, size);
    auto* chart = box->gameObject().AddComponent<MatchChart>();
    UiImage* panel = UiImage::Create(box, "Panel", "panel_dark");
    panel->type = UiImage::Type::Sliced;
    panel->raycastTarget = false;
    panel->rect()->Stretch(-24, -24, -24, -24);
    UiLabel* title = LocLabel(box, "Title", Loc("Result.Match"), kCaption, kWhite);
    title->rect()->Place({0.5f, 1.0f}, {0, -14}, {size.x - 60, 44});
    UiRect* plot = UiRect::Create("Plot", box);
    plot->Stretch(40, 84, 40, 66);
    chart->_plot = plot;
    // The columns are placed before the first layout: the plot's size is known from the design.
    chart->_plotSize = {size.x - 80, size.y - 150};
    UiImage* back = UiImage::Create(plot, "Back", "", Hex(0x121833, 0.8f));
    back->raycastTarget = false;
    back->rect()->Stretch();
    // All cells are made here, one per team in each column, and start inactive. Show only moves
    // and toggles them, so it can be called again with another history.
    for (int c = 0; c < kColumns; ++c) {
        std::array<Ref<UiImage>, 4> column;
        for (int k = 0; k < 4; ++k) {
            // Cell k gets the colour of team value k + 1, and Show fills it from scores[k], so the
            // two orders must stay the same.
            UiImage* cell = UiImage::Create(plot, "Cell", "", TeamColor(static_cast<BuildingTeam>(k + 1)));
            cell->raycastTarget = false;
            cell->gameObject().SetActive(false);
            column[static_cast<size_t>(k)] = cell;
        }
        chart->_cells.push_back(column);
    }
    chart->_shares.assign(kColumns, {0, 0, 0, 0});
    // The three labels share the width of the plot equally and shrink their text to fit, since
    // translated wording varies in length.
    auto stat = [&](const char* name, float x) {
        UiLabel* l = UiLabel::Create(box, name, "", kCaption, kWhite);
        l->SetFont(LocManager::UpdateLabelFont());
        l->SetOverflow(TextOverflow::ShrinkToFit);
        l->rect()->Place({0.5f, 0.0f}, {x, 16}, {(size.x - 80) / 3, 50});
        return l;
    };
    const float third = (size.x - 80) / 3;
    chart->_time = stat("Time", -third);
    chart->_captures = stat("Captures", 0);
    chart->_units = stat("UnitsSent", third);
    return chart;
}

void MatchChart::Show(const MatchHistory& history) {
    const auto& pts = history.points();
    const int n = static_cast<int>(pts.size());
    // A short history uses one column per point and a long one is sampled down to kColumns.
    _used = std::min(n, kColumns);
    const Vector2 size = _plotSize;
    // The used columns always fill the whole width. The max keeps an empty history from dividing
    // by zero.
    const float w = size.x / static_cast<float>(std::max(1, _used));
    for (int c = 0; c < kColumns; ++c) {
        auto& cells = _cells[static_cast<size_t>(c)];
        // Columns left over from a longer history are hidden. Their old shares stay in _shares,
        // which is why ColumnShares checks against _used.
        if (c >= _used) {
            for (auto& cell : cells)
                if (UiImage* i = cell.Get()) i->gameObject().SetActive(false);
            continue;
        }
        // Spreads the columns evenly over the points, with the first and last always included.
        // Nine points in five columns would take points 0, 2, 4, 6 and 8. A single column is
        // handled apart, as _used - 1 would be zero.
        const int index =
            _used == 1 ? 0 : static_cast<int>(std::lround(static_cast<double>(c) * (n - 1) / (_used - 1)));
        const MatchHistory::Point& p = pts[static_cast<size_t>(index)];
        int total = 0;
        for (int s : p.scores) total += s;
        float bottom = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Each team's part of the column's total, so the height shows proportion and not
            // score. Scores of 30, 10, 0 and 0 give 0.75, 0.25, 0 and 0. With a total of 0 all
            // shares are 0 and the column stays empty.
            const float share =
                total > 0 ? static_cast<float>(p.scores[k]) / static_cast<float>(total) : 0.0f;
            _shares[static_cast<size_t>(c)][k] = share;
            UiImage* cell = cells[k].Get();
            if (!cell) continue;
            cell->gameObject().SetActive(share > 0);
            // One unit wider than the column so neighbours meet without a seam.
            cell->rect()->Place({0, 0}, {w * static_cast<float>(c), bottom * size.y},
                                {w + 1, share * size.y});
            // The next team's cell starts where this one ends: in the example above the second
            // cell begins at 0.75 of the height.
            bottom += share;
        }
    }
    const float seconds = pts.empty() ? 0 : pts.back().time;
    // Fractions of a second are cut off: 125.9 becomes 125 and shows as 2:05. An empty history
    // shows 0:00.
    const int whole = static_cast<int>(seconds);
    if (UiLabel* l = _time.Get())
        l->SetText(LocManager::Format("Result.MatchTime", fmt::format("{}:{:02}", whole / 60, whole % 60)));
    if (UiLabel* l = _captures.Get())
        l->SetText(LocManager::Format("Result.Captures", history.Captures(BuildingTeam::BLUE)));
    if (UiLabel* l = _units.Get())
        l->SetText(LocManager::Format("Result.UnitsSent", history.UnitsSent(BuildingTeam::BLUE)));
}

// Gives an empty list for a column outside the ones the last Show used, so stale shares are not
// handed out.
std::vector<float> MatchChart::ColumnShares(int column) const {
    if (column < 0 || column >= _used) return {};
    const auto& s = _shares[static_cast<size_t>(column)];
    return {s[0], s[1], s[2], s[3]};
}

}  // namespace lf
