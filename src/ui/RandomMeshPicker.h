// Gives an object a mesh picked at random from `meshes` each time it is enabled (the first time when it
// starts), so repeated scenery (rocks, trees) does not look copied. It draws from the shared random
// generator, so a seeded level picks the same meshes every time.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace lf {

class MeshRenderer;

class RandomMeshPicker : public Component {
public:
    // The mesh slot to fill; the MeshRenderer on the object when empty.
    Ref<MeshRenderer> filter;
    std::vector<std::string> meshes;

    // Puts a uniformly chosen entry of `meshes` into the slot. With no entries the mesh is left as it
    // is, after one warning.
    void Pick();

    void OnEnable() override;
    void Start() override;

private:
    bool _started = false;
    bool _warnedEmpty = false;
};

}  // namespace lf
