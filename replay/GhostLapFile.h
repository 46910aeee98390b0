#pragma once
// The personal best time-trial lap of a track, kept in the data folder beside the store that holds the
// track's best time ("best-lap-<Track>.ghost"), so that a later time trial on the track races it from the
// line. A small format of its own: every frame exactly as the ghost recorded it (a ghost is played from
// its frames, never re-simulated), with a checksum.
//
//   offset  bytes  field (numbers little-endian)
//   0       8      magic "RLGHOST1"
//   8       2      format version (1)
//   10      2      flags: bit 0 the frames carry a motorbike's chassis rotation; other bits 0
//   12      4      physics step the lap was recorded at, microseconds (1000..100000)
//   16      4      lap time, seconds (float; finite, above 0)
//   20      4      frames N (2..kMaxFrames)
//   24      1 + n  track scene name (1..64 bytes of A-Z a-z 0-9 _ -)
//   ...     1 + n  the vehicle the lap was driven with (informative; 0..64 bytes of A-Z a-z 0-9 _ - / . and space)
//   ...     N × F  frames: position (3 floats), rotation (4, x y z w), velocity (3), angular velocity (3),
//                  throttle, brake, handbrake, steer; a motorbike's then the chassis rotation (4).
//                  F = 68 bytes, 84 with the chassis
//   ...     4      CRC-32 (zlib's) of every byte before it
//
// Reading never throws and trusts nothing: another magic or version, a size that is not what the header
// says, a checksum mismatch, counts past the limits, poses that are not finite or not unit rotations,
// controls out of range, another track or another physics step are refused with one message that
// starts with the file's path.
#include <cstdint>
#include <string>
#include <string_view>

#include "replay/ReplayRecording.h"

namespace Brumo {

struct GhostLap {
    std::string track;             // scene name
    std::string vehicle;           // template the lap was driven with
    int32_t stepMicroseconds = 20000;
    float lapTime = 0;             // seconds
    RacerFrames frames;            // one per physics step of the lap
};

namespace GhostLapFile {

inline constexpr uint16_t kFormatVersion = 1;
inline constexpr int32_t kMaxFrames = 90000;  // half an hour at 50 steps per second
inline constexpr size_t kMaxNameBytes = 64;

// "DIR/best-lap-<track>.ghost"
std::string PathFor(const std::string& dataFolder, const std::string& track);

// The file's bytes; false with a message for a lap that cannot be stored as it is.
bool Encode(const GhostLap& lap, std::string& bytes, std::string& error);
// Reads a file's bytes; `name` (the path) heads the message. `track` and `stepMicroseconds` are what the
// race expects.
bool Decode(std::string_view bytes, std::string_view name, const std::string& track, int32_t stepMicroseconds,
            GhostLap& out, std::string& error);

enum class ReadResult { Read, Missing, Refused, Unreadable };
// Reads `path`: Missing when there is no file; Unreadable (with the reason) when it cannot be read (a
// folder, permissions); Refused (with the reason) when its bytes are not a good lap of this track.
ReadResult Read(const std::string& path, const std::string& track, int32_t stepMicroseconds, GhostLap& out,
                std::string& error);
// Moves a refused file aside ("<path>.bad-<n>", the first free n) and returns the new path; empty when it
// could not be moved.
std::string KeepAside(const std::string& path);
// Writes atomically (a temporary file beside it, flushed, renamed over it); false with the reason.
bool Write(const std::string& path, const GhostLap& lap, std::string& error);

}  // namespace GhostLapFile
}  // namespace Brumo
