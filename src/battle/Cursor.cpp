// The player's drag and swipe gestures on the level.
#include "battle/Cursor.h"

#include <cmath>
#include <vector>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "services/AudioManager.h"

namespace lf {

namespace {

// Searches up through the parents, so a collider on a child object still leads to its building.
Building* BuildingOf(Collider* c) {
    if (!c) return nullptr;
    return c->gameObject().GetComponentInParent<Building>();
}

}  // namespace

// Builds the cursor with its visuals as children of one object, under the given parent. It does
// not react to the pointer until Init subscribes it.
Cursor* Cursor::Create(Transform* parent) {
    GameObject* root = GameObject::Create("Cursor", parent);
    Cursor* cursor = root->AddComponent<Cursor>();

    auto marker = [&](const char* name) {
        GameObject* m = GameObject::Create(name, &root->transform());
        auto* r = m->AddComponent<MeshRenderer>();
        r->mesh = "circle";
        r->localBounds = {{0, 0.01f, 0}, {0.9f, 0.01f, 0.9f}};
        r->SetSharedMaterial(MakeMaterial(name, Color(1, 1, 1, 0.8f)));
        // This height is kept from here on, since MoveKeepingHeight changes only x and z. The
        // trail below gets its own height in the same way.
        m->transform().SetPosition({0, 0.06f, 0});
        m->SetActive(false);
        return m;
    };
    cursor->fromCircle = marker("FromCircle");
    cursor->toCircle = marker("ToCircle");

    GameObject* line = GameObject::Create("FromToLine", &root->transform());
    auto* lr = line->AddComponent<LineRenderer>();
    lr->width = 0.35f;
    lr->color = Color(0.3f, 0.85f, 0.35f, 1);
    lr->material = MakeMaterial("drag_line", lr->color);
    lr->SetPositionCount(2);
    line->SetActive(false);
    cursor->fromToLine = lr;

    GameObject* trail = GameObject::Create("CutTrail", &root->transform());
    auto* tr = trail->AddComponent<TrailRenderer>();
    tr->time = 0.25f;
    tr->width = 0.2f;
    trail->transform().SetPosition({0, 0.1f, 0});
    cursor->cutTrail = tr;
    return cursor;
}

// The colour is captured once and before any drag; later the material may hold cantColor, which
// must not become the "can" colour.
void Cursor::Start() {
    // The "can" colour is whatever the line's material was authored with.
    if (!_colorCaptured) {
        if (LineRenderer* lr = fromToLine.Get()) canColor = lr->material ? lr->material->color : lr->color;
        _colorCaptured = true;
    }
}

void Cursor::Init(LevelManager* manager) {
    levelManager = manager;
    canInput = true;
    if (!_colorCaptured) Start();
    // A second Init swaps the manager but adds no second listener, which would handle each pointer
    // event twice. The listener captures a bare this, so it has to be removed before the cursor
    // goes away; OnDestroy sees to that.
    if (_pointerListener == 0)
        _pointerListener = Input::OnPointer().Add([this](const PointerEvent& e) { OnPointer(e); });
}

void Cursor::UnsubFromInput() {
    if (_pointerListener != 0) {
        Input::OnPointer().Remove(_pointerListener);
        _pointerListener = 0;
    }
    updateInput = false;
}

void Cursor::OnDestroy() {
    UnsubFromInput();
}

void Cursor::OnPointer(const PointerEvent& e) {
    if (e.claimed) return;  // the press landed on UI: it is the UI's gesture, never a drag or a cut
    switch (e.type) {
        case PointerEvent::Type::Down:
            // The pressing finger is already counted: a second finger on the screen is ignored.
            if (Input::touchCount() > 1) return;
            // Remembered so that moves of other fingers do not shift this gesture's last position.
            _finger = e.finger;
            _lastPointer = e.position;
            OnInputDown(e.position);
            break;
        case PointerEvent::Type::Move:
            if (e.finger == _finger) _lastPointer = e.position;
            break;
        case PointerEvent::Type::Up:
            // The lifted finger is no longer counted: another one still down means two were touching.
            if (Input::touchCount() > 0) return;
            if (e.finger == _finger) _lastPointer = e.position;
            OnInputUp();
            break;
    }
}

// Gives the live position while the gesture's finger is down, and otherwise the last one an event
// reported.
Vector2 Cursor::PointerPosition() const {
    return Input::IsFingerDown(_finger) ? Input::FingerPosition(_finger) : _lastPointer;
}

// Finds the building under a screen point, or null, and always fills groundPoint, which swipes and
// free drags use even when no building is hit.
Building* Cursor::InputCheck(Vector2 screenPoint, Vector3& groundPoint) const {
    Camera* c = cam.Get() ? cam.Get() : Camera::main();
    if (!c) {
        groundPoint = Vector3(0);
        return nullptr;
    }
    const Ray ray = c->ScreenPointToRay(screenPoint);

    // 1. The first collider on the ray, if it belongs to a building.
    Building* candidate = nullptr;
    // Only the nearest hit counts here. When it belongs to no building, the search goes on around
    // the ground point in step 3.
    ColliderHit hit;
    if (Physics::Raycast(ray.origin, ray.direction, Physics::kInfinity, LayerMask::Everything, hit))
        candidate = BuildingOf(hit.collider);

    // 2. Where the ray meets the ground plane (height 0); a ray that never comes down stays at its start.
    float enter = 0;
    // A ray from height 10 with direction y = -0.5 meets the ground at distance 20. A nearly level
    // ray would divide by almost zero, so it keeps 0.
    if (std::fabs(ray.direction.y) > 1e-6f) enter = -ray.origin.y / ray.direction.y;
    groundPoint = ray.GetPoint(enter > 0 ? enter : 0);
    groundPoint.y = 0;

    // 3. Otherwise a building whose collider lies within 1 of the ground point.
    if (!candidate) {
        // Kept between calls to reuse its storage, as this runs on each frame of a gesture. The
        // first building in the result wins, which need not be the closest.
        thread_local std::vector<Collider*> near;
        Physics::OverlapSphere(groundPoint, 1.0f, LayerMask::Everything, near);
        for (Collider* col : near)
            if (Building* b = BuildingOf(col)) {
                candidate = b;
                break;
            }
    }
    return candidate;
}

void Cursor::MoveKeepingHeight(GameObject* go, const Vector3& p) {
    if (!go) return;
    Vector3 pos = go->transform().position();
    go->transform().SetPosition({p.x, pos.y, p.z});
}

void Cursor::ShowDragVisuals(bool show) {
    if (GameObject* g = fromCircle.Get()) g->SetActive(show);
    if (GameObject* g = toCircle.Get()) g->SetActive(show);
    if (LineRenderer* lr = fromToLine.Get()) lr->gameObject().SetActive(show);
}

void Cursor::SetLineColor(const Color& c) {
    LineRenderer* lr = fromToLine.Get();
    if (!lr) return;
    // Both colours are written because the material, when there is one, takes precedence in
    // LineColor and Start.
    lr->color = c;
    if (lr->material) lr->material->color = c;
}

Color Cursor::LineColor() const {
    LineRenderer* lr = fromToLine.Get();
    if (!lr) return Color::Clear();
    return lr->material ? lr->material->color : lr->color;
}

// The end points come from the circles, so the circles have to be moved first.
void Cursor::RefreshLine() {
    LineRenderer* lr = fromToLine.Get();
    GameObject* a = fromCircle.Get();
    GameObject* b = toCircle.Get();
    if (!lr || !a || !b) return;
    if (lr->positionCount() != 2) lr->SetPositionCount(2);
    lr->SetPosition(0, a->transform().position());
    lr->SetPosition(1, b->transform().position());
}

// Decides what the gesture is: a press on a building of the cursor's own team sets fromBuilding
// and starts a drag, and any other press leaves it null and starts a swipe. Update and OnInputUp
// read that choice.
void Cursor::OnInputDown(Vector2 screenPoint) {
    if (!canInput) return;
    fromBuilding = nullptr;
    // A release never sees a target picked by an earlier gesture.
    toBuilding = nullptr;
    updateInput = true;

    if (LevelManager* lm = levelManager.Get()) lm->StopInactivityTimer();

    Vector3 ground;
    Building* picked = InputCheck(screenPoint, ground);
    if (picked && picked->team == team) fromBuilding = picked;

    if (Building* source = fromBuilding.Get()) {
        Haptics::Soft();
        if (AudioManager* a = AudioManager::Instance()) a->PlayBuildingClick();
        ShowDragVisuals(true);
        MoveKeepingHeight(fromCircle.Get(), source->position());
        // Both circles start on the source, so the line has no length until Update moves its far
        // end.
        MoveKeepingHeight(toCircle.Get(), source->position());
        RefreshLine();
    } else {
        ShowDragVisuals(false);
        if (TrailRenderer* trail = cutTrail.Get()) {
            MoveKeepingHeight(&trail->gameObject(), ground);
            // Cleared after the move, or the trail would draw a streak from where the last swipe
            // ended.
            trail->Clear();
        }
        // The first cut segment must start at this press and not at the end of an earlier swipe.
        lastCursorPos = ground;
    }
}

// Completes a drag using the target that the last Update stored; the release point is not checked
// again. After a swipe both references are null, so nothing is connected.
void Cursor::OnInputUp() {
    if (!canInput) return;
    updateInput = false;
    if (LevelManager* lm = levelManager.Get()) lm->StartInactivityTimer();
    ShowDragVisuals(false);

    Building* source = fromBuilding.Get();
    Building* target = toBuilding.Get();
    if (source && target) {
        // The line's colour is not consulted: AttemptConnectTo gives the final answer, and its
        // result picks the sound.
        const bool linked = source->AttemptConnectTo(target);
        if (AudioManager* a = AudioManager::Instance()) linked ? a->PlayBuildingConnect() : a->PlayError();
    }
}

void Cursor::Update() {
    if (!updateInput || !canInput) return;
    Vector3 ground;
    Building* picked = InputCheck(PointerPosition(), ground);

    Building* source = fromBuilding.Get();
    if (!source) {
        // Swipe.
        if (TrailRenderer* trail = cutTrail.Get()) MoveKeepingHeight(&trail->gameObject(), ground);
        // Consecutive segments share an end point, so a fast swipe leaves no gaps: ground points
        // (0,0), (2,0), (5,1) test (0,0)-(2,0) and then (2,0)-(5,1).
        AttemptCutSegments(lastCursorPos, ground);
        lastCursorPos = ground;
        return;
    }

    // Drag.
    Building* previous = toBuilding.Get();
    // Stored even when the link is not possible, and reset to null over open ground, so releasing
    // there connects nothing.
    toBuilding = picked;
    Vector3 end;
    bool ok;
    if (picked) {
        end = picked->position();
        // One tick on entering a building, not one on each frame spent over it.
        if (picked != previous) Haptics::Soft();
        ok = source->CanReachBuilding(picked);
    } else {
        end = ground;
        ok = source->CanReachSpot(ground);
    }
    // From here on conditions can only turn ok off: a source with no room for another link shows
    // cantColor even over a reachable target.
    ok = ok && source->CanConnectToMoreBuildings();
    // A GOLDEN source accepts only BLUE targets. The test needs a picked building, so over open
    // ground reach and free links alone decide.
    if (source->buildingType == BuildingType::GOLDEN && picked) ok = ok && picked->team == BuildingTeam::BLUE;
    SetLineColor(ok ? canColor : cantColor);
    MoveKeepingHeight(toCircle.Get(), end);
    MoveKeepingHeight(fromCircle.Get(), source->position());
    RefreshLine();
}

// Offers one swipe segment to each building of the cursor's team, as ground coordinates x and z;
// the building itself decides whether one of its links is cut.
void Cursor::AttemptCutSegments(Vector3 from, Vector3 to) {
    LevelManager* lm = levelManager.Get();
    if (!lm) return;
    // Copy: a cut may change what the registry holds only through captures, but keep the pass stable.
    const std::vector<Ref<Building>> buildings = lm->buildings();
    for (const Ref<Building>& ref : buildings) {
        Building* b = ref.Get();
        if (!b || b->team != team) continue;
        if (b->AttemptCut({from.x, from.z}, {to.x, to.z})) {
            // Feedback is given per building that reports a cut, so one segment can trigger it
            // several times.
            Haptics::Light();
            if (AudioManager* a = AudioManager::Instance()) a->PlayBuildingCut();
        }
    }
}

}  // namespace lf
