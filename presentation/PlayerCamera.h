#pragma once
// The player camera: a damped chase view behind the player's vehicle, and fixed and first-person views at
// anchor points on it ("WheelCamera" and the chassis' "HoodCamera", each with a ChildCameraPosition).
// SwitchCameras cycles chase -> anchor 0 -> anchor 1 -> ... -> chase; during a replay's playback the step
// past the last anchor hands over to the cinematic camera.
//
// The chase camera keeps out of other racers and the track: when a racer, a barrier or the ground stands
// between the car and where the camera wants to be, the camera comes in in front of it instead of
// showing the inside of its body. It comes in at once (it is never drawn inside anything) and eases back
// out once the way is clear, so a racer that touches the sight line for a frame does not make it jump.
// When the way is blocked so near that the camera would end up over the player's own car (a racer
// bumper to bumper behind), it rises and looks down over that racer instead.
//
// The views at the anchors never show the inside of the body: each anchor's ChildCameraPosition gives the
// view its own near plane, and the parts of the vehicle that would fill the view from there (the eye is
// inside them, the near plane cuts them, or they stand right in front of the eye) are left out of this
// camera's picture while the view is on (ViewClearance); other cameras, mirrors too, still draw them. A
// part that moves into the near plane later (a leaning rider, a turning wheel) is left out from then on.
// The chase view gets the camera's own near plane back and draws the whole vehicle.
//
// Distances in metres, angles in degrees; the chase view works in game time (it holds still while the
// game is paused), the first-person orbit in game time too.
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class Rigidbody;

namespace Brumo {

struct CameraLookRequested;

class PlayerCamera : public Component {
public:
    enum class CameraMode : int32_t { Chase, Fixed, FirstPerson };

    static inline Ref<PlayerCamera> instance;

    CameraMode cameraMode = CameraMode::Chase;
    Ref<GameObject> target;  // the player's vehicle (the race's player racer, or what Follow was given)
    Ref<Rigidbody> rigid;
    float distance = 5;
    float height = 1.5f;
    float lookAtHeight = 0.5f;
    float heightDamping = 5;
    float rotationDamping = 2.5f;
    float distanceZoomSpeed = 5;
    float distanceMultiplier = 0.05f;  // extra distance per m/s
    bool distanceBasedOnVelocity = true;
    float currentDistance = 0, wantedRotationAngle = 0, wantedHeight = 0, currentRotationAngle = 45, currentHeight = 0;
    Quat currentRotation = Quat::identity();
    Vec3 lookAtVector, wantedPosition, velocityDir;
    bool lookLeft = false, lookRight = false, lookBack = false;
    float xSpeed = 100, ySpeed = 100;
    float yMinLimit = -20, yMaxLimit = 30;
    float xMinLimit = -60, xMaxLimit = 60;
    float x = 0, y = 0;
    bool allowOrbit = true;
    bool autoSnapRotation = true;
    float orbitX = 0, orbitY = 0;
    float autoSnapTimer = 0;
    float clipRadius = 0.35f;  // the camera's own size when it keeps out of racers and the track
    float clipRecoverSpeed = 3.0f;  // 1/s: how fast the camera eases back out once the way is clear
    // Nearer than this to the aim point the camera would sit over the player's own car: it rises over
    // what is behind instead (by up to `maxRise`, easing at `riseSpeed` per second).
    float minClearDistance = 3.5f;
    float maxRise = 3.0f;
    float riseSpeed = 4.0f;
    std::vector<Ref<GameObject>> fixedCamPosition;
    int32_t index = -1;
    int32_t startView = -1;  // the view the race begins in: -1 chase, else that anchor

    template <class V> void Fields(V& v) {
        v("cameraMode", cameraMode);
        v("distance", distance);
        v("height", height);
        v("lookAtHeight", lookAtHeight);
        v("heightDamping", heightDamping);
        v("rotationDamping", rotationDamping);
        v("distanceZoomSpeed", distanceZoomSpeed);
        v("distanceMultiplier", distanceMultiplier);
        v("distanceBasedOnVelocity", distanceBasedOnVelocity);
        v("xSpeed", xSpeed);
        v("ySpeed", ySpeed);
        v("yMinLimit", yMinLimit);
        v("yMaxLimit", yMaxLimit);
        v("xMinLimit", xMinLimit);
        v("xMaxLimit", xMaxLimit);
        v("allowOrbit", allowOrbit);
        v("autoSnapRotation", autoSnapRotation);
        v("clipRadius", clipRadius);
        v("clipRecoverSpeed", clipRecoverSpeed);
        v("minClearDistance", minClearDistance);
        v("maxRise", maxRise);
        v("riseSpeed", riseSpeed);
        v("startView", startView);
    }
    static void Methods(MethodTable<PlayerCamera>& m) { m("SwitchCameras", &PlayerCamera::SwitchCameras); }

    // ---- the view maths on their own
    // One step of the chase yaw towards `wanted`, the short way round.
    static float ChaseYawStep(float current, float wanted, float damping, float dt);
    // Adds 360 below -360, subtracts 360 above 360, then clamps to min..max.
    static float ClampAngle(float angle, float min, float max);
    // The chase distance wanted at a speed (m/s).
    static float WantedDistance(float base, float speed, float multiplier, bool basedOnVelocity);
    // Look requests: the yaw wanted for the next frame (left, then right, then back override each other).
    static float LookYaw(float vehicleYaw, bool left, bool right, bool back, float otherwise);
    // Whether the chase view looks back: asked for, or the car moving backwards (its local velocity's z)
    // faster than 2 m/s.
    static bool LooksBack(bool asked, const Vec3& localVelocity);
    // Takes the player's look and orbit request (RaceEvents::look).
    void TakeLook(const CameraLookRequested& look);

    // The chase camera's distance from its aim point while something is in the way. `held` < 0 means
    // nothing held it last frame. `reach`: the distance wanted; `free`: how far the way is clear this
    // frame (>= reach when nothing is in the way). Comes in at once, eases back out at `recoverSpeed`.
    // Returns the distance to place the camera at and updates `held`.
    static float HeldDistance(float& held, float reach, float free, float recoverSpeed, float dt);

    void Awake() override;
    void Start() override;
    void Update() override;  // without a target: the race's player racer, once it is spawned
    void LateUpdate() override;
    // Follows `root` (a vehicle's root object) from here on: its body, its view anchors, the start view.
    void Follow(GameObject* root);
    void OnDestroy() override;

    void SwitchCameras();
    void CycleCameraPositions();
    void GetFixedCameraPositions_Modified();

private:
    void Chase();
    void Fixed();
    void FirstPerson();
    // The anchor view's near plane and the parts it leaves out, taken when the view starts; the chase
    // view's settings when it ends. KeepViewClear adds what has come into the near plane since.
    void EnterView(GameObject* anchor);
    void LeaveView();
    void KeepViewClear();
    float KeepClear(const Vec3& from, const Vec3& direction, float wanted) const;
    float held_ = -1;  // see HeldDistance
    bool askedBack_ = false;  // the player holds look back (lookBack adds reversing)
    Subscription lookSub_;
    float rise_ = 0;   // metres the camera is lifted over a racer right behind
    float chaseNear_ = -1;  // the camera's own near plane, for the chase view (< 0: not taken yet)
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::PlayerCamera::CameraMode, "Chase", "Fixed", "FirstPerson");
