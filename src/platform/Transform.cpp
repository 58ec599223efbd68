/*
 * Stores local position, rotation and scale, and derives world values by walking up the parent
 * chain on each call, so there is no cached world state to refresh. The world setters go the other
 * way: they bring the given value into the parent's space and store the local result. SetParent
 * keeps the parent pointer and the parent's child list in step, then passes the new active state
 * to the owner.
 */
#include "platform/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/GameObject.h"

namespace lf {

Vector3 Transform::localEulerAngles() const {
    return glm::degrees(glm::eulerAngles(localRotation_));
}
void Transform::SetLocalEulerAngles(const Vector3& d) {
    localRotation_ = Quaternion(glm::radians(d));
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    return parent_->rotation() * localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent * local, so the local one is inverse(parent) * q. The order
    // matters, as quaternion products do not commute.
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * q : q;
}

Vector3 Transform::eulerAngles() const {
    return glm::degrees(glm::eulerAngles(rotation()));
}
void Transform::SetEulerAngles(const Vector3& d) {
    SetRotation(Quaternion(glm::radians(d)));
}

Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

Matrix4 Transform::localToWorldMatrix() const {
    Matrix4 m = glm::translate(Matrix4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                glm::scale(Matrix4(1), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = localRotation_ * (local * localScale_) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order, outermost parent first. With scale 2 and position 3 on x
// and no rotation, 1 becomes 5 there and (5 - 3) / 2 = 1 here. An axis with zero scale cannot be
// undone and gives 0.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 s = localScale_;
    Vector3 r = glm::inverse(localRotation_) * (p - localPosition_);
    return {s.x != 0 ? r.x / s.x : 0, s.y != 0 ? r.y / s.y : 0, s.z != 0 ? r.z / s.z : 0};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // The world pose is only needed when it is to stay.
    Vector3 wp(0), ws(1);
    Quaternion wr(1, 0, 0, 0);
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) {
        // From the back: the children added last are the ones most often taken away again.
        auto& siblings = parent_->children_;
        auto it = std::find(siblings.rbegin(), siblings.rend(), this);
        // The base() of a reverse iterator lies one past its element, so stepping once more makes
        // it point at this child.
        if (it != siblings.rend()) siblings.erase(std::next(it).base());
        parent_->TouchStructure();
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        parent_->TouchStructure();
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale 2 under a parent of scale 4 gives local 0.5. A zero parent axis takes the
        // world value as it is, to avoid a division by zero.
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    owner_->RefreshActiveInHierarchy(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

Transform* Transform::Find(std::string_view childName) const {
    for (auto* c : children_)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(this);
}

void Transform::SetAsFirstSibling() {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    // Shifts the earlier siblings back by one and keeps their order: for c, the list a b c d
    // becomes c a b d.
    std::rotate(list.begin(), it, it + 1);
}

}  // namespace lf
