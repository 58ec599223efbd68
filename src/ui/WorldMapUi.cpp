// The world map's screen: node badges, the map view and the unlock popup.
#include "ui/WorldMapUi.h"

#include <string>

#include <fmt/format.h>

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Tamber.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "progression/GameManager.h"
#include "progression/RegionsManager.h"
#include "progression/WorldMapManager.h"
#include "services/AudioManager.h"
#include "services/LocManager.h"
#include "services/Tuning.h"
#include "services/tuning/ProgressionStarsConfig.h"
#include "ui/UiStyle.h"

namespace lf {

using namespace UiStyle;

namespace {
constexpr float kBadgeSize = 130;
constexpr float kBadgeLift = 3.0f;  // world units above the island

// Silent when there is no audio manager.
void Click() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayButtonClick();
}
std::string NodeId(int level) {
    return "map.node." + std::to_string(level);
}
}  // namespace

// Only the map view takes the wheel; elsewhere the answer is false and the map stays put. The sign
// is turned around: with wheelStep at 0.08, notches.y of -1 drags the map by +0.08.
bool MapDragArea::OnScroll(const UiPointer&, Vector2 notches) {
    // A turn away from the player shows what lies further along the map.
    if (WorldMapManager* map = WorldMapManager::Instance(); map && map->IsMapView()) {
        map->OnDragMap(-notches.y * wheelStep);
        return true;
    }
    return false;
}

Prefab MapUi::Template() {
    return {"MapUi", [](GameObject& go) { go.AddComponent<MapUi>()->Build(); }};
}

// Runs once, from Template, and makes every piece except the node badges, which need a map and
// come from SyncBadges. The callbacks hold a Ref to the screen instead of a bare this, so one that
// fires after the screen is gone finds null and does nothing.
void MapUi::Build() {
    SetUpScreen();
    UiRect* root = rect();
    Ref<MapUi> self = this;

    // The drag catcher holds the badges: a press on a badge that travels becomes a drag of the map.
    UiRect* catcherBox = UiRect::Create("DragCatcher", root);
    catcherBox->Stretch();
    auto* catcher = catcherBox->gameObject().AddComponent<MapDragArea>();
    catcher->draggable = true;
    catcher->onDrag.Add([](const UiPointer& p) {
        WorldMapManager* map = WorldMapManager::Instance();
        const float height = Camera::ScreenSize().y;
        // Dividing by the screen height makes the drag independent of resolution: 192 pixels on a
        // screen 1920 high move the map by 0.1. The height check prevents a division by zero.
        if (map && height > 0) map->OnDragMap(p.delta.y / height);
    });
    _dragCatcherImage = catcher;
    UiRect* badges = UiRect::Create("Badges", catcherBox);
    badges->Stretch();
    _badges = badges;

    // The map view's header and its way home.
    UiImage* header = UiImage::Create(root, "Header", "pill_dark", kWhite);
    header->type = UiImage::Type::Sliced;
    header->raycastTarget = false;
    header->rect()->Place({0, 1}, {30, -30}, {600, 120});
    UiLabel* title = LocLabel(header->rect(), "Title", Loc("Map.Title"), kHeading, kWhite);
    title->rect()->Place({0, 0.5f}, {36, 0}, {300, 80});
    title->SetAlignment(UiAlign::MiddleLeft);
    title->SetOverflow(TextOverflow::ShrinkToFit);
    UiImage* star = UiImage::Create(header->rect(), "Star", "star_filled", kWhite);
    star->raycastTarget = false;
    star->rect()->Place({1, 0.5f}, {-200, 0}, {80, 80});
    UiLabel* counter = UiStyle::TextLabel(header->rect(), "Stars", "", kHeading, kWhite);
    counter->rect()->Place({1, 0.5f}, {-30, 0}, {160, 80});
    counter->SetAlignment(UiAlign::MiddleRight);
    _starsCounterText = counter;
    _header = header->rect();

    UiButton* ok = TextButton(root, "map.ok", "button_primary", Loc("Map.Ok"));
    ok->rect()->Place({0.5f, 0}, {0, 120}, {520, 180});
    // No Click() here, unlike the popup's buttons: OnOKPressed plays it itself, because OnBack
    // calls it too.
    ok->onClick.Add([self] {
        if (MapUi* s = self.Get()) s->OnOKPressed();
    });
    _okButton = ok;

    // The unlock popup of the section's lock.
    UiRect* popup = UiRect::Create("UnlockPopup", root);
    popup->Stretch();
    // The group lets the popup fade as one piece; DisplayUnlockPopup and OnReplayLevelsClicked
    // look it up through group().
    popup->gameObject().AddComponent<CanvasGroup>();
    Backdrop(popup);
    UiImage* panel = Panel(popup, {900, 1180});
    UiRect* p = panel->rect();
    UiLabel* heading = UiStyle::TextLabel(p, "Title", "", kTitle, kInk);
    heading->rect()->Place({0.5f, 1}, {0, -90}, {800, 110});
    heading->SetOverflow(TextOverflow::ShrinkToFit);
    _levelCompleteText = heading;
    UiImage* badge = UiImage::Create(p, "RegionBadge", "button_round_light", kWhite);
    badge->raycastTarget = false;
    badge->rect()->Place({0.5f, 1}, {0, -270}, {200, 210});
    UiImage* icon = UiImage::Create(badge->rect(), "Icon", "icon_map", kWhite);
    icon->raycastTarget = false;
    icon->rect()->Place({0.5f, 0.5f}, {0, 6}, {120, 120});
    _environmentIconImage = icon;
    UiImage* bigStar = UiImage::Create(p, "Star", "star_filled", kWhite);
    bigStar->raycastTarget = false;
    bigStar->rect()->Place({0.5f, 1}, {-130, -470}, {120, 120});
    UiLabel* popupCounter = UiStyle::TextLabel(p, "Counter", "", 80, kInk);
    popupCounter->rect()->Place({0.5f, 1}, {70, -470}, {300, 110});
    popupCounter->SetAlignment(UiAlign::MiddleLeft);
    _popupCounter = popupCounter;
    UiLabel* notEnough = LocLabel(p, "NotEnough", Loc("Map.NotEnoughStars"), kBody, kInkSoft);
    notEnough->rect()->Place({0.5f, 1}, {0, -620}, {760, 150});
    notEnough->SetWrap(true);
    notEnough->SetOverflow(TextOverflow::ShrinkToFit);
    _notEnoughStarsText = notEnough;
    UiButton* withStars = TextButton(p, "map.unlockStars", "button_gold", Loc("Map.Unlock"));
    withStars->rect()->Place({0.5f, 0}, {0, 250}, {620, 170});
    withStars->onClick.Add([self] {
        Click();
        if (MapUi* s = self.Get()) s->OnUnlockNextSection();
    });
    _unlockWithStarsButton = withStars;
    UiButton* video = TextButton(p, "map.unlockVideo", "button_primary", Loc("Map.Unlock"));
    // Same place and size as the stars button: DisplayUnlockPopup shows just one of the two,
    // depending on whether the stars suffice.
    video->rect()->Place({0.5f, 0}, {0, 250}, {620, 170});
    UiImage* videoIcon = UiImage::Create(video->rect(), "Video", "icon_videocam", kWhite);
    videoIcon->raycastTarget = false;
    videoIcon->rect()->Place({0, 0.5f}, {50, 6}, {80, 80});
    video->onClick.Add([self] {
        Click();
        // Not free: the video must be watched to the end (the fallback flags come from the tuning).
        Tamber::ShowRewardedVideo(
            [self](bool completed) {
                // The screen may have been destroyed while the video ran, and a video broken off
                // unlocks nothing.
                if (MapUi* s = self.Get(); s && completed) s->OnUnlockNextSection();
            },
            "unlock_section");
    });
    _unlockButtonRV = video;
    UiButton* replay = TextButton(p, "map.replay", "button_secondary", Loc("Map.Replay"));
    replay->rect()->Place({0.5f, 0}, {0, 70}, {620, 160});
    replay->onClick.Add([self] {
        Click();
        if (MapUi* s = self.Get()) s->OnReplayLevelsClicked();
    });
    _replayLevelsButton = replay;
    UiImage* effect = UiImage::Create(p, "UnlockEffect", "rays", Hex(0xFFE36A, 0.9f));
    effect->raycastTarget = false;
    effect->rect()->Place({0.5f, 1}, {0, -270}, {420, 420});
    effect->gameObject().SetActive(false);
    _unlockEffect = effect;
    popup->gameObject().SetActive(false);
    _unlockPopup = popup;

    // Starts in the home state, with the header and the OK button hidden, until Attach reads the
    // real state from the map.
    SetMapView(false);
}

// Drops the old map's listeners before _map and the listener ids are overwritten, since Detach
// needs both to remove them. All old badges go as well, because their levels belong to the old
// map. A null map leaves the screen detached and without badges.
void MapUi::Attach(WorldMapManager* map) {
    Detach();
    _map = map;
    _nodeBadges.clear();
    if (UiRect* b = _badges.Get())
        while (b->transform().childCount() > 0) {
            GameObject& child = b->transform().GetChild(0)->gameObject();
            // Taking the child out of its parent makes childCount fall on each pass, so the loop
            // ends even if Destroy removes the object later.
            child.transform().SetParent(nullptr);
            GameObject::Destroy(&child);
        }
    if (!map) return;
    Ref<MapUi> self = this;
    _mapViewListener = map->MapViewShown.Add([self](bool on) {
        if (MapUi* s = self.Get()) s->SetMapView(on);
    });
    _popupListener = map->UnlockPopupRequested.Add([self] {
        if (MapUi* s = self.Get()) s->DisplayUnlockPopup();
    });
    _okListener = map->OkButtonShown.Add([self](bool on) {
        if (MapUi* s = self.Get()) s->SetOkButtonActive(on);
    });
    // The events tell only of changes from now on, so the present state is read here. It comes
    // before SyncBadges because MakeBadge copies _mapView into each new badge.
    SetMapView(map->IsMapView());
    SyncBadges();
}

// The map may already be gone with its scene; then the Ref gives null and there is nothing to
// unsubscribe from.
void MapUi::Detach() {
    if (WorldMapManager* map = _map.Get()) {
        map->MapViewShown.Remove(_mapViewListener);
        map->UnlockPopupRequested.Remove(_popupListener);
        map->OkButtonShown.Remove(_okListener);
    }
    _map.Reset();
}

void MapUi::OnOpen() {
    // A screen made again (a new language) finds the map of the home it opens over.
    if (!_map)
        if (WorldMapManager* map = WorldMapManager::Instance()) Attach(map);
}

void MapUi::OnDestroy() {
    BaseScreenUi::OnDestroy();
    Detach();
}

// Switches the screen between home and map view. _mapView is also what IsPopup answers, so the
// screen counts as a popup just while the map view is open.
void MapUi::SetMapView(bool on) {
    _mapView = on;
    // At home the badges only show; in the map view they and the drag take the pointer.
    if (CanvasGroup* g = group()) g->blocksRaycasts = on;
    for (auto& [level, ref] : _nodeBadges)
        if (UiButton* b = ref.Get()) b->interactable = on;
    if (UiRect* h = _header.Get()) h->gameObject().SetActive(on);
    // OK needs both the map view and the wish kept in _okWanted, so opening the view does not
    // bring back a button that was switched off.
    if (UiButton* ok = _okButton.Get()) ok->gameObject().SetActive(on && _okWanted);
    // Leaving the map view closes the unlock popup at once, without a fade.
    if (!on)
        if (UiRect* popup = _unlockPopup.Get()) popup->gameObject().SetActive(false);
    // The header's counter is written only here, when the view is switched on: 12 stars of a price
    // of 15 read "12/15".
    if (on)
        if (const WorldMapManager* map = _map.Get())
            if (UiLabel* l = _starsCounterText.Get())
                l->SetText(fmt::format("{}/{}", map->SectionStars(), map->SectionPrice()));
}

// Keeps the wish even at home, where the button stays hidden; SetMapView applies it when the map
// view opens.
void MapUi::SetOkButtonActive(bool active) {
    _okWanted = active;
    if (UiButton* ok = _okButton.Get()) ok->gameObject().SetActive(active && _mapView);
}

// Reads the popup object's own active flag, so the answer stays true while the popup fades out
// after a replay, until the fade's end switches it off.
bool MapUi::IsPopupShown() const {
    const UiRect* popup = _unlockPopup.Get();
    return popup && popup->gameObject().activeSelf();
}

// Covers the three popup buttons and OK. The node badges are left out: SetMapView governs those.
void MapUi::SetAllButtonsInteractible(bool interactable) {
    for (auto* ref : {&_unlockWithStarsButton, &_replayLevelsButton, &_unlockButtonRV, &_okButton})
        if (UiButton* b = ref->Get()) b->interactable = interactable;
}

// Fills the popup from the map's current section and shows it. Without a map, a game manager or
// its progressionStars it returns before touching anything, so the OK button stays as it was.
void MapUi::DisplayUnlockPopup() {
    WorldMapManager* map = _map.Get();
    const GameManager* gm = GameManager::Instance();
    if (!map || !gm || !gm->progressionStars) return;
    // OK makes way for the popup; OnBack and the end of OnUnlockNextSection bring it back.
    SetOkButtonActive(false);
    const int earned = map->SectionStars();
    const int required = map->SectionPrice();
    const int lockLevel = map->SectionLockedLevel();
    if (UiLabel* t = _levelCompleteText.Get()) t->SetText(LocManager::Format("Map.UnlockLevel", lockLevel));
    if (UiImage* icon = _environmentIconImage.Get())
        if (const RegionsManager* regions = gm->Regions()) {
            // The icon and its tint belong to the region of the locked level, not of the level
            // being played.
            const auto region = regions->CalculateCurrentRegionByLevel(lockLevel);
            icon->SetSprite(regions->GetRegionIcon(region));
            icon->color = RegionTint(region);
        }
    // Decides the popup's form. With enough stars, the stars button and a plain counter show;
    // otherwise the video and replay buttons, the hint, and a counter with the earned part
    // coloured: 9 of 12 becomes "<color=#FF4488FF>9</color>/12".
    const bool enough = map->CanUnlockWithStars();
    if (UiLabel* c = _popupCounter.Get())
        c->SetText(enough ? fmt::format("{}/{}", earned, required)
                          : fmt::format("<color=#FF4488FF>{}</color>/{}", earned, required));
    if (UiButton* b = _unlockWithStarsButton.Get()) b->gameObject().SetActive(enough);
    for (auto* ref : {&_replayLevelsButton, &_unlockButtonRV})
        if (UiButton* b = ref->Get()) b->gameObject().SetActive(!enough);
    if (UiLabel* n = _notEnoughStarsText.Get()) n->gameObject().SetActive(!enough);
    // An earlier unlock or replay may have switched the buttons off, so each showing starts with
    // them on.
    SetAllButtonsInteractible(true);
    if (UiRect* popup = _unlockPopup.Get()) {
        popup->gameObject().SetActive(true);
        if (CanvasGroup* g = popup->group()) {
            // An earlier showing leaves alpha at 1, so it is set back to 0 for the fade to have
            // something to do.
            g->alpha = 0;
            DOFade(g, 1.0f, 0.2f).SetUpdate(true);
        }
    }
}

// Shared by the stars button and the finished video. It plays the effect first and unlocks half a
// second later; the buttons go off at once so that a second press cannot start another unlock in
// between.
void MapUi::OnUnlockNextSection() {
    SetAllButtonsInteractible(false);
    if (UiImage* fx = _unlockEffect.Get()) {
        fx->gameObject().SetActive(true);
        fx->transform().SetLocalScale(Vector3(0.5f));
        // Grows from 0.5 to 1.3 in the same 0.5 seconds as the delayed call below, which then
        // hides the effect. Change the two times together.
        DOScale(fx->transform(), 1.3f, 0.5f).SetUpdate(true);
    }
    Ref<MapUi> self = this;
    TweenFacility::DelayedCall(
        0.5f,
        [self] {
            MapUi* s = self.Get();
            if (!s) return;
            // The map is asked for when the delay ends, not when the button was pressed, since it
            // may have gone or been replaced meanwhile. The popup closes and the buttons return
            // either way.
            if (WorldMapManager* map = s->map()) map->OnUnlockNextSection();
            if (UiRect* popup = s->_unlockPopup.Get()) popup->gameObject().SetActive(false);
            if (UiImage* fx = s->_unlockEffect.Get()) fx->gameObject().SetActive(false);
            s->SetOkButtonActive(true);
            s->SetAllButtonsInteractible(true);
        },
        true)
        .SetLink(&gameObject());
}

// Hands the replay to the map, then fades the popup out over 0.2 seconds and deactivates it when
// the fade ends. Without a canvas group it is hidden at once.
void MapUi::OnReplayLevelsClicked() {
    SetAllButtonsInteractible(false);
    if (WorldMapManager* map = _map.Get()) map->OnReplayLevels();
    if (UiRect* popup = _unlockPopup.Get()) {
        // The fade outlives this call, so its end holds a Ref and checks it rather than keep a
        // bare pointer.
        Ref<UiRect> ref = popup;
        if (CanvasGroup* g = popup->group())
            DOFade(g, 0.0f, 0.2f).SetUpdate(true).OnComplete([ref] {
                if (UiRect* r = ref.Get()) r->gameObject().SetActive(false);
            });
        else
            popup->gameObject().SetActive(false);
    }
    SetAllButtonsInteractible(true);
}

// Does not switch the view itself: this screen changes when the map raises MapViewShown.
void MapUi::OnOKPressed() {
    Click();
    if (WorldMapManager* map = _map.Get()) map->DisplayAsHome();
}

// One step per press: an open popup is closed and OK restored, and only the next press leaves the
// map view. At home, or while OK is switched off, it does nothing.
void MapUi::OnBack() {
    if (IsPopupShown()) {
        if (UiRect* popup = _unlockPopup.Get()) popup->gameObject().SetActive(false);
        SetOkButtonActive(true);
        return;
    }
    if (_mapView && _okWanted) OnOKPressed();
}

// Makes the badge of one level and records it in _nodeBadges, which keeps SyncBadges from making
// it twice. RefreshBadge finds the children by the names "Number", "Lock" and "Stars", so a rename
// must be made in both places.
UiButton* MapUi::MakeBadge(int level) {
    UiButton* b = UiButton::Create(_badges.Get(), NodeId(level), "button_round_light", "", kHeading);
    // Keeps a width to height ratio of 168 to 176: 130 wide gives about 136.2 high. The centre is
    // only a starting place; LateUpdate moves the badge over its node.
    b->rect()->Place({0.5f, 0.5f}, {0, 0}, {kBadgeSize, kBadgeSize * 176.0f / 168.0f});
    b->pressedScale = 0.9f;
    UiLabel* number = UiStyle::TextLabel(b->rect(), "Number", std::to_string(level), kHeading, kInk);
    number->rect()->Place({0.5f, 0.5f}, {0, 8}, {130, 70});
    number->SetOverflow(TextOverflow::ShrinkToFit);
    UiImage* lock = UiImage::Create(b->rect(), "Lock", "icon_lock", Hex(0x5A6785));
    lock->raycastTarget = false;
    lock->rect()->Place({0.5f, 0.5f}, {0, 8}, {80, 80});
    UiRect* stars = UiRect::Create("Stars", b->rect());
    stars->Place({0.5f, 0}, {0, -34}, {210, 70});
    for (int i = 0; i < 3; ++i) {
        UiImage* s = UiImage::Create(stars, "Star" + std::to_string(i + 1), "star_empty", kWhite);
        s->raycastTarget = false;
        // The three stars sit at x = -66, 0 and 66, the middle one raised by 8 to form an arc.
        s->rect()->Place({0.5f, 0.5f}, {(static_cast<float>(i) - 1) * 66.0f, i == 1 ? 8.0f : 0.0f}, {70, 70});
    }
    b->interactable = _mapView;
    // At home the badges only show (the whole screen lets the pointer through): keep their full colour.
    b->disabledColor = b->normalColor;
    Ref<MapUi> self = this;
    // Captures the level, not the node, so the node is looked up in the current map at the time of
    // the press.
    b->onClick.Add([self, level] {
        MapUi* s = self.Get();
        if (!s) return;
        if (WorldMapManager* map = s->map()) map->SelectMapLevel(map->Node(level));
    });
    _nodeBadges[level] = b;
    return b;
}

// Brings a badge in line with its node; LateUpdate calls it every frame for each visible badge, so
// changes to the node need no event.
void MapUi::RefreshBadge(UiButton* badge, const MapNode& node) {
    const WorldMapManager* map = _map.Get();
    // Marks the node that carries the section's lock, for as long as that lock is closed.
    const bool lockMarker = node.m_SectionLock && map && map->SectionLockClosed();
    const bool showLock = node.m_IsLocked || lockMarker;
    for (Transform* t : badge->transform().children()) {
        GameObject& go = t->gameObject();
        // showLock holds for every locked node, so the number shows exactly when the node is not
        // locked, and the lock icon exactly when it is. An unlocked node with a closed section
        // lock keeps its number, on the lock plate and without stars.
        if (go.name() == "Number") go.SetActive(!showLock || !node.m_IsLocked);
        if (go.name() == "Lock") go.SetActive(showLock && node.m_IsLocked);
        if (go.name() == "Stars") {
            go.SetActive(node.m_ShowStars && !lockMarker);
            int i = 0;
            for (Transform* s : t->children())
                if (UiImage* img = s->gameObject().GetComponent<UiImage>())
                    img->SetSprite(++i <= node.m_NbStarsEarned ? "star_filled" : "star_empty");
        }
    }
    // The player's colour on the node to play, the lock's plate on locks.
    const bool current = map && node.m_Level == map->CurrentLevel();
    // The lock plate wins over the current level's look, and that over the plain light badge.
    if (UiImage* img = badge->gameObject().GetComponent<UiImage>())
        img->SetSprite(lockMarker ? "lock_plate" : current ? "button_round" : "button_round_light");
    for (Transform* t : badge->transform().children())
        if (t->gameObject().name() == "Number")
            if (UiLabel* l = t->gameObject().GetComponent<UiLabel>())
                l->color = current || lockMarker ? kWhite : kInk;
}

// Only adds badges, for live nodes that have none yet. The badge of a node that has gone stays in
// the table, and LateUpdate hides it.
void MapUi::SyncBadges() {
    const WorldMapManager* map = _map.Get();
    if (!map) return;
    for (const auto& [level, ref] : map->Nodes())
        if (ref && !_nodeBadges.count(level)) MakeBadge(level);
}

// Keeps the badges over their islands as the camera and map move: each frame it adds missing
// badges, projects every node to the screen, then places and refreshes the badges in sight.
void MapUi::LateUpdate() {
    WorldMapManager* map = _map.Get();
    if (!map) {
        // The map's scene is gone (a level opened): nothing to show until the next home.
        if (isShown()) Show(false);
        return;
    }
    SyncBadges();
    const Camera* cam = map->MainCamera();
    UiRect* root = rect();
    if (!cam || !root) return;
    const Vector2 screen = Camera::ScreenSize();
    for (auto& [level, ref] : _nodeBadges) {
        UiButton* badge = ref.Get();
        const MapNode* node = map->Node(level);
        if (!badge) continue;
        if (!node) {
            badge->gameObject().SetActive(false);
            continue;
        }
        const Vector3 s = cam->WorldToScreenPoint(node->Position() + Vector3(0, kBadgeLift, 0));
        // A point behind the camera has no positive z and could still land within the screen's x
        // and y, so z is tested too. The margin of 200 pixels keeps a badge until it is well past
        // the edge: on a width of 1080, x may run from -200 to 1280.
        const bool visible =
            s.z > 0 && s.x > -200 && s.x < screen.x + 200 && s.y > -200 && s.y < screen.y + 200;
        badge->gameObject().SetActive(visible);
        if (!visible) continue;
        // The badges' parents are stretched over the root and each badge is anchored at the
        // centre, so a point in the root's local space serves as the anchored position.
        badge->rect()->anchoredPosition = root->ScreenToLocal({s.x, s.y});
        RefreshBadge(badge, *node);
    }
}

// Walks the map's nodes, not the badges, so nodes out of sight are listed too. Where stars are not
// shown the entry holds an empty Json, which keeps it apart from 0 stars earned. Without a map the
// whole answer is empty.
Json MapUi::DumpDetails() const {
    const WorldMapManager* map = _map.Get();
    if (!map) return Json();
    Json nodes = Json::Array();
    for (const auto& [level, ref] : map->Nodes()) {
        const MapNode* node = ref.Get();
        if (!node) continue;
        nodes.Push(Json::FromMembers({{"level", level},
                                      {"locked", node->m_IsLocked},
                                      {"stars", node->m_ShowStars ? Json(node->m_NbStarsEarned) : Json()},
                                      {"current", level == map->CurrentLevel()},
                                      {"sectionLock", node->m_SectionLock}}));
    }
    return Json::FromMembers({{"mapView", _mapView}, {"popup", IsPopupShown()}, {"nodes", nodes}});
}

}  // namespace lf
