// The player's input on the level: a single-finger press on one of the player's buildings is a drag (a
// line follows the finger, green where a link would be allowed and red where not, and the release over a
// building tries to link to it); a press anywhere else is a swipe (a trail follows the finger and every
// own link the finger crosses is cut). The world is picked with rays from the level camera.
#pragma once

#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class LevelManager;

class Cursor : public Component {
public:
    BuildingTeam team = BuildingTeam::BLUE;          // owner of the buildings the player commands
    uint32_t buildingLayer = LayerMask::Everything;  // kept for the scene set-up; picking looks at all layers
    Ref<GameObject> fromCircle;                      // marker at the drag's start
    Ref<GameObject> toCircle;                        // marker at the drag's end
    Ref<LineRenderer> fromToLine;                    // the drag line, from fromCircle to toCircle
    Ref<TrailRenderer> cutTrail;                     // follows a swipe
    Ref<LevelManager> levelManager;
    bool updateInput = false;                      // a press is in progress
    bool canInput = false;                         // input is accepted
    Ref<Building> fromBuilding;                    // the drag's source
    Ref<Building> toBuilding;                      // the building under the finger
    Vector3 lastCursorPos{0};                      // the swipe's previous ground point
    Color canColor = Color::White();               // the line's colour when a link is possible
    Color cantColor = Color(0.8f, 0.2f, 0.2f, 1);  // and when it is not

    // The camera the world is picked with (the level camera); Camera::main() when not set.
    Ref<Camera> cam;

    // Builds a cursor object with its two markers, its drag line and its swipe trail.
    static Cursor* Create(Transform* parent = nullptr);

    // Called by the level at start: remembers both, accepts input and listens to the presses and
    // releases of the level's full-screen input area (the platform's pointer events in this build).
    void Init(LevelManager* manager);
    // Stops listening and ends any gesture in progress (the level was won, or the cursor goes away).
    void UnsubFromInput();
    // The press and release handlers, at a screen point.
    void OnInputDown(Vector2 screenPoint);
    void OnInputUp();
    // The power-up tutorial switches input off while it is shown.
    void SetCanInput(bool can) { canInput = can; }

    // Picks the building under a screen point (or none) and the ground point below it.
    Building* InputCheck(Vector2 screenPoint, Vector3& groundPoint) const;
    // Cuts every link of the player's buildings crossed by the ground segment from -> to.
    void AttemptCutSegments(Vector3 from, Vector3 to);

    Color LineColor() const;  // the drag line's current colour (tests, renderer)

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnPointer(const PointerEvent& e);
    Vector2 PointerPosition() const;
    void ShowDragVisuals(bool show);
    void SetLineColor(const Color& c);
    void RefreshLine();
    static void MoveKeepingHeight(GameObject* go, const Vector3& p);

    int _pointerListener = 0;
    int _finger = 0;          // the finger of the gesture in progress
    Vector2 _lastPointer{0};  // its last known position
    bool _colorCaptured = false;
};

}  // namespace lf
