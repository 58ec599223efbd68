#include "battle/WieldingObject.h"

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Tween.h"

namespace lf {

void WieldingObject::Init() {
    Transform& t = transform();
    if (!savedStarting) {
        savedStarting = true;
        startingParent = t.parent();
        startingPos = t.localPosition();
        startingLocalScale = t.localScale();
        startingRotation = t.localRotation();
    }
    ResetToRest();
}

void WieldingObject::ResetToRest() {
    seq.Kill();
    TweenFacility::KillAll(transform());
    gameObject().SetActive(true);
    Transform& t = transform();
    if (t.parent() != startingParent) t.SetParent(startingParent, false);
    t.SetLocalPosition(startingPos);
    t.SetLocalRotation(startingRotation);
    t.SetLocalScale(startingLocalScale);
}

void WieldingObject::FlyOut() {
    if (!savedStarting) Init();
    ResetToRest();
    Transform& t = transform();
    t.SetParent(nullptr, true);
    const float power = Random::Range(1.5f, 2.5f);
    const Vector3 start = t.position();
    const float angle = Random::Range(0.0f, 6.2831853f);
    const float distance = Random::Range(1.0f, 2.0f);
    const Vector3 landing{start.x + std::cos(angle) * distance, 0.0f, start.z + std::sin(angle) * distance};
    const Vector3 spin{Random::Range(rot1.x, rot2.x), Random::Range(rot1.y, rot2.y),
                       Random::Range(rot1.z, rot2.z)};
    const float duration = (power + start.y) * 0.25f;
    Ref<GameObject> self = &gameObject();
    seq = TweenFacility::Sequence();
    seq.Append(DOJump(t, landing, power, 1, duration))
        .Join(DORotate(t, spin, 1.0f, RotateMode::FastBeyond360))
        .AppendInterval(1.0f)
        .AppendCallback([self] {
            if (GameObject* g = self.Get()) g->SetActive(false);
        });
    seq.SetLink(&gameObject());
}

void WieldingObject::OnDestroy() {
    seq.Kill();
}

}  // namespace lf
