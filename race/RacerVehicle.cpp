#include "race/RacerVehicle.h"

#include "vehicles/CarAutopilot.h"
#include "vehicles/PlayerCar.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "race/RouteFollower.h"

namespace Brumo::RacerVehicle {

void SetControllable(GameObject* racer, bool controllable) {
    if (!racer) return;
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) car->canControl = controllable;
}

float SpeedMph(GameObject* racer) {
    // The car-physics package reads km/h. The framework's car and motorbike controllers, once they
    // exist, read in their own unit (MPH or KPH) and are converted here the same way.
    if (!racer) return 0;
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) return KphToMph(car->speed());
    return 0;
}

Vec3 Velocity(GameObject* racer) {
    if (!racer) return {};
    Rigidbody* body = racer->GetComponent<Rigidbody>();
    return body ? body->velocity() : Vec3{};
}

void Halt(GameObject* racer) {
    if (!racer) return;
    if (Rigidbody* body = racer->GetComponent<Rigidbody>()) {
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
}

void Teleport(GameObject* racer, const Vec3& position, const Quat& rotation) {
    if (!racer) return;
    if (Rigidbody* body = racer->GetComponent<Rigidbody>()) {
        body->SetPosition(position);
        body->SetRotation(rotation);
    } else {
        racer->transform()->SetPositionAndRotation(position, rotation);
    }
}

void SetHandbrake(GameObject* racer, float value) {
    if (!racer) return;
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) car->handbrakeInput = value;
}

void UseAIDriver(GameObject* racer) {
    if (!racer) return;
    if (RouteFollower* f = racer->GetComponent<RouteFollower>()) f->SetDriving(true);
}

void UsePlayerInput(GameObject* racer) {
    if (!racer) return;
    if (RouteFollower* f = racer->GetComponent<RouteFollower>()) f->SetDriving(false);
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) car->externalInput = false;
}

void DisableInput(GameObject* racer) {
    if (!racer) return;
    if (RouteFollower* f = racer->GetComponent<RouteFollower>()) f->SetDriving(false);
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) {
        // Nobody writes the inputs any more: the car coasts to a stop under its own brakes.
        car->externalInput = true;
        car->gasInput = 0;
        car->steerInput = 0;
        car->brakeInput = 0;
    }
}

}  // namespace Brumo::RacerVehicle
