/*
 * Builds objects from named templates and keeps the shared table that Register fills and Find
 * reads.
 */
#include "platform/Prefab.h"

#include <unordered_map>

namespace lf {
namespace {
// Created on first call, so static initializers elsewhere can register safely in any order.
std::unordered_map<std::string, Prefab>& Registry() {
    static std::unordered_map<std::string, Prefab> r;
    return r;
}
}  // namespace

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
    auto* go = GameObject::Create(prefab.name, parent);
    if (prefab.build) prefab.build(*go);
    return go;
}

GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    auto* go = GameObject::Create(prefab.name, parent);
    // Placed before build runs, so the build function can read the position and rotation.
    go->transform().SetPosition(position);
    go->transform().SetRotation(rotation);
    if (prefab.build) prefab.build(*go);
    return go;
}

void PrefabRegistry::Register(Prefab prefab) {
    auto name = prefab.name;
    // A repeated name overwrites the entry in place, so pointers from Find stay valid but show the
    // new prefab.
    Registry()[name] = std::move(prefab);
}

const Prefab* PrefabRegistry::Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace lf
