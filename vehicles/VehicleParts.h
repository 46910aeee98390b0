#pragma once
// The pieces the framework's car and motorbike controllers share word for word: engine and nitro sound,
// the nitro flames, the slipstream ray and the crash sound. Each takes what it needs; a missing emitter,
// group or clip list skips its step.
#include <string>
#include <vector>

#include "platform/core/Math.h"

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
// A headless run: nothing is drawn, so effects that only show (particles, the skidmark mesh) are skipped.
bool EffectsHidden();
// True when a ray from the vehicle's position raised by `height`, along its forward, `length` long, hits
// another vehicle (a root carrying a Vehicle other than `self`) that is not on "IgnoreCollision".
bool InSlipstream(const Rigidbody* self, const Vec3& position, const Vec3& forward, float height, float length);
// An impact at relative speed >= 5 m/s plays a random crash clip at every contact point, at volume
// clamp01((currentSpeed − 5) / 95), minimum distance 1. Silent without clips.
void CrashSound(const Collision& collision, const std::vector<std::string>& crashSounds, float currentSpeed);

}  // namespace Brumo::VehicleParts
