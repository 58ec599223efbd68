// The level camera: pulls back until every building is in view, flies in from the previous scene's
// camera pose when the level starts, and shakes on impacts. Its camera is also the one input picks with.
#pragma once

#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "util/GameTypes.h"

namespace lf {

class Building;

class GameCamera : public Component {
public:
    static constexpr float kFrameStep = 0.5f;    // pulled back this far per step
    static constexpr float kFrameMargin = 0.1f;  // buildings stay inside 0.1 .. 0.9 of the view's width

    Ref<Camera> cam;  // the camera; the object carrying GameCamera is the one moved

    // Pulls the camera back along its forward direction until the building lies horizontally inside the
    // middle 80 % of the view.
    void FrameBuilding(const Building* b);
    // The entry flight from the stored pose of the game flow (only when a game flow object exists).
    // The entry flight: from the pose handed over by the home scene to this level's, which is stored back.
    // No hand-over (null): the camera stays where it is.
    void AnimateIntoPos(CameraSettings* handOver);
    // Finishes any running camera animation, then a short fading shake.
    void Shake();

    // Builds a level camera object (a Camera and a GameCamera) looking down at the map.
    static GameCamera* Create(Transform* parent = nullptr);

    void Awake() override;
    void OnDestroy() override;

private:
    Camera* TheCamera();
};

}  // namespace lf
