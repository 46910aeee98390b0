#pragma once
// A race saved to a file: a versioned header (the simulation build, the track, the race settings and the
// racers), every racer's controls for every step, exactly, and every racer's pose for every step at the
// precision below. docs/ARCHITECTURE.md ("Replays") gives the layout byte by byte.
//
// Reading never throws and never trusts the file: a file of another format version or simulation build,
// a truncated or corrupt one (checksum) and a hostile one (absurd counts, huge poses, controls out of
// range, names that are not names) are refused with one message that names the file and what is wrong.
// Memory is bounded by the limits below before anything is allocated.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "race/RaceManager.h"
#include "vehicles/VehicleControls.h"

namespace Brumo {

// A racer's root pose in one step.
struct ReplayPose {
    Vec3 position;
    Quat rotation;
};

struct SavedRacer {
    std::string vehicle;    // vehicle template name, as the race spawned it ("PlayerVehicles/RaceCar")
    int32_t gridSlot = 1;   // 1..100, distinct per racer
    bool player = false;    // at most one racer per file
    // Driven by the AI's brain (every opponent, and the player's car under --autoplay): a re-simulation
    // lets the brain drive it again, so its controls need not be stored.
    bool aiDriven = false;
    // Whether `controls` holds the racer's controls. A racer without them has an empty `controls`
    // (the file holds them as controls at rest, which cost next to nothing once packed).
    bool controlsStored = true;
    std::vector<VehicleControls> controls;  // one per step, as the vehicle applied them (clamped)
    std::vector<ReplayPose> poses;          // one per step, as many as controls when they are stored
};

namespace ReplayFile {

// The simulation build this game was compiled as (CMakeLists.txt, RAMPLINE_SIMULATION_ID). A file of
// another one is refused: its controls would not drive the same race here.
std::string_view SimulationId();

}  // namespace ReplayFile

struct SavedReplay {
    std::string simulation{ReplayFile::SimulationId()};
    std::string track;  // the track's scene name
    RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
    int32_t laps = 3;        // 1..1000
    int32_t opponents = 3;   // 0..99
    int32_t difficulty = 0;  // 0 Custom, 1 Easy, 2 Meduim, 3 Hard
    // The level the player's car was driven at under --autoplay (1 Easy .. 3 Hard; format 3 on, earlier
    // files read as Medium): the re-run's autopilot must drive as the race's did.
    int32_t autopilotLevel = 2;
    uint64_t seed = 0;
    int32_t stepMicroseconds = 20000;  // the physics step, 1000..100000 µs
    std::vector<SavedRacer> racers;    // 1..100
};

namespace ReplayFile {

inline constexpr uint16_t kFormatVersion = 3;        // what this game writes
inline constexpr uint16_t kOldestReadVersion = 1;    // the oldest format this game still reads
// The oldest reader of what this game writes: format 2 added the racer flags "AI-driven" and "controls
// not stored", which a format 1 reader cannot know; format 3 the autopilot's level in the header.
inline constexpr uint16_t kOldestReaderOfWritten = 3;

// Precision of the stored poses. Positions are whole multiples of kPositionUnit metres (each axis within
// half a unit, 0.49 mm); rotations are unit quaternions whose components are whole multiples of
// 1/kRotationScale (within 0.01° of the recorded rotation).
inline constexpr double kPositionUnit = 1.0 / 1024.0;
inline constexpr int32_t kRotationScale = 32767;
inline constexpr double kMaxCoordinate = 100000.0;   // metres from the origin along any axis
inline constexpr double kRotationToleranceDegrees = 0.01;
inline constexpr int32_t kKeyframeSteps = 256;       // every 256th step of a pose is stored whole

inline constexpr int32_t kMaxRacers = 100;
inline constexpr int32_t kMaxStepsPerRacer = 360000;      // two hours at 50 steps per second
inline constexpr int64_t kMaxRacerSteps = 2000000;        // all racers together (10 racers for 66 min)
inline constexpr size_t kMaxNameBytes = 64;

// The file's bytes for `replay`; false with a message when the replay cannot be stored as it is (a pose
// that is not finite or beyond kMaxCoordinate, controls out of range, a bad name or count).
bool Encode(const SavedReplay& replay, std::string& bytes, std::string& error);
// Reads the file's bytes; `name` (the file's path) heads the message. On failure `out` is left empty.
bool Decode(std::string_view bytes, std::string_view name, SavedReplay& out, std::string& error);

// Writes atomically: a temporary file beside `path`, flushed, then renamed over it, so a crash or a full
// disk leaves either the old file or the new one. Failures are logged; `error` gets the message too.
bool Write(const std::string& path, const SavedReplay& replay, std::string* error = nullptr);
// Reads and decodes `path`; failures are logged and given in `error`.
bool Read(const std::string& path, SavedReplay& out, std::string* error = nullptr);

// Recomputes the checksum of a file's bytes in place (nothing for bytes too short to have one), so a
// test or the fuzzer can change a file and reach what lies behind the checksum.
void Reseal(std::string& bytes);

}  // namespace ReplayFile
}  // namespace Brumo
