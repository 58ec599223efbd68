/*
 * Writes one colour into the listed properties of each entry's renderer material, skipping entries
 * whose renderer reference is empty.
 */
#include "battle/SetMaterialColor.h"

#include "platform/Presentation.h"

namespace lf {

void SetMaterialColor::SetColor(const Color& color) {
    for (auto& recolor : matRecolor) {
        Renderer* r = recolor.meshRenderers.Get();
        if (!r) continue;
        Material& m = r->material();
        for (const auto& property : recolor.shaderNameId) m.SetColor(property, color);
    }
}

}  // namespace lf
