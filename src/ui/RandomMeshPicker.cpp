// Random mesh variety for scenery.
#include "ui/RandomMeshPicker.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Random.h"

namespace lf {

void RandomMeshPicker::OnEnable() {
    // The enable that comes with creation happens before the list is filled in: Start picks for that one.
    if (_started) Pick();
}

void RandomMeshPicker::Start() {
    _started = true;
    Pick();
}

void RandomMeshPicker::Pick() {
    if (meshes.empty()) {
        if (!_warnedEmpty)
            Log::Warningf("RandomMeshPicker on {} has no meshes to choose from; its mesh is left as it is",
                          gameObject().name());
        _warnedEmpty = true;
        return;
    }
    MeshRenderer* slot = filter.Get();
    if (!slot) slot = gameObject().GetComponent<MeshRenderer>();
    if (!slot) return;
    slot->mesh = meshes[static_cast<size_t>(Random::Range(0, static_cast<int>(meshes.size())))];
}

}  // namespace lf
