#pragma once
// Replays made up for the tests: racers that drive a wavy oval with pedals, steering, handbrake and
// nitro that change the way a driver's would (held, ramped, pulsed), so every stored field moves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "replay/ReplayFile.h"

namespace replaytest {

inline Brumo::SavedRacer MadeUpRacer(int index, int steps, bool motorbike) {
    Brumo::SavedRacer r;
    r.vehicle = motorbike ? "PlayerVehicles/Scrambler" : "PlayerVehicles/RaceCar";
    r.gridSlot = index + 1;
    r.player = index == 0;
    const double dt = 0.02;
    double heading = 0.1 * index, speed = 0, x = 3.0 * index - 400.0, z = -12.0 * index + 250.0, y = 1.5;
    for (int i = 0; i < steps; ++i) {
        const double t = i * dt + index;
        VehicleControls c;
        c.throttle = static_cast<float>(std::clamp(0.6 + 0.5 * std::sin(0.7 * t), 0.0, 1.0));
        c.brake = std::fmod(t, 9.0) < 0.8 ? static_cast<float>(std::fmod(t, 9.0) / 0.8) : 0.0f;
        c.steering = static_cast<float>(std::clamp(0.8 * std::sin(0.31 * t) + 0.1 * std::sin(3.1 * t), -1.0, 1.0));
        c.handbrake = motorbike ? 0.0f : (std::fmod(t, 13.0) < 0.5 ? 1.0f : 0.0f);
        c.nitro = std::fmod(t, 7.0) > 6.0;
        r.controls.push_back(c);

        speed += (c.throttle * 6.0 - c.brake * 12.0 - 0.02 * speed) * dt;
        speed = std::max(speed, 0.0);
        heading += c.steering * 0.6 * dt;
        x += std::sin(heading) * speed * dt;
        z += std::cos(heading) * speed * dt;
        y = 1.5 + 2.0 * std::sin(0.01 * x) + 0.004 * std::sin(25.0 * t);
        const double pitch = 0.02 * std::cos(0.01 * x), roll = motorbike ? -0.5 * c.steering : 0.01 * c.steering;
        Quat q = Quat::Euler(static_cast<float>(pitch * 57.29578), static_cast<float>(heading * 57.29578),
                             static_cast<float>(roll * 57.29578));
        r.poses.push_back({Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)), q});
    }
    return r;
}

// `racers` racers of `steps` steps each; racer 1 is a motorbike when there are two or more.
inline Brumo::SavedReplay MadeUpReplay(int racers, int steps) {
    Brumo::SavedReplay r;
    r.track = "HarbourCircuit";
    r.raceType = Brumo::RaceManager::RaceType::Circuit;
    r.laps = 3;
    r.opponents = racers - 1;
    r.difficulty = 2;
    r.seed = 0x9e3779b97f4a7c15ull;
    for (int k = 0; k < racers; ++k) r.racers.push_back(MadeUpRacer(k, steps, k == 1));
    return r;
}

}  // namespace replaytest
