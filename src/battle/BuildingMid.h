// One floor segment of a building's stack (pooled). The stack shows the score: one floor per 6 points.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Presentation.h"

namespace lf {

class BuildingMid : public Component {
public:
    Ref<MeshRenderer> rend;        // wall renderer
    Ref<MeshRenderer> windowRend;  // window renderer
    Ref<ParticleEffect> bricks;    // falling-bricks effect

    // Shows both renderers; walls and bricks take mat, the windows windowMat.
    void SetMaterial(const MaterialPtr& mat, const MaterialPtr& windowMat);
    // Top of this segment: its position raised by the wall renderer's height.
    Vector3 GetTopPosition() const;
    // Hides the segment (with its bricks effect when playParticle) and returns it to the pool after 3 s.
    void Kill(bool playParticle);
    void PlayBricks();

    void OnDestroy() override;
    void OnDisable() override;
};

}  // namespace lf
