// The boot scene's component: waits until the tuning records are loaded, then opens the scene "Main".
#pragma once

#include "platform/Component.h"

namespace lf {

class Preload : public Component {
public:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    bool SceneSwitched() const { return _switched; }

private:
    void LoadMain();

    int _listener = 0;
    bool _switched = false;
};

}  // namespace lf
