#pragma once
// The ground effects of one wheel of a framework car or motorbike, on the wheel collider's object: every
// frame it finds the surface under the wheel (by the physics material of what it touches, or the dominant
// layer of the terrain), takes that surface's particles and skid sound, and while the wheel slips (its
// vehicle sets shouldEmit) or rolls fast off-road it emits a particle, lays a skidmark and raises the
// skid sound. Without a SurfaceManager in the scene the wheel stays inert.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/SurfaceManager.h"

class AudioSource;
class ParticleSystem;
class Collider;
class TerrainCollider;

namespace Brumo {

class Skidmark;

class Wheels : public Component {
public:
    Ref<WheelCollider> wheelCollider;    // the collider on this object (taken when empty)
    Ref<AudioSource> skidAudioSource;    // optional looping 3D skid emitter on the wheel
    bool shouldEmit = false;             // set by the vehicle controller from the wheel's slip
    bool wheelOnPenaltySurface = false;  // the current surface is a penalty surface
    bool useSkidmarks = false;           // the current surface takes skidmarks
    int lastSkid = -1;                   // ring index of this wheel's last skidmark section; -1 = no trail
    std::string currentTexture;          // terrain layer under the wheel, empty = none
    std::string currentPhysicMaterial;   // physics material under the wheel
    std::vector<std::string> wheelParticleChildren;  // effect templates already placed on this wheel

    template <class V> void Fields(V& v) {
        v("wheelCollider", wheelCollider);
        v("skidAudioSource", skidAudioSource);
    }

    // Suspension and wheel set-up by the vehicle: spring (N/m), damper (N·s/m), wheel mass (kg); the
    // spin damping becomes 1 and the suspension's rest point is left as it is.
    void SetupWheelCollider(float mass, float spring, float damper);

    // The dominant terrain layer (index) and the layer weights at a world position; -1 / empty without
    // a terrain.
    int GetTerrainTexture(const Vec3& worldPos) const;
    std::vector<float> GetTextureMix(const Vec3& worldPos) const;

    const WheelHit& wheelHit() const { return wheelHit_; }
    bool grounded() const { return grounded_; }
    ParticleSystem* particleToEmit() const { return particleToEmit_; }
    float skidVolume() const { return skidVolume_; }

    void Start() override;
    void Update() override;

private:
    void Emission(float dt, AudioSource* skid, WheelCollider* w);  // the frame's skid source and collider
    TerrainCollider* terrain_ = nullptr;
    Ref<Collider> lastUnder_;  // what the surface was last resolved for
    int lastLayer_ = -1;
    Ref<Skidmark> skidmarks_;
    bool active_ = false;
    bool grounded_ = false;
    WheelHit wheelHit_;
    SurfaceManager::Choice surface_;
    std::map<std::string, Ref<ParticleSystem>> particles_;  // effect template -> its copy on this wheel
    Ref<ParticleSystem> surfaceParticle_;  // particles_ entry of the current surface's effect
    ParticleSystem* particleToEmit_ = nullptr;
    const AudioSource* clipSetFor_ = nullptr;  // the skid source last given this surface's sound
    uint32_t clipChangesSeen_ = 0;             // its clipChanges() then
    float skidVolume_ = 0.0f;
};

}  // namespace Brumo
