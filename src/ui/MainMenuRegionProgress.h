// The region progress bar of the main menu (with the tuning switch mapProgression): how far the player is
// through the current region, milestone marks with level numbers along it, and the icon of the region
// being approached at its end. A won level can play the fill from the level before to the new one, with
// a punch of the icon when the region is completed.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Tween.h"

namespace lf {

class UiImage;
class UiLabel;
class UiRect;

class RegionProgressNodeUi : public Component {
public:
    float t = 0;  // the fill at which the mark lights up
    Ref<UiImage> frame, fill;
    Ref<UiLabel> numberText;
    Color onFrameColor{1, 1, 1, 1}, onFillColor{1, 1, 1, 1}, offFrameColor{1, 1, 1, 1},
        offFillColor{1, 1, 1, 1};

    void SetLocked(bool locked);
    void SetNumber(int n);
    bool IsLocked() const { return _locked; }

private:
    bool _locked = true;
};

class RegionProgressUi : public Component {
public:
    Ref<UiImage> icon;
    Ref<UiImage> fill;
    std::vector<Ref<RegionProgressNodeUi>> nodes;

    static RegionProgressUi* Create(UiRect* parent);

    void Refresh(int level);
    void SetT(float t);
    float T() const { return _t; }
    // Plays the fill from earlyLevel to the level after it over a second; true when that completes the
    // region (the icon is punched).
    bool AnimateBetweenLevels(int earlyLevel);

    void OnDestroy() override;

private:
    float _t = 0;
    Tween _anim, _punch;
};

}  // namespace lf
