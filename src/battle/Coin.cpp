/*
 * Handles a coin from its appearance to its removal. GrowIn scales it up, and Collect, reached
 * from the trigger or called directly, reports it to the level and plays the exit animation that
 * ends in its destruction.
 */
#include "battle/Coin.h"

#include "battle/Avatar.h"
#include "battle/LevelManager.h"
#include "battle/Rotator.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "services/AudioManager.h"

namespace lf {

void Coin::OnTriggerEnter(Collider* other) {
    if (_collected || !other) return;
    // Only a living player's unit picks a coin up; everything else passes through.
    const AvatarCollider* carrier = other->gameObject().GetComponent<AvatarCollider>();
    const Avatar* unit = carrier ? carrier->unit : nullptr;
    if (!unit || !unit->alive || unit->team() != BuildingTeam::BLUE) return;
    Collect();
}

void Coin::Collect() {
    if (_collected) return;
    // Set before any outside call, so a second Collect made from within OnCoinCollected returns at
    // once.
    _collected = true;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoin();
    Haptics::Light();
    if (Collider* c = col.Get()) c->SetEnabled(false);
    if (Rotator* r = rot.Get()) r->rotation = Vector3(kSpinWhenCollected, 0, 0);
    if (LevelManager* lm = LevelManager::Instance()) lm->OnCoinCollected(this);

    GameObject& go = gameObject();
    // The coin may be inactive when it is collected, and it has to be active to be seen leaving.
    go.SetActive(true);
    Transform& t = transform();
    Ref<GameObject> self = &go;
    _seq.Kill();
    _seq = TweenFacility::Sequence();
    // The steps run one after another: 0.5 s up, 0.5 s pause, 0.2 s shrinking, so the object is
    // destroyed about 1.2 s after collection. A coin at y = 1 rises to y = 3.
    _seq.Append(DOMoveY(t, t.position().y + kRise, kRiseTime))
        .AppendInterval(kPause)
        .Append(DOScale(t, kShrunkScale, kShrinkTime))
        .AppendCallback([self] {
            if (GameObject* g = self.Get()) GameObject::Destroy(g);
        });
    _seq.SetLink(&go);
}

void Coin::GrowIn() {
    Transform& t = transform();
    t.SetLocalScale(Vector3(0));
    Ref<Coin> self = this;
    DOScale(t, 1.0f, kGrowTime).SetLink(&gameObject()).OnComplete([self] {
        // The trigger is static: it takes its full size once the coin has grown.
        if (Coin* c = self.Get())
            if (Collider* col = c->col.Get()) col->Refresh();
    });
}

}  // namespace lf
