/*
 * Converts between world, viewport and screen positions for a perspective camera. World points
 * pass through ViewMatrix and ProjectionMatrix to 0..1 viewport coordinates, then scale by the
 * screen size; ScreenPointToRay goes the other way from the field of view without inverting a
 * matrix.
 */
#include "platform/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace lf {

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    // Scale is left out, so a scaled camera object does not distort the view.
    Matrix4 world = glm::translate(Matrix4(1), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

Matrix4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector4 view = ViewMatrix() * Vector4(world, 1);
    Vector4 clip = ProjectionMatrix() * view;
    // w is the distance along the view axis; a point level with the camera would divide by zero.
    if (clip.w == 0) return {0, 0, 0};
    Vector3 ndc = Vector3(clip) / clip.w;
    // z stays the view distance, negative behind the camera.
    return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * screenSize_.x, v.y * screenSize_.y, v.z};
}

Ray Camera::ScreenPointToRay(Vector2 sp) const {
    // Maps pixels to -1..1: x 600 on a width of 800 gives 0.5.
    float nx = screenSize_.x > 0 ? sp.x / screenSize_.x * 2 - 1 : 0;
    float ny = screenSize_.y > 0 ? sp.y / screenSize_.y * 2 - 1 : 0;
    float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    Vector3 dirCam(nx * tanHalf * aspect(), ny * tanHalf, 1.0f);
    const Transform& t = transform();
    return {t.position(), glm::normalize(t.rotation() * dirCam)};
}

Camera* Camera::main() {
    // main_ wins while its object is active; otherwise a camera tagged MainCamera, then the first
    // one found, or null.
    if (auto* m = main_.Get(); m && m->gameObject().activeInHierarchy()) return m;
    Camera* first = nullptr;
    for (auto* c : GameObject::FindObjectsOfType<Camera>()) {
        if (c->gameObject().tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

}  // namespace lf
