// Templates ("prefabs"): named C++ functions that build an object. A field that holds a template
// (a building's unit template, a line template) holds a Prefab value.
#pragma once

#include <functional>
#include <string>

#include "platform/GameObject.h"

namespace lf {

struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

// Builds a new object from the template, as a child of parent when given.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

class PrefabRegistry {
public:
    static void Register(Prefab prefab);
    static const Prefab* Find(const std::string& name);  // null when unknown
};

}  // namespace lf
