#include "race/TrackSelection.h"

namespace Brumo {

RL_COMPONENT(TrackSelection, "TrackSelection");

void TrackSelection::Awake() {
    if (instance && instance.get() != this) {
        // One selection per run; the menu writes its choice into the live one.
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
}

void TrackSelection::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

TrackSelection* TrackSelection::Ensure() {
    if (instance) return instance.get();
    GameObject* go = GameObject::Create("TrackSelection");
    return go->AddComponent<TrackSelection>();
}

}  // namespace Brumo
