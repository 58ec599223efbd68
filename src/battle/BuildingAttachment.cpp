/*
 * Keeps objects attached to a building matched to its size. AttachTo stores the building and hands
 * over to the kind's OnAttached, which subscribes through FollowResizes; from then on each
 * OnResized reaches the kind's ApplyResize. The base owns the subscription and drops it on
 * destroy, so a kind supplies only its own placement rule.
 */
#include "battle/BuildingAttachment.h"

#include <algorithm>

#include "battle/Building.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"

namespace lf {

// ---- base ----------------------------------------------------------------------------------------------

void BuildingAttachment::AttachTo(Building* building) {
    attachedBuilding = building;
    OnAttached(building);
}

void BuildingAttachment::ResizeToMatchHeight(float extraScaleHeight, float extraMoveHeight) {
    Building* b = attachedBuilding.Get();
    if (!b) return;
    const BoxCollider* box = b->boxCol.Get();
    if (!box) return;
    Transform& t = transform();
    Vector3 s = t.localScale();
    s.y = box->size.y + extraScaleHeight;
    t.SetLocalScale(s);
    t.SetLocalPosition(box->center + Vector3(0, extraMoveHeight, 0));
}

// Calling this again replaces the old subscription, because StopFollowing runs first; a null
// building therefore just ends the following.
void BuildingAttachment::FollowResizes(Building* building) {
    StopFollowing();
    if (!building) return;
    _followed = building;
    Ref<BuildingAttachment> self = this;
    // The listener holds a Ref and not a bare this, so a call that finds no attachment behind it
    // does nothing.
    _resizeListener = building->OnResized.Add([self](Building* b) {
        if (BuildingAttachment* a = self.Get(); a && b) a->ApplyResize(*b);
    });
    // The size may have been set before this subscription, so the rule runs once without waiting
    // for a resize.
    ApplyResize(*building);
}

void BuildingAttachment::StopFollowing() {
    if (Building* b = _followed.Get(); b && _resizeListener) b->OnResized.Remove(_resizeListener);
    _followed.Reset();
    _resizeListener = 0;
}

void BuildingAttachment::OnDestroy() {
    StopFollowing();
}

// ---- ice -----------------------------------------------------------------------------------------------

void BuildingAttachmentIce::OnAttached(Building* building) {
    if (!building) return;
    // The effect hangs on the building, not on the block that is stretched to the building's height.
    if (ParticleEffect* p = particle.Get()) {
        p->transform().SetParent(&building->transform(), false);
        p->transform().SetLocalScale(Vector3(1));
    }
    // Comes after the reparenting because it runs ApplyResize at once, which places the particle
    // at the roof.
    FollowResizes(building);
}

void BuildingAttachmentIce::PlayParticle() {
    if (ParticleEffect* p = particle.Get()) p->Play();
}

void BuildingAttachmentIce::StopParticle() {
    if (ParticleEffect* p = particle.Get()) p->Stop();
}

void BuildingAttachmentIce::ApplyResize(Building& building) {
    ResizeToMatchHeight();
    if (ParticleEffect* p = particle.Get()) p->transform().SetPosition(building.RoofRestPosition());
}

// ---- mystery -------------------------------------------------------------------------------------------

void BuildingAttachmentMystery::OnAttached(Building* building) {
    FollowResizes(building);
}

void BuildingAttachmentMystery::ApplyResize(Building& building) {
    // The raise grows with the score and stops at kFullScore: score 9 gives t = 0.2 and a raise of
    // 0.1, score 45 or more gives 0.5.
    const float t = std::clamp(static_cast<float>(building.Score()) / kFullScore, 0.0f, 1.0f);
    ResizeToMatchHeight(0.5f, 0.5f * t);
}

// ---- wings ---------------------------------------------------------------------------------------------

void BuildingAttachmentWings::OnAttached(Building* building) {
    FollowResizes(building);
}

void BuildingAttachmentWings::ApplyResize(Building& building) {
    const Vector3 target = (building.position() + building.RoofRestPosition()) * 0.5f + Vector3(0, kRaise, 0);
    // Resizes can come faster than kMoveTime, so the running move is ended before a new one starts
    // toward the newer target.
    _move.Kill();
    _move = DOMove(transform(), target, kMoveTime);
}

}  // namespace lf
