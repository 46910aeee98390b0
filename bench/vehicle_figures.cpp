// The shipped framework vehicles measured headless, for the tuning table in docs/ARCHITECTURE.md:
// per vehicle the 0-100 km/h time, the top speed (held for 60 s of full throttle on flat ground), the
// braking distance and time from 100 km/h, and one lap of each shipped track as the race's player under
// the AI driver (as under --autoplay), with the lowest its body's up axis came (1 = upright, below 0.3
// = on its side) and, for bikes, the largest roll of the physics body seen in any step.
//
//   build/bench/vehicle_figures            every vehicle, every track
//   build/bench/vehicle_figures Apex       one vehicle
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/ScriptedDriver.h"
#include "vehicles/Vehicle.h"

namespace {

const char* kVehicles[] = {"Apex", "Slider", "Comet", "Brute", "Viper", "Scrambler"};
// The column titles printed in main are fixed text in this same order, so a change here needs the
// same change there.
const char* kTracks[] = {"SunsetOval", "CanyonLoop", "HarbourCircuit"};

void Release(GameObject* go) {
    if (auto* v = go->GetComponent<Vehicle>()) v->controllable = true;
}

// -1 marks a figure that was never reached, and main prints it as it stands; top starts at 0
// because it is raised by a running maximum.
struct Straight {
    float zeroTo100 = -1, top = 0, brakeDistance = -1, brakeTime = -1;
};

// Runs three phases in one engine of its own: settling, 60 s of full throttle, then slowing and a
// full stop. A template that fails to load returns the defaults.
Straight MeasureStraight(const std::string& name) {
    Straight out;
    App::MutableOptions().autoplay = false;  // the scripted driver drives here, not the route follower
    Engine engine;
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {20000, 1, 20000};
    ground->GetComponent<BoxCollider>()->Refresh();
    const Template* t = Resources::LoadTemplate("PlayerVehicles/" + name);
    if (!t) return out;
    // The ground reaches from -10000 to 10000 along z, so starting at -9000 leaves 19000 m ahead;
    // 60 s at 300 km/h needs about 5000 m.
    GameObject* go = engine.Instantiate(*t, Vec3{0, 0.05f, -9000}, Quat::identity());
    auto* driver = go->AddComponent<ScriptedDriver>();
    Vehicle* v = go->GetComponent<Vehicle>();
    v->SetDriver(driver);
    engine.RunFrames(30, 1.0 / 60.0);  // settle on the springs
    Release(go);
    driver->controls.throttle = 1;
    float t0 = 0;
    // Runs the full 3600 frames even after 100 km/h is passed, since the top speed is the highest
    // reading of the whole minute.
    for (int f = 0; f < 60 * 60; ++f) {
        engine.RunFrames(1, 1.0 / 60.0);
        t0 += 1.0f / 60.0f;
        float kmh = v->SpeedKmh();
        // The test for a negative value keeps the first crossing; the time is exact to one frame,
        // 1/60 s.
        if (out.zeroTo100 < 0 && kmh >= 100) out.zeroTo100 = t0;
        out.top = std::max(out.top, kmh);
    }
    if (std::getenv("FIGURES_DEBUG"))
        std::fprintf(stderr, "%s after full throttle: %.1f km/h (%.1f forwards), yaw %.1f\n", name.c_str(),
                     v->SpeedKmh(), v->ForwardSpeedKmh(), go->transform()->eulerAngles().y);
    // Slow to just under 100 km/h, then hold it there, then brake fully.
    driver->controls = {};
    // Above 110 km/h it brakes at 0.6, from there it coasts, so the full braking starts close to
    // 100. A vehicle already at or below 100 skips this and brakes from the speed it has.
    for (int f = 0; f < 60 * 60 && v->SpeedKmh() > 100; ++f) {
        driver->controls.brake = v->SpeedKmh() > 110 ? 0.6f : 0.0f;
        engine.RunFrames(1, 1.0 / 60.0);
    }
    driver->controls = {};
    if (std::getenv("FIGURES_DEBUG"))
        std::fprintf(stderr, "%s braking from %.1f km/h (%.1f forwards), up %.2f\n", name.c_str(), v->SpeedKmh(),
                     v->ForwardSpeedKmh(), go->transform()->up().y);
    driver->controls.brake = 1;
    Vec3 start = go->transform()->position();
    float time = 0;
    for (int f = 0; f < 60 * 30; ++f) {
        engine.RunFrames(1, 1.0 / 60.0);
        time += 1.0f / 60.0f;
        // Forward speed is tested, so rolling backwards also counts as stopped. Without a stop
        // within 30 s both braking figures stay -1.
        if (v->ForwardSpeedKmh() <= 0.5f) {
            // The straight line between the two positions, not the length of the path driven.
            out.brakeDistance = Vec3::Distance(start, go->transform()->position());
            out.brakeTime = time;
            break;
        }
    }
    return out;
}

// A time of -1 means no lap was completed; largestRoll stays 0 for anything but a motorbike, which
// main uses to choose the cell's format.
struct Lap {
    float time = -1;
    float lowestUp = 1;
    float largestRoll = 0;
};

// The race settings are stored before the scene loads, and the player's vehicle is replaced after
// loading but before the first frame.
Lap MeasureLap(const std::string& vehicle, const std::string& track) {
    Lap out;
    App::MutableOptions().autoplay = true;
    Prefs::SetString("RaceType", "Circuit");
    Prefs::SetInt("Opponents", 1);
    Prefs::SetInt("Laps", 1);
    Engine engine;
    std::string error;
    engine.SetBuildList(SceneLoader::ReadBuildList(error));
    if (!engine.LoadSceneNow(engine.BuildIndexOf(track))) return out;
    Brumo::RaceManager* rm = Brumo::RaceManager::instance.get();
    if (!rm) return out;
    rm->playerCar.path = "PlayerVehicles/" + vehicle;
    // Gives up after 240 simulated seconds; the time is then -1, but the tilt and roll seen so far
    // are still returned.
    for (int f = 0; f < 60 * 240; ++f) {
        engine.RunFrames(1, 1.0 / 60.0);
        for (auto* s : FindObjectsOfType<Brumo::Statistics>()) {
            if (!s->IsPlayer()) continue;
            Transform* tr = s->transform();
            // The dot product of two unit vectors is the cosine of the tilt: 0.5 means leaning 60
            // degrees.
            out.lowestUp = std::min(out.lowestUp, Vec3::Dot(tr->up(), Vec3::up()));
            if (Vehicle* v = s->GetComponent<Vehicle>(); v && v->isMotorbike()) {
                float roll = tr->eulerAngles().z;
                // Folds the angle so that leaning to either side counts alike: 350 becomes 10.
                roll = roll > 180 ? 360 - roll : roll;
                out.largestRoll = std::max(out.largestRoll, roll);
            }
            if (s->finishedRace || s->bestLapCounter > 0) {
                out.time = s->bestLapCounter;
                return out;
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    Resources::SetRoot(RAMPLINE_ASSETS);
    // mkdtemp replaces the six X in place, so dir holds the real folder name afterwards. The race
    // settings written by MeasureLap go into this scratch store.
    std::string dir = (std::filesystem::temp_directory_path() / "rl-figures-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    if (!Prefs::Open(dir + "/prefs.db")) return 1;
    App::MutableOptions().autoplay = true;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) names.emplace_back(argv[i]);
    if (names.empty())
        for (const char* n : kVehicles) names.emplace_back(n);
    std::printf("| vehicle | 0-100 km/h | top speed | 100-0 km/h | SunsetOval | CanyonLoop | HarbourCircuit |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const std::string& n : names) {
        Straight s = MeasureStraight(n);
        std::printf("| %s | %.1f s | %.0f km/h | %.0f m, %.1f s |", n.c_str(), s.zeroTo100, s.top, s.brakeDistance,
                    s.brakeTime);
        for (const char* tr : kTracks) {
            Lap l = MeasureLap(n, tr);
            if (l.largestRoll > 0.0f)
                std::printf(" %.1f s (up ≥ %.2f, roll ≤ %.1f°) |", l.time, l.lowestUp, l.largestRoll);
            else
                std::printf(" %.1f s (up ≥ %.2f) |", l.time, l.lowestUp);
        }
        std::printf("\n");
        // Shows each finished row at once, as the next vehicle takes a while.
        std::fflush(stdout);
    }
    // The store is closed before its folder is deleted.
    Prefs::Close();
    std::filesystem::remove_all(dir);
    return 0;
}
