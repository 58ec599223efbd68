// Boot scene: "Main" opens once the tuning is loaded, from the loader's event or, should the event have
// fired before this scene started, from the per-frame check.
#include "services/Preload.h"

#include "platform/Engine.h"
#include "services/Tuning.h"

namespace lf {

void Preload::Start() {
    _listener = RemoteConfigLoader::OnInitFinishedEvent.Add([this] { LoadMain(); });
}

void Preload::Update() {
    if (RemoteConfigLoader::IsInitialized() && !_switched) LoadMain();
}

void Preload::LoadMain() {
    if (_switched) return;
    _switched = true;
    Engine::Get().LoadScene("Main");
}

void Preload::OnDestroy() {
    RemoteConfigLoader::OnInitFinishedEvent.Remove(_listener);
}

}  // namespace lf
