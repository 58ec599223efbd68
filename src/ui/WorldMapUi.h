// The world map's screen (MapUi): a badge over every island node with its level number, its stars and
// its lock, and, while the map view is open, the drag and wheel that scroll it, the OK button back home
// and the unlock popup of the section's lock. It lies under the main menu: at home the badges show
// through and take no taps; in the map view a tap on a badge picks its level.
//
// Button ids: "map.node.<level>" (one per node), "map.ok"; in the popup "map.unlockStars",
// "map.unlockVideo", "map.replay". The simulator's screen dump lists the nodes under "details":
// [{"level", "locked", "stars", "current", "sectionLock"}].
#pragma once

#include <map>

#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/ui/UiPointerArea.h"
#include "ui/BaseScreenUi.h"

namespace lf {

class MapNode;
class UiButton;
class UiImage;
class UiLabel;
class UiRect;
class WorldMapManager;

// The drag catcher of the map view: vertical drags and wheel turns scroll the map.
class MapDragArea : public UiPointerArea {
public:
    float wheelStep = 0.08f;  // of the section per wheel notch
    bool OnScroll(const UiPointer& p, Vector2 notches) override;
};

class MapUi : public BaseScreenUi {
public:
    static constexpr const char* kScreenClass = "MapUi";
    const char* ScreenClass() const override { return kScreenClass; }
    bool IsPopup() const override { return _mapView; }
    // Back closes the popup, then the map view.
    void OnBack() override;

    static Prefab Template();

    // Follows the map of the story home scene (its events) and shows its badges.
    void Attach(WorldMapManager* map);
    WorldMapManager* map() const { return _map.Get(); }

    bool IsMapView() const { return _mapView; }
    bool IsPopupShown() const;
    void DisplayUnlockPopup();
    void OnUnlockNextSection();
    void OnReplayLevelsClicked();
    void OnOKPressed();
    void SetAllButtonsInteractible(bool interactable);
    void SetOkButtonActive(bool active);

    Json DumpDetails() const override;

    void LateUpdate() override;
    void OnDestroy() override;

protected:
    void OnOpen() override;

private:
    void Build();
    void Detach();
    void SetMapView(bool on);
    void SyncBadges();
    UiButton* MakeBadge(int level);
    void RefreshBadge(UiButton* badge, const MapNode& node);

    Ref<WorldMapManager> _map;
    Ref<MapDragArea> _dragCatcherImage;
    Ref<UiRect> _badges;
    Ref<UiRect> _header;
    Ref<UiLabel> _starsCounterText;
    Ref<UiButton> _okButton;
    Ref<UiRect> _unlockPopup;
    Ref<UiLabel> _levelCompleteText, _notEnoughStarsText, _popupCounter;
    Ref<UiImage> _environmentIconImage;
    Ref<UiButton> _unlockWithStarsButton, _replayLevelsButton, _unlockButtonRV;
    Ref<UiImage> _unlockEffect;
    std::map<int, Ref<UiButton>> _nodeBadges;
    bool _mapView = false;
    bool _okWanted = true;
    int _mapViewListener = 0, _popupListener = 0, _okListener = 0;
};

}  // namespace lf
