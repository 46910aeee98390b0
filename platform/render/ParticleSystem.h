#pragma once
// Simple particles: camera-facing quads emitted from the object in a cone around its +Y (or +Z with
// `alongForward`), living `startLifetime` seconds, growing from `startSize` to `endSize` and fading from
// `startColor` to `endColor`. Simulated in game time, except in a run that draws nothing (a headless run
// switches the simulation off with `SetSimulated(false)`: no particle there is ever seen).
// Randomness comes from the particle system's own seeded source, so particles never change the game's
// random sequence.
// The graphics level keeps its share of the particles (QualitySettings::particleShare: Low a quarter,
// Medium half, High all): of every emission (continuous, burst and by hand, the remainder carried on to
// the next one, so one particle a frame becomes one every fourth frame at Low) and of `maxParticles`. A
// change of level applies from the next emission, and a system over its new cap loses its oldest
// particles at its next step.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/data/Registry.h"

class ParticleSystem : public Component {
public:
    bool playOnAwake = true;
    bool looping = true;
    float duration = 5.0f;          // seconds of emission per cycle
    bool emitting = true;           // emission on; Stop() clears it, Play() sets it
    float emissionRate = 10.0f;     // particles per second
    int burst = 0;                  // particles emitted at once when playing starts
    float startLifetime = 1.0f;
    float startSpeed = 3.0f;
    float startSize = 0.5f;
    float endSize = 1.0f;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0.0f;   // multiples of 9.81 m/s^2 downwards
    float coneAngle = 25.0f;        // half angle, degrees
    float radius = 0.1f;            // emission disc radius
    bool alongForward = false;
    bool worldSpace = true;         // particles stay where they were emitted when the object moves
    int maxParticles = 300;
    std::string shader = "Particles/Alpha";
    std::string texture = "particle";  // a soft round dot

    template <class V> void Fields(V& v) {
        v("playOnAwake", playOnAwake);
        v("looping", looping);
        v("duration", duration);
        v("emitting", emitting);
        v("emissionRate", emissionRate);
        v("burst", burst);
        v("startLifetime", startLifetime);
        v("startSpeed", startSpeed);
        v("startSize", startSize);
        v("endSize", endSize);
        v("startColor", startColor);
        v("endColor", endColor);
        v("gravityModifier", gravityModifier);
        v("coneAngle", coneAngle);
        v("radius", radius);
        v("alongForward", alongForward);
        v("worldSpace", worldSpace);
        v("maxParticles", maxParticles, Limits::kParticles);
        v("shader", shader);
        v("texture", texture);
    }
    static void Methods(MethodTable<ParticleSystem>& m) {
        m("Play", &ParticleSystem::Play);
        m("Stop", &ParticleSystem::Stop);
        m("Clear", &ParticleSystem::Clear);
    }

    void Awake() override;
    void Start() override;
    void Update() override;

    void Play();   // starts (or restarts) a cycle with emission on
    void Stop();   // stops emitting; live particles finish their lives
    void Clear();  // removes every live particle
    void Emit(int count);
    // Whether Update moves, spawns and ages particles (on unless a run that draws nothing turned it off).
    static void SetSimulated(bool on);
    static bool simulated();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // `maxParticles` at the current graphics level (at least one of a system that allows any).
    int levelMaxParticles() const;

    struct Particle {
        Vec3 position;  // world space (or local when !worldSpace)
        Vec3 velocity;
        float age, lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    void Simulate(float dt);  // one step; Update calls it with the frame time

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float cycleTime_ = 0, emitDebt_ = 0;
    float levelDebt_ = 0;  // the part of a particle the level's share left over from earlier emissions
    Random random_;
};
