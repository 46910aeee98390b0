#include "presentation/PlayerCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/CameraManager.h"
#include "presentation/ChildCameraPosition.h"
#include "presentation/ViewClearance.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(PlayerCamera, "PlayerCamera");

float PlayerCamera::ChaseYawStep(float current, float wanted, float damping, float dt) {
    float d = wanted - current;
    d = d - 360.0f * std::floor(d / 360.0f);
    d = Mathf::Clamp(d, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return current + d * Mathf::Clamp01(damping * dt);
}

float PlayerCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return Mathf::Clamp(angle, min, max);
}

float PlayerCamera::WantedDistance(float base, float speed, float multiplier, bool basedOnVelocity) {
    return basedOnVelocity ? base + speed * multiplier : base;
}

float PlayerCamera::LookYaw(float vehicleYaw, bool left, bool right, bool back, float otherwise) {
    float yaw = otherwise;
    if (left) yaw = vehicleYaw - 90.0f;
    if (right) yaw = vehicleYaw + 90.0f;
    if (back) yaw = vehicleYaw + 180.0f;
    return yaw;
}

bool PlayerCamera::LooksBack(bool asked, const Vec3& localVelocity) { return asked || localVelocity.z <= -2.0f; }

void PlayerCamera::TakeLook(const CameraLookRequested& look) {
    lookLeft = look.left;
    lookRight = look.right;
    askedBack_ = look.back;
    lookBack = LooksBack(askedBack_, velocityDir);
    orbitX = look.orbitX;
    orbitY = look.orbitY;
}

float PlayerCamera::HeldDistance(float& held, float reach, float free, float recoverSpeed, float dt) {
    free = std::min(free, reach);
    if (held < 0 && free >= reach) return reach;  // nothing in the way, nothing to come back from
    if (held < 0 || free <= held) {
        held = free;
    } else {
        held += (free - held) * Mathf::Clamp01(recoverSpeed * dt);
        // Back out where it wants to be: the chase distance alone leads again.
        if (free >= reach && held >= reach - 0.01f) {
            held = -1;
            return reach;
        }
    }
    return held;
}

void PlayerCamera::Awake() { instance = this; }

void PlayerCamera::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void PlayerCamera::Start() {
    index = -1;
    if (Camera* cam = GetComponent<Camera>()) {
        cam->depth = -1;
        if (chaseNear_ < 0) chaseNear_ = cam->nearClipPlane;
    }
    if (RaceManager* rm = RaceManager::instance.get())
        lookSub_ = rm->events().look.Subscribe(this, [this](const CameraLookRequested& e) { TakeLook(e); });
}

void PlayerCamera::Update() {
    if (target) return;
    // Taken in the first frame update after the race spawned the player's racer: the chase view starts
    // from where the car stands then.
    RaceManager* rm = RaceManager::instance.get();
    if (GameObject* root = rm ? rm->player() : nullptr) Follow(root);
}

void PlayerCamera::Follow(GameObject* root) {
    if (!root) return;
    LeaveView();  // the last vehicle's parts are drawn again
    target = root;
    rigid = root->GetComponent<Rigidbody>();
    currentHeight = transform()->position().y;
    currentRotationAngle = root->transform()->yaw();
    wantedRotationAngle = currentRotationAngle;
    currentDistance = distance;
    GetFixedCameraPositions_Modified();
    if (startView >= 0) {
        index = startView;
        CycleCameraPositions();
    }
}

void PlayerCamera::GetFixedCameraPositions_Modified() {
    GameObject* car = target.get();
    if (!car) return;
    // The anchors live on the vehicle; the car package's chassis is its body object.
    const char* names[] = {"WheelCamera", "HoodCamera"};
    for (const char* name : names) {
        Transform* t = car->transform()->Find(name);
        if (!t) t = car->transform()->Find(std::string("Chassis/") + name);
        if (!t) {
            Log::Warning("PlayerCamera: the player's vehicle has no \"{}\" anchor; that view is left out", name);
            continue;
        }
        if (!t->gameObject()->GetComponent<ChildCameraPosition>())
            Log::Warning("PlayerCamera: anchor \"{}\" has no ChildCameraPosition; it is shown as a fixed view", name);
        fixedCamPosition.emplace_back(t->gameObject());
    }
}

void PlayerCamera::SwitchCameras() {
    index += 1;
    CycleCameraPositions();
}

void PlayerCamera::CycleCameraPositions() {
    // Anchors whose objects are gone are dropped first.
    std::erase_if(fixedCamPosition, [](const Ref<GameObject>& r) { return !r; });
    if (index >= static_cast<int>(fixedCamPosition.size()) || index < 0) {
        if (GameObject* car = target.get()) currentRotationAngle = car->transform()->yaw();
        cameraMode = CameraMode::Chase;
        index = -1;
        LeaveView();
        if (CameraManager* cm = CameraManager::instance.get())
            if (cm->ReplayPlaying()) cm->ActivateCinematicCamera();
        return;
    }
    const ChildCameraPosition* anchor = fixedCamPosition[static_cast<size_t>(index)]->GetComponent<ChildCameraPosition>();
    cameraMode = anchor && anchor->mode == CameraMode::FirstPerson ? CameraMode::FirstPerson : CameraMode::Fixed;
    x = y = 0;
    autoSnapTimer = 0;
    EnterView(fixedCamPosition[static_cast<size_t>(index)].get());
}

void PlayerCamera::EnterView(GameObject* anchor) {
    Camera* cam = GetComponent<Camera>();
    if (!cam || !anchor) return;
    if (chaseNear_ < 0) chaseNear_ = cam->nearClipPlane;
    const ChildCameraPosition* settings = anchor->GetComponent<ChildCameraPosition>();
    const ChildCameraPosition defaults;
    float nearClip = settings ? settings->nearClipPlane : defaults.nearClipPlane;
    if (!(nearClip >= 0.01f && nearClip <= chaseNear_)) {
        Log::Warning("PlayerCamera: anchor \"{}\" has near plane {} (0.01 to {}); using {}", anchor->name, nearClip,
                     chaseNear_, std::min(defaults.nearClipPlane, chaseNear_));
        nearClip = std::min(defaults.nearClipPlane, chaseNear_);
    }
    cam->nearClipPlane = nearClip;
    const float reach = settings ? std::max(0.0f, settings->clearReach) : defaults.clearReach;
    Transform* t = anchor->transform();
    cam->hiddenRenderers.clear();
    for (MeshRenderer* r :
         view_clearance::PartsToHide(target.get(), ViewPose::Of(*cam, t->position(), t->rotation(), nearClip), reach))
        cam->hiddenRenderers.emplace_back(r);
}

void PlayerCamera::LeaveView() {
    Camera* cam = GetComponent<Camera>();
    if (!cam) return;
    cam->hiddenRenderers.clear();
    if (chaseNear_ >= 0) cam->nearClipPlane = chaseNear_;
}

void PlayerCamera::KeepViewClear() {
    Camera* cam = GetComponent<Camera>();
    GameObject* car = target.get();
    if (!cam || !car) return;
    const ViewPose view = ViewPose::Of(*cam, transform()->position(), transform()->rotation(), cam->nearClipPlane);
    for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) {
        if (std::find(cam->hiddenRenderers.begin(), cam->hiddenRenderers.end(), r) != cam->hiddenRenderers.end())
            continue;
        if (view_clearance::Blocks(view, PartBox::Of(*r), 0)) cam->hiddenRenderers.emplace_back(r);
    }
}

void PlayerCamera::LateUpdate() {
    if (!target || !target->activeInHierarchy()) return;
    // A headless race shows no picture: nothing reads where the camera is.
    if (App::Options().headless) return;
    switch (cameraMode) {
        case CameraMode::Chase: Chase(); break;
        case CameraMode::Fixed: Fixed(); break;
        case CameraMode::FirstPerson: FirstPerson(); break;
    }
}

float PlayerCamera::KeepClear(const Vec3& from, const Vec3& direction, float wanted) const {
    // A sphere the camera's size swept from the aim point back to the wanted place: the nearest racer or
    // piece of the track in the way stops it. The player's own body is skipped, triggers too.
    RaycastHit hit;
    const uint32_t solid =
        Layers::Mask(Layers::Default) | Layers::Mask(Layers::IgnoreCollision) | Layers::Mask(Layers::Ground);
    if (!Physics::SphereCast(from, clipRadius, direction, hit, wanted, solid, QueryTriggerInteraction::Ignore,
                             rigid.get()))
        return wanted;
    if (!hit.root || hit.root == target.get()) return wanted;
    // Well in front of a racer's nose, so that it stays behind the camera instead of filling the view;
    // just short of a wall or the ground.
    const bool racer = hit.root->GetComponent<Statistics>() != nullptr;
    return std::max(racer ? 1.0f : 0.5f, hit.distance - (racer ? 1.5f : 0.1f));
}

void PlayerCamera::Chase() {
    Transform* car = target->transform();
    const float dt = Time::deltaTime();
    const float vehicleYaw = car->yaw();
    wantedHeight = car->position().y + height;
    // The height is followed from the chase state, not read back from the camera, which may have come in
    // in front of a racer.
    currentRotationAngle = transform()->yaw();
    lookBack = LooksBack(askedBack_, velocityDir);
    if (!lookLeft && !lookRight && !lookBack) wantedRotationAngle = vehicleYaw;

    currentRotationAngle = ChaseYawStep(currentRotationAngle, wantedRotationAngle, rotationDamping, dt);
    currentHeight += (wantedHeight - currentHeight) * Mathf::Clamp01(heightDamping * dt);
    const Vec3 velocity = rigid ? rigid->velocity() : Vec3{};
    const float wantedDistance = WantedDistance(distance, velocity.Magnitude(), distanceMultiplier, distanceBasedOnVelocity);
    currentDistance += (wantedDistance - currentDistance) * Mathf::Clamp01(distanceZoomSpeed * dt);
    currentRotation = Quat::AngleAxis(currentRotationAngle, Vec3::up());
    velocityDir = car->InverseTransformDirection(velocity);

    wantedRotationAngle = LookYaw(vehicleYaw, lookLeft, lookRight, lookBack, wantedRotationAngle);

    const Vec3 carPos = car->position();
    wantedPosition = {carPos.x, currentHeight, carPos.z};
    const Vec3 back = (currentRotation * Vec3::forward()) * -1.0f;
    const Vec3 aim = carPos + Vec3::up() * lookAtHeight;
    // Measured from the aim point to the camera's wanted place, so that a racer right behind the car
    // brings the camera in front of it.
    Vec3 camWanted = wantedPosition + back * currentDistance;
    // Blocked so near that the camera would sit over the player's own car: the lowest lift (in steps of
    // half the most) that clears that distance is eased towards.
    float wantedRise = 0;
    if ((camWanted - aim).Magnitude() > minClearDistance) {
        wantedRise = maxRise;  // when no lift clears it, the most
        for (int step = 0; step <= 2; ++step) {
            const float r = maxRise * 0.5f * static_cast<float>(step);
            const Vec3 to = camWanted + Vec3::up() * r - aim;
            const float len = to.Magnitude();
            if (KeepClear(aim, to * (1.0f / len), len) >= std::min(len, minClearDistance)) {
                wantedRise = r;
                break;
            }
        }
    }
    rise_ += (wantedRise - rise_) * Mathf::Clamp01(riseSpeed * dt);
    camWanted = camWanted + Vec3::up() * rise_;
    Vec3 toCam = camWanted - aim;
    const float reach = toCam.Magnitude();
    Vec3 placed = camWanted;
    if (reach > 1e-3f) {
        const float free = KeepClear(aim, toCam * (1.0f / reach), reach);
        const float at = HeldDistance(held_, reach, free, clipRecoverSpeed, dt);
        if (at < reach) placed = aim + toCam * (at / reach);
    }
    lookAtVector = aim;
    transform()->SetPosition(placed);
    const Vec3 look = aim - placed;
    if (look.Magnitude() > 1e-3f) transform()->SetRotation(Quat::LookRotation(look));
}

void PlayerCamera::Fixed() {
    if (index < 0 || index >= static_cast<int>(fixedCamPosition.size()) || !fixedCamPosition[static_cast<size_t>(index)]) {
        index = static_cast<int>(fixedCamPosition.size());
        CycleCameraPositions();
        return;
    }
    Transform* anchor = fixedCamPosition[static_cast<size_t>(index)]->transform();
    transform()->SetPositionAndRotation(anchor->position(), anchor->rotation());
    KeepViewClear();
}

void PlayerCamera::FirstPerson() {
    if (index < 0 || index >= static_cast<int>(fixedCamPosition.size()) || !fixedCamPosition[static_cast<size_t>(index)]) {
        index = static_cast<int>(fixedCamPosition.size());
        CycleCameraPositions();
        return;
    }
    const float dt = Time::deltaTime();
    if (allowOrbit) {
        x += orbitX * xSpeed * dt;
        y -= orbitY * ySpeed * dt;
    }
    if (orbitX != 0 || orbitY != 0) {
        autoSnapTimer = 0;
    } else {
        autoSnapTimer += dt;
        if (autoSnapTimer >= 1.0f && autoSnapRotation) {
            const float f = Mathf::Clamp01(2.5f * dt);
            x += (0 - x) * f;
            y += (0 - y) * f;
        }
    }
    x = ClampAngle(x, xMinLimit, xMaxLimit);
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    Transform* anchor = fixedCamPosition[static_cast<size_t>(index)]->transform();
    transform()->SetPositionAndRotation(anchor->position(), anchor->rotation() * Quat::Euler(y, x, 0));
    KeepViewClear();
}

}  // namespace Brumo
