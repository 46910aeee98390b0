#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"

RL_COMPONENT(ParticleSystem, "ParticleSystem");

namespace {
uint64_t g_particleSeed = 0x5eed;
bool gSimulated = true;
}

void ParticleSystem::Awake() {
    RenderSystem::Get();
    // Room for the whole cap up front where particles are drawn, so that no emission grows the array.
    if (gSimulated) particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    // Each system gets its own stream, in creation order, so a run is repeatable.
    random_.Seed(++g_particleSeed);
}

void ParticleSystem::Start() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    emitting = true;
    cycleTime_ = 0;
    emitDebt_ = 0;
    if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop() { emitting = false; }

void ParticleSystem::Clear() { particles_.clear(); }

int ParticleSystem::levelMaxParticles() const {
    if (maxParticles <= 0) return 0;
    const float share = QualitySettings::particleShare();
    return std::max(1, static_cast<int>(std::ceil(static_cast<float>(maxParticles) * share)));
}

void ParticleSystem::Emit(int requested) {
    if (requested <= 0) return;  // most frames of a steady emitter, and every frame of one emitted by hand
    // The level's share of the request, the rest carried on; at High exactly the request.
    levelDebt_ += static_cast<float>(requested) * QualitySettings::particleShare();
    const int count = static_cast<int>(levelDebt_);
    levelDebt_ -= static_cast<float>(count);
    if (count <= 0) return;
    const int cap = levelMaxParticles();
    // Room for the whole cap at once, so that a steady emitter never grows its array.
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    Transform* t = transform();
    Vec3 origin = worldSpace ? t->position() : Vec3{};
    Quat rot = worldSpace ? t->rotation() : Quat::identity();
    float cone = std::clamp(coneAngle, 0.0f, 180.0f) * kDeg2Rad;
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(particles_.size()) >= cap) return;
        // A direction within the cone around the local axis, uniform over the cap's area.
        float cosA = 1 - random_.value() * (1 - std::cos(cone));
        float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
        float phi = random_.Range(0.0f, 2 * kPi);
        Vec3 local = alongForward ? Vec3{sinA * std::cos(phi), sinA * std::sin(phi), cosA}
                                  : Vec3{sinA * std::cos(phi), cosA, sinA * std::sin(phi)};
        float rr = radius * std::sqrt(random_.value());
        float ph2 = random_.Range(0.0f, 2 * kPi);
        Vec3 offset = alongForward ? Vec3{rr * std::cos(ph2), rr * std::sin(ph2), 0} : Vec3{rr * std::cos(ph2), 0, rr * std::sin(ph2)};
        Particle p;
        p.position = origin + rot * offset;
        p.velocity = rot * local * startSpeed;
        p.age = 0;
        p.lifetime = std::max(0.01f, startLifetime);
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (!playing_ && particles_.empty()) return;  // idle: nothing below would change (wheel effects wait so)
    Vec3 g{0, -9.81f * gravityModifier, 0};
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    // Over the cap after the level went down: the oldest go (they come first, in emission order).
    if (const size_t cap = static_cast<size_t>(levelMaxParticles()); particles_.size() > cap)
        particles_.erase(particles_.begin(), particles_.begin() + static_cast<std::ptrdiff_t>(particles_.size() - cap));
    if (!playing_) return;
    if (emitting) {
        emitDebt_ += std::max(0.0f, emissionRate) * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
    cycleTime_ += dt;
    if (cycleTime_ >= duration) {
        if (looping) {
            cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
        } else {
            emitting = false;
        }
    }
    if (!emitting && particles_.empty()) playing_ = false;
}

void ParticleSystem::SetSimulated(bool on) { gSimulated = on; }
bool ParticleSystem::simulated() { return gSimulated; }

void ParticleSystem::Update() {
    if (gSimulated) Simulate(Time::deltaTime());
}
