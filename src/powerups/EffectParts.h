// Small builders the power-up and hazard effects share: a child object, a particle effect on one, a
// shadowless mesh, and whether an effect still plays.
#pragma once

#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/Transform.h"

namespace lf::effect_parts {

inline GameObject* Child(GameObject& parent, const char* name, Vector3 local = Vector3(0)) {
    GameObject* go = GameObject::Create(name, &parent.transform());
    go->transform().SetLocalPosition(local);
    return go;
}

inline ParticleEffect* Particles(GameObject& parent, const char* name, const char* effect, Color color,
                                 float duration, bool looping = false, Vector3 local = Vector3(0)) {
    auto* p = Child(parent, name, local)->AddComponent<ParticleEffect>();
    p->effect = effect;
    p->color = color;
    p->duration = duration;
    p->looping = looping;
    return p;
}

inline MeshRenderer* Mesh(GameObject& go, const char* mesh, Bounds bounds, Color color,
                          Color emission = Color::Clear()) {
    auto* r = go.AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->localBounds = bounds;
    auto m = MakeMaterial(mesh, color);
    m->emission = emission;
    r->SetSharedMaterial(m);
    r->castShadows = false;
    return r;
}

inline bool Playing(const Ref<ParticleEffect>& p) {
    const ParticleEffect* e = p.Get();
    return e && e->isPlaying();
}

}  // namespace lf::effect_parts
