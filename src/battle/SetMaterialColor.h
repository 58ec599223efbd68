// The selection markers under a building: sets named colour properties of listed renderers' own
// materials in one call.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace lf {

class Renderer;

class SetMaterialColor : public Component {
public:
    struct MaterialRecolor {
        Ref<Renderer> meshRenderers;
        std::vector<std::string> shaderNameId;  // colour property names, "_Color" is the main colour
    };
    std::vector<MaterialRecolor> matRecolor;

    void SetColor(const Color& color);
};

}  // namespace lf
