// Position, rotation and scale of a game object, with a parent and children.
// World values are computed from the chain of parents when asked; the trees in this game are shallow.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace lf {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject& gameObject() const { return *owner_; }

    // Local values, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }
    Vector3 localEulerAngles() const;  // degrees
    void SetLocalEulerAngles(const Vector3& degrees);

    // World values.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    Vector3 lossyScale() const;

    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

    Matrix4 localToWorldMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, else the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_[i]; }
    Transform* Find(std::string_view childName) const;  // direct child by object name
    // Moves this one to the end of its parent's children (drawn last, on top, in the UI).
    void SetAsLastSibling();
    void SetAsFirstSibling();  // drawn first, under its siblings
    bool IsChildOf(const Transform* other) const;

    // Changes whenever this object's subtree changes shape: a component added to or destroyed on it or
    // on a descendant, a child attached or detached anywhere below. Caches of what a subtree holds
    // (the pool's list of IPoolable components) compare it to know they are still right.
    uint32_t structureVersion() const { return structureVersion_; }
    // Marks this subtree and every one above it as changed.
    void TouchStructure() {
        for (Transform* t = this; t; t = t->parent_) ++t->structureVersion_;
    }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    uint32_t structureVersion_ = 1;
};

}  // namespace lf
