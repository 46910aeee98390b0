#include "presentation/CameraManager.h"

#include <algorithm>

#include "platform/app/App.h"
#include "platform/audio/AudioListener.h"
#include "platform/render/Camera.h"
#include "presentation/PlayerCamera.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "replay/ReplayManager.h"
#include "replay/SavedReplays.h"

namespace Brumo {

RL_COMPONENT(CameraManager, "CameraManager");

void CameraManager::Awake() {
    instance = this;
    // Activate switches only listed cameras, so the named ones are added when absent. The minimap
    // camera is not added, since it runs alongside another.
    for (const Ref<Camera>& c : {startingGridCamera, playerCamera, cinematicCamera})
        if (c && std::find(cameraList.begin(), cameraList.end(), c) == cameraList.end()) cameraList.push_back(c);
}

void CameraManager::OnDestroy() {
    // Another manager may have taken over the instance by now; its reference must stay.
    if (instance.get() == this) instance = nullptr;
}

void CameraManager::Start() {
    // Exactly one listener in the scene: a new one here, every other one removed.
    for (AudioListener* other : FindObjectsOfType<AudioListener>()) Engine::current()->Destroy(other);
    GameObject* ears = GameObject::Create("AudioListener");
    audioListener = ears->AddComponent<AudioListener>();
    RaceManager* rm = RaceManager::instance.get();
    if (rm && rm->showStartingGrid && rm->_raceState == RaceManager::RaceState::StartingGrid && startingGridCamera)
        ActivateStartingGridCamera();
    else
        ActivatePlayerCamera();
    FollowRace();
    if (!rm) return;
    stateSub_ = rm->events().stateChanged.Subscribe(this, [this](const RaceStateChanged& e) {
        using S = RaceManager::RaceState;
        if (e.to == S::Replay) ActivateCinematicCamera();
        else if (e.from == S::StartingGrid || e.from == S::Replay) ActivatePlayerCamera();
        FollowRace();
    });
    switchSub_ = rm->events().switchCamera.Subscribe(this, [this](const CameraSwitchRequested&) { NextView(); });
    // The race's own replay start plays behind the results panel, so it comes with no state change.
    // A replay file being watched goes to the cinematic view as its race starts.
    startedSub_ = rm->events().started.Subscribe(this, [this](const RaceStarted&) {
        if (ReplayFilePlayer* file = ReplayFilePlayer::instance.get(); file && file->watching()) ActivateCinematicCamera();
    });
    if (ReplayManager* replay = ReplayManager::instance.get())
        replaySub_ = replay->events().started.Subscribe(this, [this](const ReplayStarted&) { ActivateCinematicCamera(); });
}

void CameraManager::NextView() {
    // In a replay's cinematic view the request goes back to the player camera, as the replay button does;
    // otherwise the player camera steps on to its next view, as the view key does.
    Camera* cinematic = cinematicCamera.get();
    if (cinematic && cinematic->enabled()) {
        ActivatePlayerCamera();
        return;
    }
    if (Camera* player = playerCamera.get())
        if (PlayerCamera* pc = player->gameObject()->GetComponent<PlayerCamera>()) pc->SwitchCameras();
}

void CameraManager::FollowRace() {
    Camera* minimap = minimapCamera.get();
    RaceManager* rm = RaceManager::instance.get();
    if (!minimap || !rm) return;
    // A headless run has no screen to show a map on: its camera stays off (each camera walks the scene).
    const bool racing = rm->_raceState == RaceManager::RaceState::Racing && !App::Options().headless;
    if (minimap->enabled() != racing) minimap->SetEnabled(racing);
}

// A null camera changes nothing, so the current view and listener stay. A camera outside
// cameraList would receive the listener without being enabled.
void CameraManager::Activate(Camera* wanted) {
    if (!wanted) return;
    for (const Ref<Camera>& c : cameraList) {
        Camera* cam = c.get();
        if (!cam) continue;
        cam->SetEnabled(cam == wanted);
    }
    SetAudioListerParent(wanted->gameObject()->transform());
}

void CameraManager::SetAudioListerParent(Transform* t) {
    AudioListener* ears = audioListener.get();
    if (!ears || !t) return;
    Transform* e = ears->gameObject()->transform();
    // Clearing the local position and rotation after parenting puts the listener exactly at the
    // camera, facing its way.
    e->SetParent(t, false);
    e->SetLocalPosition({});
    e->SetLocalRotation(Quat::identity());
}

bool CameraManager::ReplayPlaying() const {
    RaceManager* rm = RaceManager::instance.get();
    return rm && rm->_raceState == RaceManager::RaceState::Replay;
}

// From the cinematic camera this goes to the player camera; from there, further calls step through
// that camera's positions and do not return to the cinematic one.
void CameraManager::SwicthBetweenReplayCameras() {
    Camera* cinematic = cinematicCamera.get();
    Camera* player = playerCamera.get();
    if (cinematic && cinematic->enabled()) {
        ActivatePlayerCamera();
        return;
    }
    if (player && player->enabled())
        if (PlayerCamera* pc = player->gameObject()->GetComponent<PlayerCamera>()) {
            // The index moves first, as CycleCameraPositions takes no argument.
            pc->index += 1;
            pc->CycleCameraPositions();
        }
}

}  // namespace Brumo
