/*
 * Turns a recorded race into one checksummed byte string and back, and moves that string to and
 * from disk. Encode checks the replay, writes a plain header, lays each racer's controls and poses
 * out in columns of small differences, deflates them and appends a CRC-32. Decode goes the other
 * way and puts size, version, checksum and length tests before the steps that allocate or unpack.
 * The writer and reader share their validation rules and keep no state between calls, so a change
 * to the order or width of a stored field must be made on both sides. Write encodes before it
 * touches the disk, and Read hands a whole file to Decode.
 */
#include "replay/ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <new>

#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/Utf8.h"

#ifndef RAMPLINE_SIMULATION_ID
#error "RAMPLINE_SIMULATION_ID is set by CMakeLists.txt for rl_replay"
#endif

namespace Brumo::ReplayFile {

// ReadHeader accepts a file only when its stored id equals this one exactly.
std::string_view SimulationId() { return RAMPLINE_SIMULATION_ID; }

namespace {

// An array of eight characters with no terminating zero, so sizeof gives exactly the bytes stored
// in the file.
constexpr char kMagic[8] = {'R', 'L', 'R', 'E', 'P', 'L', 'A', 'Y'};
// magic, version, oldest reader, header length, body length, compressed body length
constexpr size_t kPrefixBytes = 8 + 2 + 2 + 4 + 4 + 4;
constexpr size_t kChecksumBytes = 4;
constexpr size_t kMaxHeaderBytes = 65535;
// Stored bytes of one racer-step before compression: 4 controls of 4 bytes, then 7 pose values of 1..5.
constexpr int64_t kControlBytesPerStep = 16;
constexpr int64_t kPoseValues = 7;
// Five bytes of 7 bits hold 35 bits. A second difference can reach 4 times a value's limit and
// ZigZag doubles it, so 8 times the largest stored position or rotation value must stay below
// 2^35; otherwise Encode would write numbers that Cursor::Varint refuses.
constexpr int64_t kMaxVarintBytes = 5;
constexpr int64_t kMaxBodyBytes = kMaxRacerSteps * (kControlBytesPerStep + kPoseValues * kMaxVarintBytes) + kMaxRacers;
// Counts on Drift being the last race type: one added after it is refused by CheckSettings until
// this line follows.
constexpr int32_t kRaceTypes = static_cast<int32_t>(RaceManager::RaceType::Drift) + 1;
// The position limit in stored units, for the reader's test of whole numbers; Quantise applies the
// same limit in metres.
constexpr int64_t kMaxPositionValue = static_cast<int64_t>(kMaxCoordinate / kPositionUnit);
// zlib's default level: on a recorded race level 9 takes six times as long for files 1% smaller.
constexpr int kCompressionLevel = 6;
// A racer's flags in the header.
constexpr uint32_t kFlagPlayer = 1;
constexpr uint32_t kFlagAiDriven = 2;   // format 2
constexpr uint32_t kFlagNoControls = 4; // format 2: the controls are not stored (held at rest in the body)

// --- writing -----------------------------------------------------------------------------------------

void PutU8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xff)); }
// Low byte first, whatever the machine's own byte order: 0x1234 is stored as 34 12. PutU8 masks
// its argument, so the higher bits passed along do no harm, and the wider writers build on the
// same order.
void PutU16(std::string& out, uint32_t v) {
    PutU8(out, v);
    PutU8(out, v >> 8);
}
void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v);
    PutU16(out, v >> 16);
}
void PutU64(std::string& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}
// Overwrites four bytes already in the string, in PutU32's order. The caller makes sure that at +
// 4 lies within it.
void SetU32(std::string& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}
// The length takes a single byte, so a name above 255 bytes would be stored with a wrong length.
// Encode runs CheckSettings first, which caps each name at kMaxNameBytes.
void PutName(std::string& out, std::string_view s) {
    PutU8(out, static_cast<uint32_t>(s.size()));
    out.append(s);
}
// Folds the sign into the lowest bit so that small changes either way become small numbers: 0, -1,
// 1, -2 turn into 0, 1, 2, 3. For -3 the shift gives -6, and the XOR with all ones gives 5.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// The inverse: 5 is halved to 2, its low bit makes the mask -1, and 2 XOR -1 is -3.
int64_t UnZigZag(uint64_t z) { return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1); }
// Seven bits a byte, lowest first, with the top bit set while more follow: 300 is written as AC
// 02, and values below 128 take one byte.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// What a pose value stores: the whole value at a keyframe, the change since the last step right after
// one, and elsewhere the change of that change (what is left once the last step's motion is carried on).
int64_t Residual(const int64_t* v, int64_t i) {
    // The phase restarts at each keyframe, so no value before the last keyframe is needed and the
    // index never falls below 0. With a keyframe at the first, the values 100, 103, 106, 110 store
    // 100, 3, 0, 1: steady motion costs zeros.
    const int64_t phase = i % kKeyframeSteps;
    if (phase == 0) return v[i];
    if (phase == 1) return v[i] - v[i - 1];
    return v[i] - 2 * v[i - 1] + v[i - 2];
}
// The exact inverse of Residual. It reads the values before i, so a column has to be restored in
// order from its start: 100, 3, 0, 1 gives 100, 103, 106, 110.
int64_t Restore(int64_t residual, const int64_t* v, int64_t i) {
    const int64_t phase = i % kKeyframeSteps;
    if (phase == 0) return residual;
    if (phase == 1) return residual + v[i - 1];
    return residual + 2 * v[i - 1] - v[i - 2];
}

// Names of tracks and vehicle templates: letters, digits, '_' and '-', in segments separated by '/'
// (template paths), none empty; nothing that could climb out of the assets or confuse a log line.
bool IsName(std::string_view s, bool allowPath) {
    if (s.empty() || s.size() > kMaxNameBytes) return false;
    // Starting as if a slash came before makes a leading slash count as an empty segment, by the
    // same test that refuses a double one. A trailing slash is caught by the return.
    char prev = '/';
    for (char c : s) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '/' && (!allowPath || prev == '/')) return false;
        if (!plain && c != '/') return false;
        prev = c;
    }
    return prev != '/';
}

// A name as it may appear in a message: valid UTF-8, no control bytes, not too long.
std::string Shown(std::string_view s) {
    // Cut first and sanitised after, because the cut can fall inside a multi-byte character. The
    // replacements below touch ASCII bytes alone, so they cannot break a longer character.
    std::string out = Utf8::Sanitized(s.substr(0, kMaxNameBytes));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '?';
    return s.size() > kMaxNameBytes ? out + "..." : out;
}

bool ValidControls(const VehicleControls& c) {
    // NaN compares unequal to its sanitised 0, so this refuses non-finite values too.
    return c == c.Sanitized();
}

// The header's rules, shared by the writer and the reader; "" when they hold.
std::string CheckSettings(const SavedReplay& r) {
    // The first broken rule is reported and the rest are not looked at. The writer calls this
    // before it narrows any value to its stored width, so what passes here also fits its field.
    if (r.simulation.empty() || r.simulation.size() > kMaxNameBytes || !Utf8::IsValid(r.simulation))
        return "hostile: simulation build id is empty, longer than 64 bytes or not UTF-8";
    if (!IsName(r.track, false)) return fmt::format("hostile: track scene name \"{}\" is not a scene name", Shown(r.track));
    const auto type = static_cast<int32_t>(r.raceType);
    if (type < 0 || type >= kRaceTypes) return fmt::format("hostile: race type {} (0 to {})", type, kRaceTypes - 1);
    if (r.laps < 1 || r.laps > 1000) return fmt::format("hostile: {} laps (1 to 1000)", r.laps);
    if (r.opponents < 0 || r.opponents > 99) return fmt::format("hostile: {} opponents (0 to 99)", r.opponents);
    if (r.difficulty < 0 || r.difficulty > 3) return fmt::format("hostile: difficulty {} (0 to 3)", r.difficulty);
    if (r.autopilotLevel < 1 || r.autopilotLevel > 3) return fmt::format("hostile: autopilot level {} (1 to 3)", r.autopilotLevel);
    if (r.stepMicroseconds < 1000 || r.stepMicroseconds > 100000)
        return fmt::format("hostile: physics step of {} µs (1000 to 100000)", r.stepMicroseconds);
    if (r.racers.empty() || r.racers.size() > static_cast<size_t>(kMaxRacers))
        return fmt::format("hostile: {} racers (1 to {})", r.racers.size(), kMaxRacers);
    // Slots count from 1, hence the extra entry. The range test in the loop has to come before the
    // array is indexed with a slot.
    bool slotTaken[kMaxRacers + 1] = {};
    int players = 0;
    for (size_t k = 0; k < r.racers.size(); ++k) {
        const SavedRacer& racer = r.racers[k];
        if (!IsName(racer.vehicle, true))
            return fmt::format("hostile: racer {}: vehicle template \"{}\" is not a template name", k, Shown(racer.vehicle));
        if (racer.gridSlot < 1 || racer.gridSlot > kMaxRacers)
            return fmt::format("hostile: racer {}: grid slot {} (1 to {})", k, racer.gridSlot, kMaxRacers);
        if (slotTaken[racer.gridSlot]) return fmt::format("hostile: racer {}: grid slot {} is taken twice", k, racer.gridSlot);
        slotTaken[racer.gridSlot] = true;
        // A replay without a player passes; the count goes up for player racers alone and the
        // second one is refused.
        if (racer.player && ++players > 1) return fmt::format("hostile: racer {}: a second player", k);
    }
    return {};
}

// A racer's poses as the 7 whole-number columns the body stores: position x y z, rotation x y z w.
std::string Quantise(const SavedRacer& racer, size_t k, std::vector<int64_t> (&columns)[kPoseValues]) {
    const size_t n = racer.poses.size();
    // The caller reuses the same columns for each racer, so they are sized anew to this racer's
    // steps and every entry is overwritten.
    for (auto& c : columns) c.resize(n);
    // Starting from the identity rotation gives the first step a w of zero or more: (0, 0, 0, -1)
    // is stored as (0, 0, 0, kRotationScale).
    int64_t prev[4] = {0, 0, 0, kRotationScale};
    for (size_t i = 0; i < n; ++i) {
        const ReplayPose& p = racer.poses[i];
        const double pos[3] = {p.position.x, p.position.y, p.position.z};
        for (int a = 0; a < 3; ++a) {
            // Tested before rounding, since llround has no defined result for NaN or for values
            // beyond its range.
            if (!std::isfinite(pos[a]) || std::fabs(pos[a]) > kMaxCoordinate)
                return fmt::format("racer {}, step {}: position ({}, {}, {}) is not finite or beyond {} m", k, i, pos[0], pos[1],
                                   pos[2], kMaxCoordinate);
            columns[a][i] = std::llround(pos[a] / kPositionUnit);
        }
        double q[4] = {p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w};
        const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Keeps the division below away from zero and from non-finite numbers. Other lengths are
        // accepted, as the rotation is normalised before it is stored.
        if (!std::isfinite(norm) || norm < 1e-6)
            return fmt::format("racer {}, step {}: rotation ({}, {}, {}, {}) is not a rotation", k, i, q[0], q[1], q[2], q[3]);
        int64_t qi[4];
        int64_t dot = 0;
        for (int a = 0; a < 4; ++a) {
            // After the division each component lies between -1 and 1, so the whole number stays
            // within kRotationScale, the limit ReadBody enforces.
            qi[a] = std::llround(q[a] / norm * kRotationScale);
            dot += qi[a] * prev[a];
        }
        // q and -q are the same rotation: keep the sign of the last step so the deltas stay small.
        for (int a = 0; a < 4; ++a) {
            // The dot product is complete before this loop starts, so either all four components
            // flip or none does. The sign kept in prev is the stored one, which carries the choice
            // on to the next step.
            if (dot < 0) qi[a] = -qi[a];
            prev[a] = qi[a];
            columns[3 + a][i] = qi[a];
        }
    }
    return {};
}

// --- reading -----------------------------------------------------------------------------------------

struct Cursor {
    // Borrowed bytes: the buffer has to outlive the cursor. The position never passes size,
    // because each read asks Has before it advances.
    const unsigned char* p;
    size_t size;
    size_t at = 0;

    // Written as a subtraction so that a huge n cannot wrap the sum; this relies on at never being
    // greater than size.
    bool Has(size_t n) const { return size - at >= n; }
    bool U8(uint32_t& v) {
        if (!Has(1)) return false;
        v = p[at++];
        return true;
    }
    bool U16(uint32_t& v) {
        if (!Has(2)) return false;
        v = p[at] | (static_cast<uint32_t>(p[at + 1]) << 8);
        at += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Has(4)) return false;
        v = 0;
        // Built from the highest byte down, so the result does not depend on the machine's byte
        // order.
        for (int k = 3; k >= 0; --k) v = (v << 8) | p[at + static_cast<size_t>(k)];
        at += 4;
        return true;
    }
    // When the second half is missing the first four bytes are already consumed, so a failed read
    // is final and the caller has to give up on the file.
    bool U64(uint64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!U32(lo) || !U32(hi)) return false;
        v = lo | (static_cast<uint64_t>(hi) << 32);
        return true;
    }
    // Checks that the bytes are there, not what they hold: up to 255 bytes of any value can come
    // back, and CheckSettings judges them once the header is read.
    bool Name(std::string& s) {
        uint32_t n = 0;
        if (!U8(n) || !Has(n)) return false;
        s.assign(reinterpret_cast<const char*>(p + at), n);
        at += n;
        return true;
    }
    // At most kMaxVarintBytes bytes; a longer one is corrupt.
    bool Varint(uint64_t& v) {
        // AC 02 gives 44 from the first byte and 2 << 7 = 256 from the second, 300 in all. The
        // largest shift is 28, so the result stays within 35 bits; a fifth byte that still
        // announces another ends in failure.
        v = 0;
        for (int k = 0; k < kMaxVarintBytes; ++k) {
            if (!Has(1)) return false;
            const uint64_t b = p[at++];
            v |= (b & 0x7f) << (7 * k);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
};

// The same CRC-32 serves Encode, Decode and Reseal. It covers every byte of the file before the
// checksum itself.
uint32_t Checksum(const char* data, size_t n) {
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data), n));
}

// The header block: settings and racers, with each racer's step count in `steps`.
std::string ReadHeader(Cursor& c, uint32_t version, SavedReplay& r, std::vector<uint32_t>& steps) {
    // Read and compared ahead of the other fields, so a file from another build is reported as
    // that and the rest of its header is not parsed.
    if (!c.Name(r.simulation)) return "truncated header";
    if (r.simulation != SimulationId())
        return fmt::format("recorded by another simulation build (\"{}\"; this build is \"{}\")", Shown(r.simulation), SimulationId());
    uint32_t type = 0, laps = 0, opponents = 0, difficulty = 0, step = 0, racers = 0;
    if (!c.Name(r.track) || !c.U8(type) || !c.U16(laps) || !c.U8(opponents) || !c.U8(difficulty) || !c.U64(r.seed) ||
        !c.U32(step) || !c.U8(racers))
        return "corrupt: the header ends early";
    r.raceType = static_cast<RaceManager::RaceType>(Numbers::Saturate<int32_t>(type));
    r.laps = Numbers::Saturate<int32_t>(laps);
    r.opponents = Numbers::Saturate<int32_t>(opponents);
    r.difficulty = Numbers::Saturate<int32_t>(difficulty);
    // A stored number above the signed range becomes the largest int32_t instead of a negative
    // one: 0xFFFFFFFF turns into 2147483647, which CheckSettings then refuses as too long a step.
    r.stepMicroseconds = Numbers::Saturate<int32_t>(step);
    // Tested here as well as in CheckSettings, because the count sizes the lists below before
    // CheckSettings runs.
    if (racers < 1 || racers > static_cast<uint32_t>(kMaxRacers)) return fmt::format("hostile: {} racers (1 to {})", racers, kMaxRacers);
    r.racers.resize(racers);
    steps.assign(racers, 0);
    int64_t total = 0;
    for (uint32_t k = 0; k < racers; ++k) {
        SavedRacer& racer = r.racers[k];
        uint32_t slot = 0, flags = 0;
        if (!c.Name(racer.vehicle) || !c.U8(slot) || !c.U8(flags) || !c.U32(steps[k])) return "corrupt: the header ends early";
        // Format 2 and later know three flag bits, 1 + 2 + 4 = 7; format 1 knows the player bit
        // alone.
        if (flags > (version >= 2 ? 7u : 1u)) return fmt::format("corrupt: racer {}: unknown flags {:#x}", k, flags);
        racer.gridSlot = static_cast<int32_t>(slot);
        racer.player = flags & kFlagPlayer;
        racer.aiDriven = flags & kFlagAiDriven;
        // The stored bit means that controls are absent, so a format 1 file, which cannot set it,
        // reads as having them.
        racer.controlsStored = !(flags & kFlagNoControls);
        if (steps[k] > static_cast<uint32_t>(kMaxStepsPerRacer))
            return fmt::format("hostile: racer {} has {} steps (at most {})", k, steps[k], kMaxStepsPerRacer);
        total = Numbers::SaturatingAdd<int64_t>(total, steps[k]);
    }
    // The total is settled before ReadBody allocates anything per step. Each racer can be within
    // its own limit while all of them together are not.
    if (total > kMaxRacerSteps) return fmt::format("hostile: {} racer-steps in all (at most {})", total, kMaxRacerSteps);
    // The level comes after the racers, as the last header field. Files older than format 3 keep
    // the default that Decode's reset put there, and CheckSettings tests that value too.
    if (version >= 3) {
        uint32_t autopilot = 0;
        if (!c.U8(autopilot)) return "corrupt: the header ends early";
        r.autopilotLevel = Numbers::Saturate<int32_t>(autopilot);
    }
    if (c.at != c.size) return fmt::format("corrupt: {} unread bytes after the header's racers", c.size - c.at);
    return CheckSettings(r);
}

std::string ReadBody(Cursor& c, SavedReplay& r, const std::vector<uint32_t>& steps) {
    // The whole numbers of the column being read, which Restore looks back into. It is reused for
    // every column of every racer.
    std::vector<int64_t> column;
    for (size_t k = 0; k < r.racers.size(); ++k) {
        SavedRacer& racer = r.racers[k];
        const size_t n = steps[k];
        racer.controls.assign(n, {});
        racer.poses.assign(n, {});
        // This one test covers the direct indexing of the four controls and the nitro bits below,
        // none of which asks the cursor again. For 10 steps it needs 160 + 2 = 162 bytes.
        if (!c.Has(4 * 4 * n + (n + 7) / 8)) return fmt::format("corrupt: racer {}'s controls end early", k);
        float VehicleControls::*fields[4] = {&VehicleControls::throttle, &VehicleControls::brake, &VehicleControls::handbrake,
                                             &VehicleControls::steering};
        for (float VehicleControls::*field : fields) {
            // One control is stored as n top bytes, then n second bytes, n third and n lowest, so
            // step i is gathered from four places n apart.
            const unsigned char* planes = c.p + c.at;
            uint32_t bits = 0;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t z = (static_cast<uint32_t>(planes[i]) << 24) | (static_cast<uint32_t>(planes[n + i]) << 16) |
                                   (static_cast<uint32_t>(planes[2 * n + i]) << 8) | planes[3 * n + i];
                // Unsigned addition wraps just as the writer's subtraction did, so the float's
                // bits come back exactly. The sum starts at 0, which makes the first change the
                // whole first value.
                bits += static_cast<uint32_t>(UnZigZag(z));
                racer.controls[i].*field = std::bit_cast<float>(bits);
            }
            c.at += 4 * n;
        }
        // Step 10 is bit 2 of byte 1, the place Encode puts it.
        for (size_t i = 0; i < n; ++i) racer.controls[i].nitro = (c.p[c.at + i / 8] >> (i % 8)) & 1;
        // With 10 steps the second byte uses two bits and the other six must be zero. When n is a
        // multiple of 8 there is no partly used byte to look at.
        if (n % 8 && (c.p[c.at + n / 8] >> (n % 8)) != 0) return fmt::format("corrupt: racer {}'s nitro padding is not zero", k);
        c.at += (n + 7) / 8;
        for (size_t i = 0; i < n; ++i)
            if (!ValidControls(racer.controls[i]))
                return fmt::format("hostile: racer {}, step {}: controls not finite or out of range", k, i);
        // The placeholder controls had to be read to reach the poses. They are dropped afterwards
        // because Encode refuses a racer that is marked as storing none but has some.
        if (!racer.controlsStored) {
            for (size_t i = 0; i < n; ++i)
                if (!(racer.controls[i] == VehicleControls{}))
                    return fmt::format("corrupt: racer {} stores no controls, yet step {} holds some", k, i);
            racer.controls.clear();
        }

        // Positions go straight into the poses; rotations arrive as whole numbers (exact in a float) and
        // are scaled to unit length once all four components are in.
        column.resize(n);
        float* targets[kPoseValues];
        for (int a = 0; a < kPoseValues; ++a) {
            const int64_t limit = a < 3 ? kMaxPositionValue : kRotationScale;
            for (size_t i = 0; i < n; ++i) {
                uint64_t z = 0;
                if (!c.Varint(z)) return fmt::format("corrupt: racer {}'s poses end early or hold a bad number", k);
                // The two values it looks back at have passed the limit test, and a varint has at
                // most 35 bits, so this sum cannot overflow.
                const int64_t v = Restore(UnZigZag(z), column.data(), static_cast<int64_t>(i));
                if (v < -limit || v > limit)
                    return fmt::format("hostile: racer {}, step {}: {} beyond the stored range", k, i, a < 3 ? "position" : "rotation");
                column[i] = v;
                ReplayPose& p = racer.poses[i];
                // This order has to match Quantise's columns: position x y z, then rotation x y z
                // w.
                targets[0] = &p.position.x, targets[1] = &p.position.y, targets[2] = &p.position.z;
                targets[3] = &p.rotation.x, targets[4] = &p.rotation.y, targets[5] = &p.rotation.z, targets[6] = &p.rotation.w;
                *targets[a] = a < 3 ? static_cast<float>(static_cast<double>(v) * kPositionUnit) : static_cast<float>(v);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            Quat& q = racer.poses[i].rotation;
            const double x = q.x, y = q.y, z = q.z, w = q.w;
            // The length as a share of kRotationScale, so a unit rotation gives about 1; rounding
            // each component to a whole number moves it slightly, which the band allows for. An
            // all-zero rotation gives 0 and is refused before the division below.
            const double norm = std::sqrt(x * x + y * y + z * z + w * w) / kRotationScale;
            if (norm < 0.99 || norm > 1.01)
                return fmt::format("hostile: racer {}, step {}: rotation is not a unit quaternion (length {:.3f})", k, i, norm);
            const double s = 1.0 / (norm * kRotationScale);
            q = {static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s), static_cast<float>(w * s)};
        }
    }
    if (c.at != c.size) return fmt::format("corrupt: {} unread bytes after the poses", c.size - c.at);
    return {};
}

// Lets exceptions through and can leave the replay half filled when it returns false; Decode
// catches the first and wipes the second. Each false return has put its reason in why.
bool DecodeUnchecked(std::string_view bytes, SavedReplay& out, std::string& why) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Input shorter than the signature counts as truncated when it matches as far as it goes,
    // which includes an empty file. Otherwise it is not a replay at all.
    if (bytes.size() < sizeof kMagic) {
        why = std::memcmp(bytes.data(), kMagic, bytes.size()) == 0 ? "truncated: the file ends inside its header"
                                                                   : "not a replay file (no replay header)";
        return false;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        why = "not a replay file (no replay header)";
        return false;
    }
    Cursor prefix{p, bytes.size(), sizeof kMagic};
    uint32_t version = 0, oldestReader = 0;
    if (!prefix.U16(version) || !prefix.U16(oldestReader)) {
        why = "truncated: the file ends inside its header";
        return false;
    }
    // A newer version number alone is not refused: the file itself names the oldest reader that
    // still understands it. The second half turns away formats this reader no longer supports.
    if (oldestReader > kFormatVersion || version < kOldestReadVersion) {
        why = fmt::format("another format version: the file is format {} (readable from version {}); this game reads {} to {}",
                          version, oldestReader, kOldestReadVersion, kFormatVersion);
        return false;
    }
    uint32_t headerBytes = 0, bodyBytes = 0, packedBytes = 0;
    if (!prefix.U32(headerBytes) || !prefix.U32(bodyBytes) || !prefix.U32(packedBytes)) {
        why = "truncated: the file ends inside its header";
        return false;
    }
    if (headerBytes > kMaxHeaderBytes) {
        why = fmt::format("hostile: a header of {} bytes (at most {})", headerBytes, kMaxHeaderBytes);
        return false;
    }
    // The body's limit bounds the allocation below. The packed limit is zlib's own worst case for
    // that body length, so a larger claim cannot come from Encode.
    if (bodyBytes > kMaxBodyBytes || packedBytes > compressBound(bodyBytes)) {
        why = fmt::format("hostile: a body of {} bytes packed into {} (at most {} bytes)", bodyBytes, packedBytes, kMaxBodyBytes);
        return false;
    }
    // Summed in 64 bits, so the 32-bit lengths taken from the file cannot wrap it. The file has to
    // match this size exactly, neither shorter nor longer.
    const uint64_t expected = kPrefixBytes + uint64_t{headerBytes} + packedBytes + kChecksumBytes;
    if (bytes.size() < expected) {
        why = fmt::format("truncated: {} bytes where the file says {}", bytes.size(), expected);
        return false;
    }
    if (bytes.size() > expected) {
        why = fmt::format("corrupt: {} bytes after the end of the replay", bytes.size() - expected);
        return false;
    }
    // The result of the read needs no test, because the size check above has shown that the last
    // four bytes are there.
    Cursor tail{p, bytes.size(), static_cast<size_t>(expected - kChecksumBytes)};
    uint32_t stored = 0;
    tail.U32(stored);
    if (stored != Checksum(bytes.data(), static_cast<size_t>(expected - kChecksumBytes))) {
        why = "corrupt: checksum mismatch";
        return false;
    }

    // Bounded to the header's own bytes, so a wrong name length in it cannot read on into the
    // packed body.
    Cursor header{p + kPrefixBytes, headerBytes};
    std::vector<uint32_t> steps;
    why = ReadHeader(header, version, out, steps);
    if (!why.empty()) return false;
    // Each step stores its controls whole and 7 pose values of 1 to 5 bytes: the body's length is known
    // to lie in a range before a byte of it is unpacked.
    int64_t least = 0, most = 0;
    // A racer of 10 steps needs from 23 * 10 + 2 = 232 to 51 * 10 + 2 = 512 bytes. A body size
    // that disagrees with the step counts fails before its buffer is allocated.
    for (uint32_t n : steps) {
        least += (kControlBytesPerStep + kPoseValues) * n + (n + 7) / 8;
        most += (kControlBytesPerStep + kPoseValues * kMaxVarintBytes) * n + (n + 7) / 8;
    }
    if (bodyBytes < least || bodyBytes > most) {
        why = fmt::format("corrupt: a body of {} bytes for racers that need {} to {}", bodyBytes, least, most);
        return false;
    }
    std::string body(bodyBytes, '\0');
    uLongf unpacked = bodyBytes;
    uLong packed = packedBytes;
    const int z = uncompress2(reinterpret_cast<Bytef*>(body.data()), &unpacked,
                              reinterpret_cast<const Bytef*>(bytes.data() + kPrefixBytes + headerBytes), &packed);
    // zlib sets both lengths to what it really produced and consumed. Comparing both also refuses
    // a stream that ends early and leaves stray bytes in the packed block.
    if (z != Z_OK || unpacked != bodyBytes || packed != packedBytes) {
        why = fmt::format("corrupt: the body does not unpack ({})", z == Z_OK ? "wrong length" : zError(z));
        return false;
    }
    Cursor c{reinterpret_cast<const unsigned char*>(body.data()), body.size()};
    why = ReadBody(c, out, steps);
    return why.empty();
}

}  // namespace

// Fills bytes only after every check and the compression have succeeded, so a failed call leaves
// it empty. The first problem found is the one reported.
bool Encode(const SavedReplay& replay, std::string& bytes, std::string& error) {
    bytes.clear();
    error.clear();
    try {
        error = CheckSettings(replay);
        int64_t total = 0;
        // A broken setting already stops this loop through its condition. The equal-length test
        // matters later on, where controls are indexed by pose step.
        for (size_t k = 0; k < replay.racers.size() && error.empty(); ++k) {
            const SavedRacer& racer = replay.racers[k];
            if (racer.controlsStored && racer.controls.size() != racer.poses.size())
                error = fmt::format("racer {}: {} steps of controls but {} poses", k, racer.controls.size(), racer.poses.size());
            else if (!racer.controlsStored && !racer.controls.empty())
                error = fmt::format("racer {}: controls given for a racer that stores none", k);
            else if (racer.poses.size() > static_cast<size_t>(kMaxStepsPerRacer))
                error = fmt::format("racer {} has {} steps (at most {})", k, racer.poses.size(), kMaxStepsPerRacer);
            total += static_cast<int64_t>(racer.poses.size());
            for (size_t i = 0; i < racer.controls.size() && error.empty(); ++i)
                if (!ValidControls(racer.controls[i])) error = fmt::format("racer {}, step {}: controls not finite or out of range", k, i);
        }
        if (error.empty() && total > kMaxRacerSteps)
            error = fmt::format("{} racer-steps in all (at most {})", total, kMaxRacerSteps);
        if (!error.empty()) return false;

        std::string header;
        // The order and widths from here to the autopilot level are what ReadHeader expects; there
        // are no field tags to resynchronise on.
        PutName(header, replay.simulation);
        PutName(header, replay.track);
        PutU8(header, static_cast<uint32_t>(replay.raceType));
        PutU16(header, static_cast<uint32_t>(replay.laps));
        PutU8(header, static_cast<uint32_t>(replay.opponents));
        PutU8(header, static_cast<uint32_t>(replay.difficulty));
        PutU64(header, replay.seed);
        PutU32(header, static_cast<uint32_t>(replay.stepMicroseconds));
        PutU8(header, static_cast<uint32_t>(replay.racers.size()));
        for (const SavedRacer& racer : replay.racers) {
            PutName(header, racer.vehicle);
            PutU8(header, static_cast<uint32_t>(racer.gridSlot));
            PutU8(header, (racer.player ? kFlagPlayer : 0) | (racer.aiDriven ? kFlagAiDriven : 0) |
                              (racer.controlsStored ? 0 : kFlagNoControls));
            // Pose steps are counted, since a racer without stored controls has poses alone.
            PutU32(header, static_cast<uint32_t>(racer.poses.size()));
        }
        PutU8(header, static_cast<uint32_t>(replay.autopilotLevel));

        std::string body;
        std::vector<int64_t> columns[kPoseValues];
        for (size_t k = 0; k < replay.racers.size(); ++k) {
            const SavedRacer& racer = replay.racers[k];
            const size_t n = racer.poses.size();
            // A racer without stored controls is written as controls at rest.
            auto controlsAt = [&racer](size_t i) { return racer.controlsStored ? racer.controls[i] : VehicleControls{}; };
            // Each control as the step-to-step change of its bits, high bytes of every step first: a held
            // pedal is a run of zeros and a slowly moving one a run of small numbers, which deflate packs.
            const size_t at = body.size();
            // Room for all four controls is made at once and filled by index, because the four
            // bytes of a value land n apart. The nitro bits and poses that follow are simply
            // appended.
            body.resize(at + 16 * n);
            size_t plane = at;
            for (float VehicleControls::*field : {&VehicleControls::throttle, &VehicleControls::brake, &VehicleControls::handbrake,
                                                  &VehicleControls::steering}) {
                uint32_t prev = 0;
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t bits = std::bit_cast<uint32_t>(controlsAt(i).*field);
                    // The difference is taken on the bits as whole numbers, so no float arithmetic
                    // can round it. A throttle held at 1.0 has the bits 3F800000: the first step
                    // stores 7F000000 and each later one 0.
                    const auto z = static_cast<uint32_t>(ZigZag(static_cast<int32_t>(bits - prev)));
                    prev = bits;
                    for (size_t b = 0; b < 4; ++b) body[plane + b * n + i] = static_cast<char>((z >> (24 - 8 * b)) & 0xff);
                }
                plane += 4 * n;
            }
            std::string nitro((n + 7) / 8, '\0');
            for (size_t i = 0; i < n; ++i)
                if (controlsAt(i).nitro) nitro[i / 8] = static_cast<char>(nitro[i / 8] | (1 << (i % 8)));
            body += nitro;
            // Checks and converts all of the racer's poses before any of them is written; body is
            // local, so giving up here loses nothing.
            const std::string bad = Quantise(racer, k, columns);
            if (!bad.empty()) {
                error = bad;
                return false;
            }
            // One whole column after another, not step by step, which keeps similar numbers
            // together for deflate and matches the order ReadBody restores them in.
            for (const auto& column : columns)
                for (size_t i = 0; i < n; ++i) PutVarint(body, ZigZag(Residual(column.data(), static_cast<int64_t>(i))));
        }

        // The buffer takes zlib's worst case, compress2 replaces the number with the size really
        // used, and the buffer is then cut to it.
        uLongf packedBytes = compressBound(body.size());
        std::string packed(packedBytes, '\0');
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedBytes, reinterpret_cast<const Bytef*>(body.data()), body.size(),
                      kCompressionLevel) != Z_OK) {
            error = "the body could not be compressed";
            return false;
        }
        packed.resize(packedBytes);

        bytes.append(kMagic, sizeof kMagic);
        PutU16(bytes, kFormatVersion);
        PutU16(bytes, kOldestReaderOfWritten);
        PutU32(bytes, static_cast<uint32_t>(header.size()));
        PutU32(bytes, static_cast<uint32_t>(body.size()));
        PutU32(bytes, static_cast<uint32_t>(packed.size()));
        bytes += header;
        bytes += packed;
        // Has to come last: it covers the signature, lengths, header and packed body, so anything
        // added or changed after it would fail in Decode.
        PutU32(bytes, Checksum(bytes.data(), bytes.size()));
        return true;
    } catch (const std::exception& e) {
        bytes.clear();
        error = fmt::format("out of memory ({})", e.what());
        return false;
    }
}

// Replaces whatever the replay held, on failure too. The name goes in front of the error text and
// has no other effect.
bool Decode(std::string_view bytes, std::string_view name, SavedReplay& out, std::string& error) {
    out = SavedReplay{};
    std::string why;
    bool ok = false;
    try {
        ok = DecodeUnchecked(bytes, out, why);
    } catch (const std::exception& e) {
        why = fmt::format("out of memory ({})", e.what());
    }
    if (ok) {
        error.clear();
        return true;
    }
    out = SavedReplay{};
    // An empty simulation id fails CheckSettings, so the result of a failed read cannot be encoded
    // again by mistake.
    out.simulation.clear();
    error = fmt::format("{}: {}", name, why);
    return false;
}

// Makes the checksum match bytes that were changed in place. The stored lengths are not adjusted,
// and a string too short to hold a prefix and a checksum is left alone.
void Reseal(std::string& bytes) {
    if (bytes.size() < kPrefixBytes + kChecksumBytes) return;
    SetU32(bytes, bytes.size() - kChecksumBytes, Checksum(bytes.data(), bytes.size() - kChecksumBytes));
}

// Encodes first, so a replay that breaks a rule never touches the disk. The bytes then go to a
// temporary file that replaces the target in the last step, so a failed write leaves an earlier
// replay as it was.
bool Write(const std::string& path, const SavedReplay& replay, std::string* error) {
    std::string bytes, why;
    auto fail = [&](std::string message) {
        message = fmt::format("{}: replay not saved: {}", path, message);
        Log::Error(message);
        if (error) *error = message;
        return false;
    };
    if (!Encode(replay, bytes, why)) return fail(why);
    // Next to the target, so the rename stays within one folder and does not have to cross file
    // systems.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(fmt::format("cannot create {} ({})", temp, std::strerror(errno)));
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped.
        // An interrupted call is repeated, and a write of zero bytes counts as a failure, since it
        // would otherwise loop forever.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept before the clean-up calls, which can overwrite errno.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(fmt::format("cannot write {} ({})", temp, reason));
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(fmt::format("cannot flush {} ({})", temp, reason));
    }
    // Swaps the new file in as one step, once its contents have been flushed: readers of the path
    // find the old replay or the whole new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(fmt::format("cannot rename {} over it ({})", temp, reason));
    }
    // The rename itself lasts once the folder is flushed too (best effort: the file is complete either way).
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part, and its folder is then the current one.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (error) error->clear();
    return true;
}

// Judges the file's kind and size before allocating for it, then leaves the contents to Decode.
// Each failure is logged, and handed back too when the caller passed an error string.
bool Read(const std::string& path, SavedReplay& out, std::string* error) {
    out = SavedReplay{};
    auto fail = [&](std::string message) {
        out.simulation.clear();
        Log::Error(message);
        if (error) *error = message;
        return false;
    };
    // Opened without blocking, so a FIFO at the path is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(fmt::format("{}: cannot be read ({})", path, std::strerror(errno)));
    struct stat st {};
    // Asked of the open descriptor and not of the path, so the file examined is the one that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(fmt::format("{}: not a regular file", path));
    }
    // The size of a replay with every part at its limit. It bounds the allocation below before any
    // of the file is read.
    const uint64_t most = kPrefixBytes + kMaxHeaderBytes + compressBound(kMaxBodyBytes) + kChecksumBytes;
    if (static_cast<uint64_t>(st.st_size) > most) {
        ::close(fd);
        return fail(fmt::format("{}: hostile: {} bytes, more than any replay (at most {})", path, st.st_size, most));
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::exception&) {
        ::close(fd);
        return fail(fmt::format("{}: out of memory for {} bytes", path, st.st_size));
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            return fail(fmt::format("{}: cannot be read ({})", path, reason));
        }
        if (n == 0) break;  // the file shrank while it was read: decoded as what it is now
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // Drops the zero bytes left over when the file shrank, so Decode reports the missing end by
    // its size.
    bytes.resize(done);
    std::string why;
    // Decode has already put the path in front of the reason, so the message is passed on as it
    // is.
    if (!Decode(bytes, path, out, why)) return fail(why);
    if (error) error->clear();
    return true;
}

}  // namespace Brumo::ReplayFile
