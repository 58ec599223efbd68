// The objects that sit on a building and follow its size: the ice of a frozen building, the veil of a
// mystery building and the wings of a flying one. An attachment is made by Building::AddBuildingAttachment
// (as a child of the building), follows every OnResized of its building from then on and lets go of it
// when it is destroyed. Without a building it does nothing.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Presentation.h"
#include "platform/Tween.h"

namespace lf {

class Building;

class BuildingAttachment : public Component {
public:
    Ref<Building> attachedBuilding;

    // Sets attachedBuilding, then OnAttached.
    void AttachTo(Building* building);
    // The kinds follow the building's resizes from here; the base does nothing.
    virtual void OnAttached(Building* /*building*/) {}
    // Matches the building's collider: scale y = collider height + extraScaleHeight, position = collider
    // centre raised by extraMoveHeight. Nothing without a building.
    void ResizeToMatchHeight(float extraScaleHeight = 0, float extraMoveHeight = 0);

    void OnDestroy() override;

protected:
    // Subscribes ApplyResize to the building's OnResized and applies it once now.
    void FollowResizes(Building* building);
    // The kind's rule, run after every resize of the building.
    virtual void ApplyResize(Building& /*building*/) {}

private:
    void StopFollowing();
    Ref<Building> _followed;
    int _resizeListener = 0;
};

// Ice on a frozen building: a block as tall as the collider, and a particle effect that lives on the
// building itself (so it keeps unit scale) at the roof.
class BuildingAttachmentIce : public BuildingAttachment {
public:
    Ref<ParticleEffect> particle;

    void OnAttached(Building* building) override;
    void PlayParticle();
    void StopParticle();

protected:
    void ApplyResize(Building& building) override;
};

// The veil over a mystery building, a little taller than the building and rising with its score.
class BuildingAttachmentMystery : public BuildingAttachment {
public:
    static constexpr float kFullScore = 45;  // the score at which the veil is raised the most

    void OnAttached(Building* building) override;

protected:
    void ApplyResize(Building& building) override;
};

// The wings of a flying building, halfway up the tower.
class BuildingAttachmentWings : public BuildingAttachment {
public:
    static constexpr float kMoveTime = 0.2f;
    static constexpr float kRaise = 0.5f;

    void OnAttached(Building* building) override;

protected:
    void ApplyResize(Building& building) override;

private:
    Tween _move;
};

}  // namespace lf
