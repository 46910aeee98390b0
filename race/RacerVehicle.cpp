#include "race/RacerVehicle.h"

#include "vehicles/HoldDriver.h"
#include "vehicles/Vehicle.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/app/App.h"
#include "race/OpponentControl.h"
#include "race/PlayerControl.h"
#include "race/RaceCommandLine.h"
#include "race/RaceManager.h"

namespace Brumo::RacerVehicle {

void SetControllable(GameObject* racer, bool controllable) {
    Vehicle* v = VehicleOf(racer);
    if (!v) return;
    // A drift race hands out its vehicles in their drift set-up (the framework's car: rear-driven, without
    // steering help or traction bonus).
    RaceManager* rm = RaceManager::instance.get();
    if (controllable && rm && rm->_raceType == RaceManager::RaceType::Drift) v->ApplyDriftSetup();
    v->controllable = controllable;
}

float SpeedMph(GameObject* racer) {
    Vehicle* v = VehicleOf(racer);
    return v ? v->SpeedMph() : 0;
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

namespace {
uint64_t teleports = 0;
}  // namespace

uint64_t TeleportCount() { return teleports; }

void Teleport(GameObject* racer, const Vec3& position, const Quat& rotation) {
    if (!racer) return;
    ++teleports;
    if (Rigidbody* body = racer->GetComponent<Rigidbody>()) {
        body->SetPosition(position);
        body->SetRotation(rotation);
    } else {
        racer->transform()->SetPositionAndRotation(position, rotation);
    }
}

Vehicle* VehicleOf(GameObject* racer) { return racer ? racer->GetComponent<Vehicle>() : nullptr; }

namespace {
template <class D> D* Ensure(GameObject* racer) {
    D* d = racer->GetComponent<D>();
    if (!d) d = racer->AddComponent<D>();
    if (!d->enabled()) d->SetEnabled(true);
    return d;
}

// Hands the vehicle to `driver`. The AI driver and the player's control, when they are not the one, are
// switched off as well: they keep timers and ask for respawns while enabled.
void Give(GameObject* racer, Driver* driver) {
    if (Vehicle* v = VehicleOf(racer)) v->SetDriver(driver);
    if (OpponentControl* ai = racer->GetComponent<OpponentControl>(); ai && ai != driver) ai->SetEnabled(false);
    // The player's control reads respawn and pause keys while enabled.
    if (PlayerControl* pc = racer->GetComponent<PlayerControl>(); pc && pc != driver) pc->SetEnabled(false);
}
}  // namespace

float TopSpeedKmh(GameObject* racer) {
    Vehicle* v = VehicleOf(racer);
    return v ? v->TopSpeedKmh() : 0;
}

void UseAIDriver(GameObject* racer) {
    if (!racer) return;
    OpponentControl* ai = racer->GetComponent<OpponentControl>();
    if (!ai) ai = racer->AddComponent<OpponentControl>();
    // The player's car handed to the AI drives, under --autoplay, at the autopilot's own level, the same
    // whatever the opponents' difficulty, so that runs at different difficulties measure the opponents
    // against one driver; handed over in a played race (knocked out, at the finish) it drives at the race's
    // AI difficulty. The race manager gives the opponents theirs when they are spawned.
    if (racer->CompareTag("Player")) {
        if (App::Options().autoplay) ai->SetDifficultyIndex(AutopilotLevel());
        else if (RaceManager* rm = RaceManager::instance.get()) ai->SetDifficultyIndex(rm->aiDifficulty);
    }
    if (!ai->enabled()) ai->SetEnabled(true);
    Give(racer, ai);
}

void UsePlayerInput(GameObject* racer) {
    if (!racer) return;
    // --autoplay hands the player's racer to the AI driver from the start.
    if (App::Options().autoplay) {
        UseAIDriver(racer);
        return;
    }
    Give(racer, Ensure<PlayerControl>(racer));
}

void Hold(GameObject* racer) {
    if (!racer) return;
    Give(racer, Ensure<HoldDriver>(racer));
}

void DisableInput(GameObject* racer) {
    if (!racer) return;
    Give(racer, nullptr);
}

}  // namespace Brumo::RacerVehicle
