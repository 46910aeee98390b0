#pragma once
// The parts every vehicle holds (vehicles/Vehicle.h) and the framework's car and motorbike use: the
// gearbox, the engine audio with its crash clips, the nitro tank and the slipstream ray, with the effect
// helpers under them. A missing emitter, group or clip list skips its step.
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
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
// A headless run: nothing is drawn or heard, so effects that only show or sound (particles, the skidmark
// mesh, crash one-shots) are skipped.
bool EffectsHidden();
// True when a ray from the vehicle's position raised by `height`, along its forward, `length` long, hits
// another vehicle (a root carrying a Vehicle other than `self`) that is not on "IgnoreCollision".
bool InSlipstream(const Rigidbody* self, const Vec3& position, const Vec3& forward, float height, float length);
// A vehicle's impact asks for a crash clip at a contact point: `volume` 0..1, heard from `minDistance`
// metres. The scene's sound manager plays it; a scene without one is silent.
struct CrashSoundRequested {
    std::string clip;
    Vec3 point;
    float volume = 0;
    float minDistance = 1;
};
// The one channel every vehicle's impacts go out on.
Signal<CrashSoundRequested>& CrashSounds();

// An impact at relative speed >= 5 m/s asks for a random crash clip at every contact point (CrashSounds),
// at volume clamp01((currentSpeed − 5) / 95), minimum distance 1. Silent without clips; headless, the clips
// are drawn but not asked for.
void CrashSound(const Collision& collision, const std::vector<std::string>& crashSounds, float currentSpeed);

// The gearbox: the upshift speed of each gear, built at start from the top speed, and the displayed gear.
struct Gearbox {
    int numberOfGears = 6;
    int currentGear = 1;            // 1 at start
    std::vector<float> gearSpeeds;  // upshift speed of each gear, built at start

    void Setup(float topSpeed);
    // One frame at `speed`: up when the speed reaches the gear's entry and the counting wheel turns
    // forwards, down when below the entry of the gear beneath.
    void Shift(float speed, bool wheelTurnsForwards);
    // What the engine's pitch moves towards at `speed`.
    float PitchTarget(float speed) const;
};

// The engine and nitro emitters with their loops, and the crash clips.
struct EngineAudio {
    Ref<AudioSource> engineAudioSource, nitroAudioSource;
    std::string engineSound, nitroSound;
    std::vector<std::string> crashSounds;

    // Both emitters looping and fully 3D; the engine plays, the nitro waits.
    void Setup();
    // Once a frame: pitch and volume move towards their targets by at most 0.05.
    void Engine(float pitch, float volume);
    void Crash(const Collision& collision, float currentSpeed) const;

    template <class V> void Fields(V& v) {
        v("engineAudioSource", engineAudioSource);
        v("nitroAudioSource", nitroAudioSource);
        v("engineSound", engineSound);
        v("nitroSound", nitroSound);
        v("crashSounds", crashSounds);
    }
};

// The nitro tank: capacity 0..1, burnt and refilled per second; while it burns the top speed is
// nitroTopSpeed and the vehicle is pushed forwards.
struct NitroTank {
    float nitroStrength = 5;            // acceleration (m/s²) while burning
    float nitroRegenerationRate = 0.1f; // capacity refilled per second
    float nitroDepletionRate = 0.25f;   // capacity burnt per second
    float nitroCapacity = 1;            // nitro left, 0..1
    float nitroAddedSpeed = 20;         // top-speed increase while burning
    float nitroTopSpeed = 170;          // topSpeed + nitroAddedSpeed, set at start
    Ref<GameObject> nitroGroup;         // children carry the flames
    bool burning = false;               // burnt in the last step

    // One step of `dt` seconds: burns while requested under throttle with some left; the tank and the
    // nitro sound follow, the flames show. Returns whether it burns.
    bool Step(bool requested, float motorInput, AudioSource* sound, float dt);
    // Step in two halves: the tank alone (nothing shared, so a vehicle's step on a worker thread may run
    // it), then the sound and the flames of the burn it decided.
    bool StepTank(bool requested, float motorInput, float dt);
    void ShowBurn(AudioSource* sound, float dt) const;

    template <class V> void Fields(V& v) {
        v("nitroStrength", nitroStrength);
        v("nitroRegenerationRate", nitroRegenerationRate);
        v("nitroDepletionRate", nitroDepletionRate);
        v("nitroCapacity", nitroCapacity);
        v("nitroAddedSpeed", nitroAddedSpeed);
        v("nitroGroup", nitroGroup);
    }
};

// The slipstream ray: another vehicle straight ahead pulls this one along.
struct Slipstream {
    float slipstreamRayHeight = 0;
    float slipstreamRayLength = 20;
    float slipstreamStrength = 2.5f;    // acceleration (m/s²)

    // Above 40 display units under throttle, true when the ray finds another vehicle.
    bool Pulls(const Rigidbody* self, const Vec3& position, const Vec3& forward, float currentSpeed,
               float motorInput) const;

    template <class V> void Fields(V& v) {
        v("slipstreamRayHeight", slipstreamRayHeight);
        v("slipstreamRayLength", slipstreamRayLength);
        v("slipstreamStrength", slipstreamStrength);
    }
};

}  // namespace Brumo::VehicleParts
