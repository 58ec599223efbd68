// Pops the objects of a panel in one by one each time the panel opens: every entry waits its delay (in
// game time, after the previous entry) and is then switched on. Closing the panel stops the sequence and,
// unless told otherwise, switches the objects off again so the next opening starts from nothing. The
// first sequence begins when the enabler starts (its first frame), the later ones when it is enabled.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace lf {

class MultiEnabler : public Component {
public:
    struct EnableableGO {
        Ref<GameObject> go;
        float delay = 0;  // seconds of game time after the previous entry
    };

    bool deactivateObjsAtStart = true;
    bool deactivateObjsWhenDeactivated = true;
    std::vector<EnableableGO> objectsToEnable;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Begin();
    Routine IEnableObjects();
    void DeactivateAll();

    RoutineHandle _routine;
    bool _started = false;
};

}  // namespace lf
