#include "race/RacerVehicle.h"

#include "vehicles/CarAutopilot.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/HoldDriver.h"
#include "vehicles/PlayerCar.h"
#include "vehicles/PlayerDriver.h"
#include "vehicles/Vehicle.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "race/RaceManager.h"
#include "race/RouteFollower.h"

namespace Brumo::RacerVehicle {

void SetControllable(GameObject* racer, bool controllable) {
    if (!racer) return;
    // Each kind of vehicle names its driver-control flag itself.
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) car->canControl = controllable;
    if (Car_Controller* car = racer->GetComponent<Car_Controller>()) {
        // A drift race hands out a rear-driven car without steering help or traction bonus.
        RaceManager* rm = RaceManager::instance.get();
        if (controllable && rm && rm->_raceType == RaceManager::RaceType::Drift) car->ApplyDriftSetup();
        car->controllable = controllable;
    }
    if (Motorbike_Controller* bike = racer->GetComponent<Motorbike_Controller>()) bike->controllable = controllable;
}

float SpeedMph(GameObject* racer) {
    // The car-physics package reads km/h; the framework's controllers read whole numbers in their own
    // unit (MPH or KPH).
    if (!racer) return 0;
    if (PlayerCar* car = racer->GetComponent<PlayerCar>()) return KphToMph(car->speed());
    if (Car_Controller* car = racer->GetComponent<Car_Controller>())
        return car->_speedUnit == Car_Controller::SpeedUnit::KPH ? KphToMph(car->currentSpeed) : car->currentSpeed;
    if (Motorbike_Controller* bike = racer->GetComponent<Motorbike_Controller>())
        return bike->_speedUnit == Motorbike_Controller::SpeedUnit::KPH ? KphToMph(bike->currentSpeed) : bike->currentSpeed;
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

Vehicle* VehicleOf(GameObject* racer) { return racer ? racer->GetComponent<Vehicle>() : nullptr; }

namespace {
void SetFollowing(GameObject* racer, bool on) {
    if (RouteFollower* f = racer->GetComponent<RouteFollower>()) f->SetDriving(on);
}

// Gives the vehicle to `driver` first, then switches the route follower, so that the autopilot going off
// never hands the vehicle back to an earlier driver.
void Give(GameObject* racer, Driver* driver, bool following) {
    if (Vehicle* v = VehicleOf(racer)) v->SetDriver(driver);
    SetFollowing(racer, following);
}

template <class D> D* Ensure(GameObject* racer) {
    D* d = racer->GetComponent<D>();
    if (!d) d = racer->AddComponent<D>();
    if (!d->enabled()) d->SetEnabled(true);
    return d;
}
}  // namespace

void UseAIDriver(GameObject* racer) {
    if (!racer) return;
    if (RouteFollower* f = racer->GetComponent<RouteFollower>()) {
        f->SetDriving(true);
        if (Vehicle* v = VehicleOf(racer))
            if (CarAutopilot* pilot = racer->GetComponent<CarAutopilot>()) v->SetDriver(pilot);
    }
}

void UsePlayerInput(GameObject* racer) {
    if (!racer) return;
    Give(racer, Ensure<PlayerDriver>(racer), false);
}

void Hold(GameObject* racer) {
    if (!racer) return;
    Give(racer, Ensure<HoldDriver>(racer), false);
}

void DisableInput(GameObject* racer) {
    if (!racer) return;
    Give(racer, nullptr, false);
}

}  // namespace Brumo::RacerVehicle
