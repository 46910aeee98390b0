/*
 * Runs a vehicle's gears, sounds, nitro and slipstream check. The free functions act on the
 * emitter, group or body they are handed, while the structs further down keep settings and state
 * and pass them on. Gearbox::Setup comes before shifting, because it fills the speeds that Shift
 * and PitchTarget read. A nitro step settles the burn first, and sound and flames follow from it.
 */
#include "vehicles/VehicleParts.h"

#include <algorithm>

#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehicleRules.h"

namespace Brumo::VehicleParts {

void SetupEmitter(AudioSource* source, const std::string& clip, bool play) {
    if (!source) return;
    // An empty name leaves the emitter's present clip in place, which is why the play test below
    // asks the source and not the argument.
    if (!clip.empty()) source->SetClip(clip);
    source->loop = true;
    source->spatialBlend = 1.0f;
    source->minDistance = 3.0f;
    if (play && !source->clip().empty()) source->Play();
    else source->Stop();
}

// The step is per call and takes no account of frame time: going from pitch 1.0 to 1.5 needs about
// ten calls.
void EngineSound(AudioSource* engine, float pitch, float volume) {
    if (!engine) return;
    engine->SetPitch(Mathf::MoveTowards(engine->pitch(), pitch, 0.05f));
    engine->SetVolume(Mathf::MoveTowards(engine->volume(), volume, 0.05f));
}

void NitroSound(AudioSource* nitro, bool burning, float dt) {
    if (!nitro) return;
    // At dt 0.02 the fraction is 0.04, so a silent emitter goes to 0.04 and then to about 0.078.
    // From dt 0.5 upwards it is 1 and the target is reached at once; the clamp matters because the
    // unclamped lerp would overshoot.
    float f = Mathf::Clamp01(2.0f * dt);
    // Only the start is handled here. After a burn the loop is not stopped but fades towards
    // volume 0, and the next burn raises it again.
    if (burning && !nitro->isPlaying() && !nitro->clip().empty()) nitro->Play();
    nitro->SetVolume(Mathf::LerpUnclamped(nitro->volume(), burning ? 1.0f : 0.0f, f));
    nitro->SetPitch(Mathf::LerpUnclamped(nitro->pitch(), burning ? 1.5f : 1.0f, f));
}

void SetupNitroGroup(GameObject* group) {
    if (!group) return;
    // The group itself stays active; with continuous emission off, its flames come from the single
    // particles of EmitNitroFlames.
    group->SetActive(true);
    for (Transform* c : group->transform()->children())
        if (ParticleSystem* ps = c->gameObject()->GetComponent<ParticleSystem>()) ps->emitting = false;
}

bool EffectsHidden() { return App::Options().headless; }

void EmitNitroFlames(GameObject* group) {
    if (!group || EffectsHidden()) return;
    for (Transform* c : group->transform()->children())
        if (ParticleSystem* ps = c->gameObject()->GetComponent<ParticleSystem>()) ps->Emit(1);
}

bool InSlipstream(const Rigidbody* self, const Vec3& position, const Vec3& forward, float height, float length) {
    const Vec3 origin = position + Vec3::up() * height;
    // A vehicle's colliders ride on its body: a ray that passes by every other body cannot find one.
    if (!Physics::RayNearBody(origin, forward, length, self)) return false;
    // One hit is examined, so a hit on anything other than a vehicle answers false, even with a
    // vehicle behind it.
    RaycastHit hit;
    if (!Physics::Raycast(origin, forward, hit, length, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore,
                          self))
        return false;
    GameObject* root = hit.root;
    if (!root || root->layer() == Layers::IgnoreCollision) return false;
    Vehicle* other = root->GetComponent<Vehicle>();
    // With a null self, any vehicle that was hit counts.
    return other && (!self || other->gameObject() != self->gameObject());
}

Signal<CrashSoundRequested>& CrashSounds() {
    // Created on the first call, so listeners and vehicles get the same channel whichever asks
    // first.
    static Signal<CrashSoundRequested> channel;
    return channel;
}

void CrashSound(const Collision& collision, const std::vector<std::string>& crashSounds, float currentSpeed) {
    // Two speeds are at work: the impact's relative speed decides whether there is a sound, the
    // vehicle's own speed how loud it is. At 52.5 the volume is 0.5; a vehicle struck while at 5
    // or less still asks for clips, at volume 0.
    if (collision.relativeVelocity.Magnitude() < 5.0f || crashSounds.empty()) return;
    float volume = Mathf::Clamp01((currentSpeed - 5.0f) / 95.0f);
    for (const ContactPoint& c : collision.contacts) {
        // Drawn anew for each contact, so an impact with three contacts makes three draws and may
        // mix clips.
        const std::string& clip = crashSounds[static_cast<size_t>(
            Random::Global().Range(0, static_cast<int>(crashSounds.size())))];
        // Headless, nothing hears it: the clip is still drawn, so the game's random sequence is the same.
        if (!EffectsHidden()) CrashSounds().Emit({clip, c.point, volume, 1.0f});
    }
}

}  // namespace Brumo::VehicleParts

namespace Brumo::VehicleParts {

void Gearbox::Setup(float topSpeed) {
    // The speeds are fixed here: a later change to numberOfGears or the top speed has no effect
    // until Setup runs again, which also returns to gear 1.
    gearSpeeds = VehicleRules::GearSpeeds(topSpeed, numberOfGears);
    currentGear = 1;
}

void Gearbox::Shift(float speed, bool wheelTurnsForwards) {
    currentGear = VehicleRules::ShiftGear(currentGear, speed, wheelTurnsForwards, gearSpeeds);
}

float Gearbox::PitchTarget(float speed) const { return VehicleRules::EnginePitchTarget(speed, currentGear, gearSpeeds); }

void EngineAudio::Setup() {
    SetupEmitter(engineAudioSource.get(), engineSound, true);
    SetupEmitter(nitroAudioSource.get(), nitroSound, false);
}

void EngineAudio::Engine(float pitch, float volume) { EngineSound(engineAudioSource.get(), pitch, volume); }

void EngineAudio::Crash(const Collision& collision, float currentSpeed) const {
    CrashSound(collision, crashSounds, currentSpeed);
}

bool NitroTank::Step(bool requested, float motorInput, AudioSource* sound, float dt) {
    // The tank goes first because ShowBurn reads the burning flag it sets.
    StepTank(requested, motorInput, dt);
    ShowBurn(sound, dt);
    return burning;
}

bool NitroTank::StepTank(bool requested, float motorInput, float dt) {
    // Decided on the capacity left from the previous step. Zero or negative motor input never
    // burns, even when nitro is requested.
    burning = requested && nitroCapacity > 0 && motorInput > 0;
    // Both flags are passed because they can differ: a request without throttle is requested but
    // not burning.
    nitroCapacity =
        VehicleRules::NitroTank(nitroCapacity, burning, requested, nitroDepletionRate, nitroRegenerationRate, dt);
    return burning;
}

void NitroTank::ShowBurn(AudioSource* sound, float dt) const {
    // Called when not burning too, as that is what fades the sound out.
    NitroSound(sound, burning, dt);
    if (burning) EmitNitroFlames(nitroGroup.get());
}

bool Slipstream::Pulls(const Rigidbody* self, const Vec3& position, const Vec3& forward, float currentSpeed,
                       float motorInput) const {
    // The cheap tests come first, so no ray is cast at a speed of 40 or below or without throttle.
    return currentSpeed > 40 && motorInput > 0 &&
           InSlipstream(self, position, forward, slipstreamRayHeight, slipstreamRayLength);
}

}  // namespace Brumo::VehicleParts
