// Level camera framing, entry flight and shake.
#include "battle/GameCamera.h"

#include "battle/Building.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "util/GameTypes.h"

namespace lf {

namespace {
// Pulling back brings any building in front of the camera into the band in the end, but one behind it
// never: stop there, and in any case after this many steps (1000 world units), instead of looping for ever.
constexpr int kMaxFrameSteps = 2000;
}  // namespace

GameCamera* GameCamera::Create(Transform* parent) {
    GameObject* go = GameObject::Create("GameCamera", parent);
    go->SetTag("MainCamera");
    Camera* camera = go->AddComponent<Camera>();
    camera->fieldOfView = 60;
    // Looking down at the map from the player's side, as the level scenes are laid out.
    go->transform().SetPosition({0, 22, -14});
    go->transform().SetEulerAngles({58, 0, 0});
    GameCamera* gc = go->AddComponent<GameCamera>();
    gc->cam = camera;
    return gc;
}

void GameCamera::Awake() {
    if (!cam) cam = GetComponent<Camera>();
}

Camera* GameCamera::TheCamera() {
    if (!cam) cam = GetComponent<Camera>();
    return cam.Get();
}

void GameCamera::FrameBuilding(const Building* b) {
    Camera* c = TheCamera();
    if (!c || !b) return;
    const Vector3 p = b->position();
    for (int step = 0;; ++step) {
        const Vector3 vp = c->WorldToViewportPoint(p);
        if (vp.x >= kFrameMargin && vp.x <= 1 - kFrameMargin) return;
        if (step >= kMaxFrameSteps || vp.z <= 0) {
            Log::Warningf("GameCamera: building {} cannot be brought into view", b->id);
            return;
        }
        Transform& t = transform();
        t.SetPosition(t.position() - t.forward() * kFrameStep);
    }
}

void GameCamera::AnimateIntoPos(CameraSettings* handOver) {
    Camera* c = TheCamera();
    if (!handOver || !c) return;
    // The first level of a run has no stored pose: it flies from where it already is.
    if (handOver->fov <= 0) *handOver = CameraSettings::From(*c);
    const CameraSettings from = *handOver;
    const CameraSettings to = *handOver = CameraSettings::From(*c);
    from.SetToSetting(*c);
    to.AnimateToSetting(*c);
}

void GameCamera::Shake() {
    Camera* c = TheCamera();
    Transform& t = c ? c->transform() : transform();
    TweenFacility::KillAll(t, true);
    DOShakePosition(t, 0.3f, Vector3(0.2f), 30, 90);
}

void GameCamera::OnDestroy() {
    TweenFacility::KillAll(transform());
    if (Camera* c = cam.Get(); c && &c->transform() != &transform()) TweenFacility::KillAll(c->transform());
}

}  // namespace lf
