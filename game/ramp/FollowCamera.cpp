/*
 * Places the rig behind its car after the frame's updates, easing the position but aiming directly
 * at the car.
 */
#include "game/ramp/FollowCamera.h"

#include <cmath>

#include "game/ramp/MegaRampHandler.h"
#include "race/RaceManager.h"

RL_COMPONENT(FollowCamera, "FollowCamera");

void FollowCamera::LateUpdate() {
    GameObject* car = target.get();
    if (!car)
        if (MegaRampHandler* h = MegaRampHandler::instance.get()) car = h->currentCar.get();
    if (!car)
        if (Brumo::RaceManager* rm = Brumo::RaceManager::instance.get()) car = rm->player();  // spawned at run time
    if (!car || !car->activeInHierarchy()) return;

    Transform* t = car->transform();
    Vec3 forward = t->forward();
    forward.y = 0.0f;
    // A car pointing straight up or down has no ground heading to normalize, so world forward
    // stands in.
    if (forward.Magnitude() < 1e-3f) forward = Vec3::forward();
    forward = forward.Normalized();
    Vec3 wanted = t->position() - forward * distance + Vec3::up() * height;

    // Game time: the rig holds still while a panel stops the game.
    float dt = Time::deltaTime();
    // The first placement jumps into position. After that, at rate 6 and 1/60 s, the rig closes 1
    // - exp(-0.1), about 9.5% of the gap.
    Vec3 pos = placed_ ? Vec3::Lerp(transform()->position(), wanted, 1.0f - std::exp(-followRate * dt)) : wanted;
    placed_ = true;
    Vec3 look = t->position() + Vec3::up() * lookHeight - pos;
    transform()->SetPosition(pos);
    if (look.Magnitude() > 1e-3f) transform()->SetRotation(Quat::LookRotation(look));
}
