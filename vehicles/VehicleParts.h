#pragma once
// The pieces the framework's car and motorbike controllers share word for word: engine and nitro sound,
// the nitro flames, the slipstream ray and the crash sound. Each takes what it needs; a missing emitter,
// group or clip list skips its step. The slipstream and nitro steps are templates over the controller:
// both carry the same fields under the same names.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/Rigidbody.h"
#include "vehicles/VehicleRules.h"

class AudioSource;
class GameObject;
class Rigidbody;
struct Collision;

namespace Brumo::VehicleParts {

// Loops the clip on the emitter, fully 3D, minimum distance 3; plays it when `play`.
void SetupEmitter(AudioSource* source, const std::string& clip, bool play);
// Pitch towards `pitch` and volume towards `volume`, each by at most 0.05 per call (one call per frame).
void EngineSound(AudioSource* engine, float pitch, float volume);
// The nitro emitter's volume and pitch move towards (volume, pitch) by the fraction clamp01(2 × dt).
void NitroSound(AudioSource* nitro, bool burning, float dt);
// Switches continuous emission off on every particle system among the group's direct children.
void SetupNitroGroup(GameObject* group);
// One particle from each flame of the group; nothing in a headless run (no one sees particles there, and
// they draw from their own random source, so the race runs the same).
void EmitNitroFlames(GameObject* group);
// A headless run: nothing is drawn or heard, so effects that only show or sound (particles, the skidmark
// mesh, crash one-shots) are skipped.
bool EffectsHidden();
// True when a ray from the vehicle's position raised by `height`, along its forward, `length` long, hits
// another vehicle (a root carrying a Vehicle other than `self`) that is not on "IgnoreCollision".
bool InSlipstream(const Rigidbody* self, const Vec3& position, const Vec3& forward, float height, float length);
// An impact at relative speed >= 5 m/s plays a random crash clip at every contact point, at volume
// clamp01((currentSpeed − 5) / 95), minimum distance 1. Silent without clips; headless, the clips are drawn
// but not played.
void CrashSound(const Collision& collision, const std::vector<std::string>& crashSounds, float currentSpeed);

// Above 40 km/h under throttle, a vehicle caught by the slipstream ray pulls this one along.
template <class Controller> void Slipstream(Controller& c) {
    Rigidbody* rb = c.rigid();
    if (c.currentSpeed > 40 && c.motorInput > 0 &&
        InSlipstream(rb, c.transform()->position(), c.transform()->forward(), c.slipstreamRayHeight,
                     c.slipstreamRayLength))
        rb->AddForce(c.transform()->forward() * c.slipstreamStrength, ForceMode::Acceleration);
}

// One frame of nitro: burns while asked for under throttle with some left in the tank (more top speed,
// a push, the flames), the tank and its sound follow. Returns whether it burns.
template <class Controller> bool Nitro(Controller& c) {
    float dt = Time::deltaTime();
    bool burning = c.usingNitro && c.nitroCapacity > 0 && c.motorInput > 0;
    c.nitroCapacity = VehicleRules::NitroTank(c.nitroCapacity, burning, c.usingNitro, c.nitroDepletionRate,
                                              c.nitroRegenerationRate, dt);
    NitroSound(c.nitroAudioSource.get(), burning, dt);
    if (burning) {
        c.topSpeed = c.nitroTopSpeed;
        c.rigid()->AddForce(c.transform()->forward() * c.nitroStrength, ForceMode::Acceleration);
        EmitNitroFlames(c.nitroGroup.get());
    } else {
        c.topSpeed = c.topspeedCache;
    }
    return burning;
}

}  // namespace Brumo::VehicleParts
