#pragma once
// The race scene's cameras: the starting-grid, player, cinematic and minimap cameras. Exactly one of the
// first three is enabled at a time, and the scene's one audio listener rides on it. The manager follows the
// race: the grid camera while the grid is shown, the player camera from the countdown on, the cinematic
// camera in a replay; the minimap camera is on exactly while racing. A request for the next view
// (events().switchCamera: the view key, a pad button, the touch button) is answered by NextView.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class Camera;
class AudioListener;

namespace Brumo {

class CameraManager : public Component {
public:
    static inline Ref<CameraManager> instance;

    std::vector<Ref<Camera>> cameraList;
    Ref<AudioListener> audioListener;
    Ref<Camera> startingGridCamera, playerCamera, cinematicCamera, minimapCamera;

    template <class V> void Fields(V& v) {
        v("cameraList", cameraList);
        v("startingGridCamera", startingGridCamera);
        v("playerCamera", playerCamera);
        v("cinematicCamera", cinematicCamera);
        v("minimapCamera", minimapCamera);
    }
    static void Methods(MethodTable<CameraManager>& m) {
        m("ActivateStartingGridCamera", &CameraManager::ActivateStartingGridCamera);
        m("ActivatePlayerCamera", &CameraManager::ActivatePlayerCamera);
        m("ActivateCinematicCamera", &CameraManager::ActivateCinematicCamera);
        m("SwicthBetweenReplayCameras", &CameraManager::SwicthBetweenReplayCameras);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ActivateStartingGridCamera() { Activate(startingGridCamera.get()); }
    void ActivatePlayerCamera() { Activate(playerCamera.get()); }
    void ActivateCinematicCamera() { Activate(cinematicCamera.get()); }
    void SwicthBetweenReplayCameras();
    // The player camera's next view (chase -> anchors -> chase); from the cinematic view of a replay, back to
    // the player camera.
    void NextView();
    void SetAudioListerParent(Transform* t);
    // Whether a replay is being played back (the race is in its replay state).
    bool ReplayPlaying() const;

private:
    void Activate(Camera* wanted);
    void FollowRace();
    Subscription stateSub_, switchSub_, replaySub_, startedSub_;
};

}  // namespace Brumo
