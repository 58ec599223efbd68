// The power bar and its buttons.
#include "ui/PowerUpBarUi.h"

#include <algorithm>

#include "battle/Building.h"
#include "battle/GameCamera.h"
#include "battle/Layers.h"
#include "battle/LevelManager.h"
#include "platform/Camera.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiPointerArea.h"
#include "platform/ui/UiRect.h"
#include "powerups/PowerUpManager.h"
#include "services/LocManager.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpsConfig.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
// Shows a row of power buttons over the battle and turns taps and drags into calls on the
// PowerUpManager. Init is the way in: it rebuilds the row if the list of powers changed, hides the
// bar when no power is available, and otherwise refreshes the buttons and starts the delayed fade.
// Each PowerButton then polls its own cooldown and handles its own gestures, with _dragging
// marking a drag the manager accepted. The bar's CanvasGroup carries the visible and touchable
// state that Hide and the fade write and the queries read.
constexpr float kSlot = 200;    // one button's place in the row
constexpr float kSpacing = 24;  // between two places
constexpr float kBarHeight = 270;
constexpr float kRefresh = 0.15f;  // seconds between two readings of the cooldown
const Vector2 kIconRest{0, 8};     // the icon's place on its button

bool Enabled() {
    return RemoteConfigLoader::Get<PowerUpsConfig>().IsEnabled;
}
}  // namespace

// ---- one button ----------------------------------------------------------------------------------------

void PowerButton::SetDatas(const PowerUpData* data) {
    // Only the pointer is kept, so the data must outlive the button or be replaced through another
    // SetDatas.
    _PuDatas = data;
    if (UiPointerArea* area = _DragHandler.Get()) area->draggable = PowerUpManager::CanDrag();
    ForceDataUpdate();
}

// Redraws everything that depends on the data, the language or the player's progress, then the
// cooldown. Before SetDatas there is no data and nothing changes.
void PowerButton::ForceDataUpdate() {
    const PowerUpData* d = _PuDatas;
    if (!d) return;
    if (UiImage* icon = _Icon.Get()) icon->SetSprite(d->powerIcon);
    if (UiLabel* name = _NameText.Get()) {
        name->SetFont(LocManager::UpdateLabelFont());
        name->SetText(LocManager::Get(d->powerNameLocID));
    }
    // The plate, the padlock and the level number appear and vanish together. The number is
    // written even while hidden, so it is right whenever it shows.
    const bool unlocked = d->IsUnlockedAt(PowerUpData::CurrentLevelProgress());
    if (UiImage* lock = _LockBg.Get()) lock->gameObject().SetActive(!unlocked);
    if (UiImage* lock = _LockIcon.Get()) lock->gameObject().SetActive(!unlocked);
    if (UiLabel* level = _LockIconText.Get()) {
        level->gameObject().SetActive(!unlocked);
        level->SetText(std::to_string(RemoteConfigLoader::Get<PowerUpsConfig>().GetUnlockLevel(d->type)));
    }
    UpdateTimer();
}

// The part of the redraw that changes with time, kept apart so that Update can repeat it cheaply.
// With powers switched off in the config the button keeps its last look.
void PowerButton::UpdateTimer() {
    const PowerUpData* d = _PuDatas;
    if (!d || !Enabled()) return;
    const int left = d->TimeLeftBeforeUse();
    const bool cooling = left > 0;
    if (UiImage* t = _TimerIcon.Get()) t->gameObject().SetActive(cooling);
    if (UiLabel* t = _TimerText.Get()) {
        t->gameObject().SetActive(cooling);
        if (cooling) t->SetText(PowerUpData::FormatTime(left));
    }
    // The video icon needs both a running cooldown and a rewarded video ready to play, so it can
    // come and go during one cooldown.
    if (UiImage* ad = _AdIcon.Get())
        ad->gameObject().SetActive(cooling && Tamber::IsRewardedVideoAvailable());
    // The icon dims while it recharges.
    if (UiImage* icon = _Icon.Get()) icon->color.a = cooling ? 0.45f : 1.0f;
}

void PowerButton::Update() {
    // Unscaled time keeps the readings coming while the game is slowed or stopped. The countdown
    // starts again from the full 0.15 s, so a long frame causes one reading, not several.
    _TimeBeforeNextUpdate -= Time::unscaledDeltaTime();
    if (_TimeBeforeNextUpdate > 0) return;
    _TimeBeforeNextUpdate = kRefresh;
    UpdateTimer();
}

void PowerButton::OnClicked() {
    const PowerUpData* d = _PuDatas;
    PowerUpManager* pm = PowerUpManager::Instance();
    // A tap that arrives while this button is being dragged is ignored, so one gesture does not
    // use the power twice.
    if (!d || !pm || _dragging) return;
    pm->Tap(d->type);
    // The tap may have started a cooldown; redrawing now shows it without waiting for the next
    // reading.
    ForceDataUpdate();
}

// Finds the building under a screen point by a ray from the level's camera, or from the main
// camera if the level has none. Returns null when there is no camera or the ray meets no building
// within 100 units.
Building* PowerButton::BuildingUnder(Vector2 screen) const {
    Camera* cam = nullptr;
    if (const LevelManager* lm = LevelManager::Instance())
        if (const GameCamera* gc = lm->gameCamera.Get()) cam = gc->cam.Get();
    if (!cam) cam = Camera::main();
    if (!cam) return nullptr;
    const Ray ray = cam->ScreenPointToRay(screen);
    ColliderHit hit;
    // The mask limits the ray to the building layer, so other colliders in front do not block the
    // aim.
    if (!Physics::Raycast(ray.origin, ray.direction, 100.0f, LayerMask::Of(kLayerBuilding), hit))
        return nullptr;
    // The collider may sit on a child object, so the Building is looked for up the hierarchy.
    return hit.collider ? hit.collider->gameObject().GetComponentInParent<Building>() : nullptr;
}

void PowerButton::OnBeginDrag(const UiPointer& p) {
    const PowerUpData* d = _PuDatas;
    PowerUpManager* pm = PowerUpManager::Instance();
    // The manager can refuse the drag. _dragging then stays false, and the later move and end
    // events of the same gesture do nothing.
    if (!d || !pm || !pm->BeginDrag(d->type)) return;
    _dragging = true;
    if (UiImage* icon = _Icon.Get()) {
        // Earlier tweens on the icon are finished first, so the punch starts from the resting
        // scale and repeated drags do not add up.
        TweenFacility::KillAll(icon->transform(), true);
        // A lively wobble as it leaves the button (a punch: it draws nothing from the game's randomness).
        DOPunchScale(icon->transform(), Vector3(0.3f), 0.25f, 20).SetUpdate(true);
    }
    // The first position is handled at once: the icon jumps under the pointer and the building
    // there is reported without waiting for a move.
    OnDrag(p);
}

void PowerButton::OnDrag(const UiPointer& p) {
    if (!_dragging) return;
    if (UiImage* icon = _Icon.Get())
        if (UiRect* slot = icon->rect()->parentRect())
            icon->rect()->anchoredPosition = slot->ScreenToLocal(p.position);
    // Null is passed on too, which tells the manager that the pointer has left the buildings.
    if (PowerUpManager* pm = PowerUpManager::Instance()) pm->DragOver(BuildingUnder(p.position));
}

void PowerButton::OnEndDrag(const UiPointer& p) {
    if (!_dragging) return;
    _dragging = false;
    // The building is looked up again at the release point, so the drop does not depend on the
    // last move event.
    if (PowerUpManager* pm = PowerUpManager::Instance()) pm->EndDrag(BuildingUnder(p.position));
    if (UiImage* icon = _Icon.Get()) icon->rect()->anchoredPosition = kIconRest;
    ForceDataUpdate();
}

// ---- the bar -------------------------------------------------------------------------------------------

Prefab PowerUpBarUi::Template() {
    return {"PowerUpBarUi", [](GameObject& go) { go.AddComponent<PowerUpBarUi>()->Build(); }};
}

void PowerUpBarUi::Build() {
    SetUpScreen();
    // Only the buttons catch the pointer; the battle goes on around them.
    UiImage* back = UiImage::Create(rect(), "Bar", "pill_dark", Hex(0x121833, 0.55f));
    back->type = UiImage::Type::Sliced;
    back->raycastTarget = false;
    // The width holds four places and five gaps, 4 * 200 + 5 * 24 = 920, and does not follow the
    // real number of powers.
    back->rect()->Place({0.5f, 0.0f}, {0, _BannerMargin}, {4 * kSlot + 5 * kSpacing, kBarHeight});
    _PuContainer = back->rect();
    // Hide and the fade work through this group, so it has to exist before the Hide below.
    _barGroup = back->gameObject().AddComponent<CanvasGroup>();
    Hide();
}

void PowerUpBarUi::MakeButtons() {
    for (auto& b : _PowerButtons)
        if (PowerButton* pb = b.Get()) GameObject::Destroy(&pb->gameObject());
    _PowerButtons.clear();
    // The list is remembered so that Init can tell whether the row still matches the powers.
    _shown.assign(PowerUpData::Power().begin(), PowerUpData::Power().end());
    UiRect* row = _PuContainer.Get();
    if (!row) return;
    const float n = static_cast<float>(_shown.size());
    for (size_t i = 0; i < _shown.size(); ++i) {
        const PowerUpData* d = _shown[i];
        // Centres the row on the bar. Places are 224 apart, so four powers stand at -336, -112,
        // 112 and 336, and three at -224, 0 and 224.
        const float x = (static_cast<float>(i) - (n - 1) / 2) * (kSlot + kSpacing);
        UiRect* slot = UiRect::Create(std::string("Slot_") + d->powerId, row);
        slot->Place({0.5f, 0.5f}, {x, 18}, {kSlot, kSlot + 40});
        // The slot takes the drags and the UiButton inside it takes the taps; both end up in the
        // same PowerButton.
        auto* area = slot->gameObject().AddComponent<UiPointerArea>();
        auto* pb = slot->gameObject().AddComponent<PowerButton>();
        pb->_DragHandler = area;

        UiButton* button =
            UiButton::Create(slot, std::string("power.") + PowerUpTypeName(d->type), "button_round", "");
        button->rect()->Place({0.5f, 0.5f}, {0, 20}, {176, 184});
        pb->_Button = button;
        // Everything drawn on the button belongs to it (the screen dump reads its texts as the button's).
        UiRect* face = button->rect();
        UiImage* icon = UiImage::Create(face, "Icon", d->powerIcon, kWhite);
        icon->raycastTarget = false;
        icon->rect()->Place({0.5f, 0.5f}, kIconRest, {100, 100});
        pb->_Icon = icon;

        UiImage* timerBg = UiImage::Create(face, "Timer", "pill_dark", Hex(0x121833, 0.85f));
        timerBg->type = UiImage::Type::Sliced;
        timerBg->raycastTarget = false;
        timerBg->rect()->Place({0.5f, 0.5f}, {0, -60}, {168, 60});
        pb->_TimerIcon = timerBg;
        UiLabel* timer = UiStyle::TextLabel(timerBg->rect(), "TimerText", "", kCaption, kWhite);
        timer->rect()->Stretch(8, 4, 8, 4);
        timer->SetOverflow(TextOverflow::ShrinkToFit);
        pb->_TimerText = timer;
        UiImage* ad = UiImage::Create(face, "Video", "icon_videocam", kGold);
        ad->raycastTarget = false;
        ad->rect()->Place({0.5f, 0.5f}, {62, 72}, {64, 64});
        pb->_AdIcon = ad;

        UiImage* lock = UiImage::Create(face, "Lock", "lock_plate", Hex(0x121833, 0.8f));
        lock->raycastTarget = false;
        lock->rect()->Place({0.5f, 0.5f}, {0, 0}, {150, 150});
        pb->_LockBg = lock;
        UiImage* lockIcon = UiImage::Create(face, "LockIcon", "icon_lock", kWhite);
        lockIcon->raycastTarget = false;
        lockIcon->rect()->Place({0.5f, 0.5f}, {0, 20}, {64, 64});
        pb->_LockIcon = lockIcon;
        UiLabel* lockLevel = UiStyle::TextLabel(face, "LockLevel", "", kBody, kWhite);
        lockLevel->rect()->Place({0.5f, 0.5f}, {0, -32}, {140, 50});
        pb->_LockIconText = lockLevel;

        UiLabel* name = UiStyle::TextLabel(face, "Name", "", 28, kWhite);
        name->rect()->Place({0.5f, 0.5f}, {0, -114}, {kSlot, 40});
        name->SetOverflow(TextOverflow::ShrinkToFit);
        pb->_NameText = name;

        Ref<PowerButton> self = pb;
        button->onClick.Add([self] {
            if (PowerButton* b = self.Get()) b->OnClicked();
        });
        area->onBeginDrag.Add([self](const UiPointer& p) {
            if (PowerButton* b = self.Get()) b->OnBeginDrag(p);
        });
        area->onDrag.Add([self](const UiPointer& p) {
            if (PowerButton* b = self.Get()) b->OnDrag(p);
        });
        area->onEndDrag.Add([self](const UiPointer& p) {
            if (PowerButton* b = self.Get()) b->OnEndDrag(p);
        });
        // This comes after all the widgets are stored: it fills them at once, and one not yet set
        // would be skipped and stay blank.
        pb->SetDatas(d);
        _PowerButtons.push_back(pb);
    }
}

void PowerUpBarUi::Init() {
    const auto& power = PowerUpData::Power();
    // The comparison covers length, order and the data pointers themselves, so replaced data
    // objects also cause a rebuild. The empty check covers the first call.
    if (!std::equal(_shown.begin(), _shown.end(), power.begin(), power.end()) || _PowerButtons.empty())
        MakeButtons();
    // A fade left from an earlier call would go on writing the alpha against the new one.
    StopRoutine(_fade);
    std::vector<PowerUpData*> unlocked;
    if (!PowerUpData::CheckAvailablePower(unlocked)) {
        Hide();
        return;
    }
    // Reused buttons may show old locks, since the player's progress can have changed since the
    // last Init.
    UpdateAllButton();
    _fade = StartRoutine(IFadeIn());
}

Routine PowerUpBarUi::IFadeIn() {
    CanvasGroup* g = _barGroup.Get();
    if (!g) co_return;
    // The bar starts invisible and untouchable, and stays so through the one-second wait and the
    // whole fade.
    g->alpha = 0;
    g->interactable = false;
    g->blocksRaycasts = false;
    co_await WaitRealtime(1.0);
    if (UiRect* bar = _PuContainer.Get()) bar->anchoredPosition.y = _BannerMargin;
    // The fade follows the curve; past its last key it is complete whatever value the curve ends on, so
    // a curve that never quite reaches 1 cannot leave the bar untouchable.
    const float end = _FadingCurve.Empty() ? 0.0f : _FadingCurve.Keys().back().time;
    float t = 0;
    for (;;) {
        // The group is fetched again after each wait, because the bar can be destroyed between
        // frames.
        g = _barGroup.Get();
        if (!g) co_return;
        g->alpha = std::clamp(_FadingCurve.Evaluate(t), 0.0f, 1.0f);
        // An empty curve has end 0, so the loop stops on its first pass and the bar appears at
        // once.
        if (g->alpha >= 1.0f || t >= end) break;
        co_await NextFrame();
        // The speed scales the time along the curve: with a last key at 1 and a speed of 2 the
        // fade takes at most half a second of real time.
        t += Time::unscaledDeltaTime() * _FadingSpeed;
    }
    // Touch is enabled only here, so a fade that is stopped halfway leaves the bar untouchable.
    g->alpha = 1;
    g->interactable = true;
    g->blocksRaycasts = true;
}

// The fade is stopped first, or its next frame would raise the alpha again. Icons caught in
// mid-drag go back to their place, so the bar returns in order.
void PowerUpBarUi::Hide() {
    StopRoutine(_fade);
    if (CanvasGroup* g = _barGroup.Get()) {
        g->alpha = 0;
        g->interactable = false;
        g->blocksRaycasts = false;
    }
    for (auto& b : _PowerButtons)
        if (PowerButton* pb = b.Get()) {
            pb->_dragging = false;
            if (UiImage* icon = pb->_Icon.Get()) icon->rect()->anchoredPosition = kIconRest;
        }
}

void PowerUpBarUi::UpdateAllButton() {
    for (auto& b : _PowerButtons)
        if (PowerButton* pb = b.Get()) pb->ForceDataUpdate();
}

PowerButton* PowerUpBarUi::GetButton(const std::string& powerId) const {
    // Besides searching, this puts the bar at its resting height, as the fade does after its wait.
    // A const method can do so because it writes to the object behind the Ref, not to a member.
    if (UiRect* bar = _PuContainer.Get()) bar->anchoredPosition.y = _BannerMargin;
    // Buttons that are gone or have no data are passed over; an unknown id gives null, as does a
    // call before the row is built.
    for (const auto& b : _PowerButtons)
        if (PowerButton* pb = b.Get(); pb && pb->PuDatas() && pb->PuDatas()->powerId == powerId) return pb;
    return nullptr;
}

float PowerUpBarUi::BarAlpha() const {
    const CanvasGroup* g = _barGroup.Get();
    return g ? g->alpha : 0;
}

bool PowerUpBarUi::IsBarInteractive() const {
    const CanvasGroup* g = _barGroup.Get();
    // Both conditions are needed for a bar that is fully shown and takes input; during the fade
    // the answer is false.
    return g && g->interactable && g->alpha >= 1;
}

void PowerUpBarUi::OnDestroy() {
    StopRoutine(_fade);
    BaseScreenUi::OnDestroy();
}

}  // namespace lf
