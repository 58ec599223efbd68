/*
 * Shows, measures and retires one pooled segment of a building. SetMaterial turns the renderers on
 * again because Kill turns them off, so a reused segment needs it before it can be seen.
 */
#include "battle/BuildingMid.h"

#include "platform/GameObject.h"
#include "platform/ObjectPool.h"
#include "platform/Tween.h"

namespace lf {

void BuildingMid::SetMaterial(const MaterialPtr& mat, const MaterialPtr& windowMat) {
    if (MeshRenderer* r = rend.Get()) {
        r->SetEnabled(true);
        r->SetSharedMaterial(mat);
    }
    if (MeshRenderer* w = windowRend.Get()) {
        w->SetEnabled(true);
        w->SetSharedMaterial(windowMat);
    }
    if (ParticleEffect* b = bricks.Get(); b && mat) b->color = mat->color;
}

Vector3 BuildingMid::GetTopPosition() const {
    Vector3 p = transform().position();
    // Extents are half sizes, hence the doubling: an extent of 0.5 raises the point by 1.
    if (const MeshRenderer* r = rend.Get()) p.y += r->bounds().extents.y * 2.0f;
    return p;
}

void BuildingMid::PlayBricks() {
    if (ParticleEffect* b = bricks.Get()) b->Play();
}

void BuildingMid::Kill(bool playParticle) {
    if (playParticle) PlayBricks();
    // Only the renderers go off; the object stays active so the bricks can still play.
    if (MeshRenderer* r = rend.Get()) r->SetEnabled(false);
    if (MeshRenderer* w = windowRend.Get()) w->SetEnabled(false);
    // The segment stays (hidden) for its bricks effect before it goes back to the pool.
    ObjectPool::Despawn(&gameObject(), 3.0f);
}

// Tweens end here as well as on destroy, so none keeps moving a segment that is inactive.
void BuildingMid::OnDisable() {
    TweenFacility::KillAll(&gameObject());
}
void BuildingMid::OnDestroy() {
    TweenFacility::KillAll(&gameObject());
}

}  // namespace lf
