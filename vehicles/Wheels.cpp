/*
 * Works out what one wheel stands on and turns that into skid particles, skidmarks and sound.
 * Start needs a SurfaceManager to exist; without one the wheel stays inactive and Update returns
 * at once. Each Update reads the ground hit, resolves the surface again only if the collider or
 * terrain layer has changed, and copies the result into the fields that Emission uses. Emission
 * runs last because it depends on that frame's hit and surface. While the wheel is in the air the
 * last surface is kept.
 */
#include "vehicles/Wheels.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "vehicles/Skidmark.h"
#include "vehicles/VehicleParts.h"

namespace Brumo {

RL_COMPONENT(Wheels, "Wheels");

// May run before Start, so it looks up the collider itself. Without one, the settings are dropped.
void Wheels::SetupWheelCollider(float mass, float spring, float damper) {
    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    WheelCollider* w = wheelCollider.get();
    if (!w) return;
    w->suspensionSpring.spring = spring;
    w->suspensionSpring.damper = damper;
    w->mass = mass;
    w->wheelDampingRate = 1.0f;
}

void Wheels::Start() {
    SurfaceManager* sm = SurfaceManager::instance.get();
    if (!sm) return;
    active_ = true;
    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    skidmarks_ = Skidmark::instance.get();
    if (!skidAudioSource) skidAudioSource = GetComponent<AudioSource>();
    if (AudioSource* a = skidAudioSource.get()) {
        a->spatialBlend = 1.0f;
        a->loop = true;
        // The loop starts silent and keeps running; skidding is heard only through changes of
        // volume.
        a->SetVolume(0.0f);
    }
    // One copy of each effect on this wheel, however many surfaces share it; emitted by hand.
    auto place = [this](const std::string& effect) {
        if (effect.empty() || particles_.count(effect)) return;
        const Template* t = Resources::LoadTemplate(effect);
        if (!t) return;
        GameObject* copy = Engine::current()->Instantiate(*t, transform()->position(), Quat::identity(), transform());
        if (!copy) return;
        ParticleSystem* ps = copy->GetComponent<ParticleSystem>();
        if (!ps) ps = copy->GetComponentInChildren<ParticleSystem>();
        if (ps) ps->emitting = false;
        // Stored even when the copy holds no particle system, so that a second surface naming this
        // effect does not instantiate it again.
        particles_[effect] = ps;
        wheelParticleChildren.push_back(effect);
    };
    for (const auto& s : sm->terrainSurfaceTypes) place(s.skidParticle);
    for (const auto& s : sm->physicMaterialSurface) place(s.skidParticle);
    terrain_ = TerrainCollider::activeTerrain();
}

int Wheels::GetTerrainTexture(const Vec3& worldPos) const {
    TerrainCollider* t = terrain_ ? terrain_ : TerrainCollider::activeTerrain();
    if (!t) return -1;
    Vec3 o = t->transform()->position();
    return SurfaceManager::DominantLayer(t->terrainData, o.x, o.z, worldPos.x, worldPos.z);
}

std::vector<float> Wheels::GetTextureMix(const Vec3& worldPos) const {
    TerrainCollider* t = terrain_ ? terrain_ : TerrainCollider::activeTerrain();
    if (!t) return {};
    const TerrainData& d = t->terrainData;
    // An empty mix means there is no terrain or no usable weight map, and this check also keeps
    // the divisions below from dividing by zero.
    if (d.alphamapWidth <= 0 || d.alphamapHeight <= 0 || d.size.x <= 0 || d.size.z <= 0) return {};
    Vec3 o = t->transform()->position();
    // On a terrain 100 wide with a map of 512 cells, a point 25 from the corner falls in cell 128.
    // Points outside the terrain read the nearest edge cell.
    int x = std::clamp(static_cast<int>((worldPos.x - o.x) / d.size.x * static_cast<float>(d.alphamapWidth)), 0,
                       d.alphamapWidth - 1);
    int z = std::clamp(static_cast<int>((worldPos.z - o.z) / d.size.z * static_cast<float>(d.alphamapHeight)), 0,
                       d.alphamapHeight - 1);
    std::vector<float> mix(static_cast<size_t>(std::max(0, d.alphamapLayers)));
    for (int l = 0; l < d.alphamapLayers; ++l) mix[static_cast<size_t>(l)] = d.GetAlphamap(x, z, l);
    return mix;
}

void Wheels::Update() {
    if (!active_) return;
    SurfaceManager* sm = SurfaceManager::instance.get();
    WheelCollider* w = wheelCollider.get();
    if (!sm || !w) return;
    // Read once: nothing below can destroy the source (destruction waits for the end of the frame).
    AudioSource* const a = skidAudioSource.get();
    if (a && !a->isPlaying() && !a->clip().empty()) a->Play();

    grounded_ = w->GetGroundHit(wheelHit_);
    Collider* under = grounded_ ? wheelHit_.collider : nullptr;
    int layer = lastLayer_;
    // Only the terrain has layers. On another collider, such as a bridge, the layer becomes -1,
    // which empties currentTexture below and keeps the terrain's surface from matching there.
    if (terrain_ && under) layer = under == terrain_ ? GetTerrainTexture(transform()->position()) : -1;
    // The surface tables are read again only when what lies under the wheel changed.
    if (under && (under != lastUnder_.get() || layer != lastLayer_)) {
        // Landing again on the same collider and layer skips this block, because neither value
        // changes in the air.
        lastUnder_ = under;
        lastLayer_ = layer;
        const std::string& material = under->material.name;
        if (!material.empty()) currentPhysicMaterial = material;
        if (terrain_) {
            const auto& names = terrain_->terrainData.layers;
            currentTexture = layer >= 0 && layer < static_cast<int>(names.size()) ? names[static_cast<size_t>(layer)]
                                                                                : std::string();
        }
        // Takes the collider's own material, which may be empty, and not currentPhysicMaterial,
        // which still holds the last named one. With no match, surface_ stays as it was.
        sm->ResolveInto(material, currentTexture, surface_);
        // The effect copies were all placed in Start, so the surface's copy is found once per surface.
        auto it = particles_.find(surface_.skidParticle);
        // A surface without an effect finds nothing here, as Start places no copy for an empty
        // name, and so clears the previous surface's particles.
        surfaceParticle_ = it != particles_.end() ? it->second : Ref<ParticleSystem>();
        // Forces the clip comparison below to run once for the new surface.
        clipSetFor_ = nullptr;
    }
    if (surface_.matched) {
        // Setting the clip the source already has changes nothing, so it is compared only until it has
        // been set for this surface, and again once anything else changed the source's clip.
        if (a && !surface_.skidSound.empty() && (a != clipSetFor_ || a->clipChanges() != clipChangesSeen_)) {
            if (a->clip() != surface_.skidSound) a->SetClip(surface_.skidSound);
            clipSetFor_ = a;
            // Read after SetClip, so that this wheel's own change is not taken for someone else's
            // on the next frame.
            clipChangesSeen_ = a->clipChanges();
        }
        particleToEmit_ = surfaceParticle_.get();
        useSkidmarks = surface_.allowSkidmark;
        wheelOnPenaltySurface = surface_.isPenaltySurface;
        // Rolling fast off-road throws up dirt whether or not the tyre slips.
        Rigidbody* body = w->attachedRigidbody();
        // The speed is the body's full velocity in metres per second, sideways and vertical motion
        // included.
        if (surface_.offRoad && grounded_ && body && body->velocity().Magnitude() > 5.0f) {
            shouldEmit = true;
            if (a) a->SetVolume(0.5f);
        }
    }
    Emission(Time::deltaTime(), a, w);
}

void Wheels::Emission(float dt, AudioSource* a, WheelCollider* w) {
    if (!shouldEmit || !grounded_) {
        // Forgets the last mark, so that the next skid does not continue from the place where this
        // one ended.
        lastSkid = -1;
        // Fades by 1 per second from the level the skid reached: a volume of 0.9 is silent after
        // 0.9 seconds.
        skidVolume_ = std::max(0.0f, skidVolume_ - dt);
        if (a) a->SetVolume(skidVolume_);
        return;
    }
    if (particleToEmit_ && !VehicleParts::EffectsHidden()) {
        particleToEmit_->transform()->SetPosition(wheelHit_.point);
        particleToEmit_->Emit(1);
    }
    Skidmark* marks = skidmarks_.get();
    if (marks && useSkidmarks) {
        Rigidbody* body = w->attachedRigidbody();
        // Places the mark one physics step ahead of the contact: at 20 m/s with a step of 0.02 s,
        // that is 0.4 m. A collider without a body gets no offset.
        Vec3 ahead = body ? body->velocity() * Time::fixedDeltaTime() : Vec3{};
        lastSkid = marks->AddSkidMark(wheelHit_.point + ahead, wheelHit_.normal, 0.5f, lastSkid);
    } else {
        lastSkid = -1;
    }
    // Slip adds to a base of 0.5, so 0.1 sideways and 0.2 forward give 0.8, and a total slip of
    // 0.5 or more gives full volume. The value is kept as the starting point of the fade.
    skidVolume_ = std::min(1.0f, std::fabs(wheelHit_.sidewaysSlip) + std::fabs(wheelHit_.forwardSlip) + 0.5f);
    if (a) a->SetVolume(skidVolume_);
}

}  // namespace Brumo
