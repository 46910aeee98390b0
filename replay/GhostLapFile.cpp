/*
 * Turns a ghost lap into the bytes of a checksummed file and back, and moves those bytes to and
 * from disk. Write encodes the lap first and touches the disk only if that worked; Read loads the
 * whole file into memory and hands it to Decode. Both directions use the same name and frame
 * tests, so the limits of what is stored and what is accepted stay in step. Nothing is kept
 * between calls, and a lap that is refused on reading leaves `out` empty.
 */
#include "replay/GhostLapFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

#include "platform/core/Utf8.h"

namespace Brumo::GhostLapFile {

namespace {
constexpr char kMagic[8] = {'R', 'L', 'G', 'H', 'O', 'S', 'T', '1'};
constexpr size_t kFixedBytes = 24;  // magic .. frame count
constexpr size_t kCarFrameBytes = 17 * 4;
constexpr size_t kBikeFrameBytes = 21 * 4;
constexpr size_t kChecksumBytes = 4;
// The largest lap the format allows: 24 + 2 × 65 + 90000 × 84 + 4 = 7560158 bytes. Read uses it to
// bound its buffer.
constexpr size_t kMostBytes = kFixedBytes + 2 * (1 + kMaxNameBytes) + kMaxFrames * kBikeFrameBytes + kChecksumBytes;

// Low byte first, by shifts, so the file is the same whatever the machine's byte order: 0x1234 is
// stored as 34 12.
void PutU16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}
void PutF(std::string& b, float v) { PutU32(b, std::bit_cast<uint32_t>(v)); }
// One length byte is enough only because the caller has already held the name to kMaxNameBytes.
void PutName(std::string& b, const std::string& s) {
    b.push_back(static_cast<char>(s.size()));
    b += s;
}

// Reads from a byte range, remembering whether it ran past the end.
struct Reader {
    std::string_view b;
    size_t at = 0;
    bool ok = true;
    // Subtracting cannot wrap, because `at` moves only after a check that succeeded and so never
    // passes the end; `at + n` could overflow for a large n.
    bool Has(size_t n) const { return ok && b.size() - at >= n; }
    uint32_t U(int bytes) {
        // After one failed read `ok` stays false and later reads give 0 without moving, so a
        // caller may read several fields and test `ok` once.
        if (!Has(static_cast<size_t>(bytes))) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended
        // and set the higher bits of v.
        for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + k])) << (8 * k);
        at += static_cast<size_t>(bytes);
        return v;
    }
    float F() { return std::bit_cast<float>(U(4)); }
    std::string Name() {
        const size_t n = U(1);
        if (!Has(n)) {
            ok = false;
            return {};
        }
        std::string s(b.substr(at, n));
        at += n;
        return s;
    }
};

bool SceneName(const std::string& s) {
    // The name becomes part of a file name in PathFor, so neither a slash nor a dot is accepted.
    if (s.empty() || s.size() > kMaxNameBytes) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}
bool VehicleName(const std::string& s) {
    if (s.size() > kMaxNameBytes) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == ' ' || c == '.'))
            return false;
    return true;
}
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool UnitRotation(const Quat& q) {
    // A NaN or infinite component makes the length non-finite too, so the components need no test
    // of their own. A length of 0.995 passes and 1.02 does not.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::isfinite(len) && std::fabs(len - 1.0f) <= 0.01f;
}
bool Unit01(float v) { return v >= 0.0f && v <= 1.0f; }
// What is wrong with one frame; empty when nothing.
std::string FrameFault(const VehicleState& s, const MotorbikeChassisState* chassis) {
    if (!Finite(s.Position) || !Finite(s.Velocity) || !Finite(s.AngularVelocity)) return "a pose that is not finite";
    if (!UnitRotation(s.Rotation)) return "a rotation that is not a unit quaternion";
    // The ranges are written as negated "inside" tests because comparisons with NaN are false: a
    // NaN control is refused, where `Steer < -1 || Steer > 1` would let it through.
    if (!Unit01(s.Throttle) || !Unit01(s.Brake) || !Unit01(s.Handbrake) || !(s.Steer >= -1.0f && s.Steer <= 1.0f))
        return "controls out of range";
    if (chassis && !UnitRotation(chassis->chassisRot)) return "a chassis rotation that is not a unit quaternion";
    return {};
}
uint32_t Crc(std::string_view b) {
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}
}  // namespace

std::string PathFor(const std::string& dataFolder, const std::string& track) {
    return (std::filesystem::path(dataFolder) / ("best-lap-" + track + ".ghost")).string();
}

bool Encode(const GhostLap& lap, std::string& bytes, std::string& error) {
    bytes.clear();
    const int32_t n = lap.frames.size();
    // These tests run before the first byte is appended, so a lap refused here leaves `bytes`
    // empty. The comma form sets the message and returns false in one statement.
    if (!SceneName(lap.track)) return error = "the track name is not a scene name", false;
    if (!VehicleName(lap.vehicle)) return error = "the vehicle name is not a template name", false;
    if (n < 2 || n > kMaxFrames) return error = fmt::format("{} frames (2 to {})", n, kMaxFrames), false;
    if (!(std::isfinite(lap.lapTime) && lap.lapTime > 0)) return error = "the lap time is not a time", false;
    if (lap.stepMicroseconds < 1000 || lap.stepMicroseconds > 100000) return error = "the physics step is out of range", false;
    const bool bike = lap.frames.motorbike();
    bytes.append(kMagic, sizeof kMagic);
    PutU16(bytes, kFormatVersion);
    PutU16(bytes, bike ? 1 : 0);
    PutU32(bytes, static_cast<uint32_t>(lap.stepMicroseconds));
    PutF(bytes, lap.lapTime);
    PutU32(bytes, static_cast<uint32_t>(n));
    PutName(bytes, lap.track);
    PutName(bytes, lap.vehicle);
    for (int32_t i = 0; i < n; ++i) {
        const VehicleState& s = *lap.frames.State(i);
        const MotorbikeChassisState* c = lap.frames.Chassis(i);
        // A bad frame in the middle drops what was already written, so the caller does not get
        // half a lap.
        if (std::string fault = FrameFault(s, c); !fault.empty()) {
            bytes.clear();
            return error = fmt::format("frame {}: {}", i, fault), false;
        }
        // This order is the file format: Decode rebuilds the frame from the same positions, v[0]
        // to v[16]. A change here needs the same change there, in the frame sizes and in
        // kFormatVersion.
        for (float v : {s.Position.x, s.Position.y, s.Position.z, s.Rotation.x, s.Rotation.y, s.Rotation.z, s.Rotation.w,
                        s.Velocity.x, s.Velocity.y, s.Velocity.z, s.AngularVelocity.x, s.AngularVelocity.y,
                        s.AngularVelocity.z, s.Throttle, s.Brake, s.Handbrake, s.Steer})
            PutF(bytes, v);
        // The chassis floats must agree with the flag written above, since Decode picks 84 or 68
        // bytes per frame from the flag alone.
        if (c)
            for (float v : {c->chassisRot.x, c->chassisRot.y, c->chassisRot.z, c->chassisRot.w}) PutF(bytes, v);
    }
    // The checksum is computed before PutU32 appends it, so it covers everything except itself.
    PutU32(bytes, Crc(bytes));
    return true;
}

bool Decode(std::string_view bytes, std::string_view name, const std::string& track, int32_t stepMicroseconds,
            GhostLap& out, std::string& error) {
    out = GhostLap{};
    auto fail = [&](const std::string& why) {
        out = GhostLap{};
        error = fmt::format("{}: {}", name, why);
        return false;
    };
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a stored lap (no lap header)");
    // At least 30 bytes: the fixed fields, two empty names and the checksum. The fixed reads below
    // therefore cannot run out.
    if (bytes.size() < kFixedBytes + 2 + kChecksumBytes) return fail("truncated: the file ends inside its header");
    // Starts after the magic and stops before the checksum, so a wrong name length cannot reach
    // into it.
    Reader r{bytes.substr(0, bytes.size() - kChecksumBytes), sizeof kMagic};
    const uint32_t version = r.U(2);
    if (version != kFormatVersion) return fail(fmt::format("another format version ({}; this game reads {})", version, kFormatVersion));
    const uint32_t flags = r.U(2);
    const uint32_t step = r.U(4);
    const float lapTime = r.F();
    const uint32_t frames = r.U(4);
    if (flags > 1) return fail(fmt::format("hostile: unknown flags {:#x}", flags));
    // The count is bounded before it is multiplied into a size below.
    if (frames < 2 || frames > static_cast<uint32_t>(kMaxFrames))
        return fail(fmt::format("hostile: {} frames (2 to {})", frames, kMaxFrames));
    const bool bike = flags & 1;
    const std::string trackName = r.Name();
    const std::string vehicle = r.Name();
    if (!r.ok) return fail("truncated: the file ends inside its header");
    const size_t frameBytes = bike ? kBikeFrameBytes : kCarFrameBytes;
    // For example, a car lap of 1000 frames with names of 5 and 3 bytes has r.at = 24 + 6 + 4 =
    // 34, so the file must be 34 + 68000 + 4 = 68038 bytes.
    const size_t want = r.at + static_cast<size_t>(frames) * frameBytes + kChecksumBytes;
    if (bytes.size() < want) return fail(fmt::format("truncated: {} bytes where the file says {}", bytes.size(), want));
    if (bytes.size() > want) return fail(fmt::format("corrupt: {} bytes after the end of the lap", bytes.size() - want));
    Reader tail{bytes.substr(bytes.size() - kChecksumBytes), 0};
    // Tested after the size, so that a cut file is reported as truncated, and before the values,
    // so that damage is not reported as a strange name. A match does not prove the values
    // sensible; they are still tested below.
    if (tail.U(4) != Crc(bytes.substr(0, bytes.size() - kChecksumBytes))) return fail("corrupt: checksum mismatch");
    if (!SceneName(trackName)) return fail(fmt::format("hostile: track name \"{}\" is not a scene name", Utf8::Sanitized(trackName)));
    if (!VehicleName(vehicle)) return fail("hostile: the vehicle name is not a template name");
    if (trackName != track) return fail(fmt::format("a lap of {}, not of {}", trackName, track));
    // A frame stands for one physics step: 1000 frames last 20 s at 20000 µs, but would pass in 10
    // s at 10000 µs.
    if (static_cast<int32_t>(step) != stepMicroseconds)
        return fail(fmt::format("recorded at a physics step of {} µs; this game steps {} µs", step, stepMicroseconds));
    if (!(std::isfinite(lapTime) && lapTime > 0)) return fail("hostile: the lap time is not a time");

    RacerFrames lap(bike, kMaxFrames);
    lap.Reserve(static_cast<int32_t>(frames));
    for (uint32_t i = 0; i < frames; ++i) {
        float v[21];
        // Fills 17 floats for a car and 21 for a motorbike; the last four stay unset for a car and
        // are not read. The size check above guarantees the bytes, so `r.ok` needs no further
        // test.
        for (size_t k = 0; k < frameBytes / 4; ++k) v[k] = r.F();
        VehicleState s{{v[0], v[1], v[2]}, {v[3], v[4], v[5], v[6]}, {v[7], v[8], v[9]}, {v[10], v[11], v[12]},
                       v[13], v[14], v[15], v[16]};
        MotorbikeChassisState c{bike ? Quat{v[17], v[18], v[19], v[20]} : Quat::identity()};
        if (std::string fault = FrameFault(s, bike ? &c : nullptr); !fault.empty())
            return fail(fmt::format("hostile: frame {}: {}", i, fault));
        lap.Append(s, c);
    }
    // `out` is filled only once every frame has passed.
    out.track = trackName;
    out.vehicle = vehicle;
    out.stepMicroseconds = static_cast<int32_t>(step);
    out.lapTime = lapTime;
    out.frames = std::move(lap);
    return true;
}

ReadResult Read(const std::string& path, const std::string& track, int32_t stepMicroseconds, GhostLap& out,
                std::string& error) {
    out = GhostLap{};
    // Opened without blocking, so that a FIFO at the path is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // No stored lap yet is an ordinary case, so no message is set.
        if (errno == ENOENT) return ReadResult::Missing;
        error = fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
        return ReadResult::Unreadable;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file tested is the one that is read. A
    // folder can be opened read-only and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = fmt::format("{}: not a regular file", path);
        return ReadResult::Unreadable;
    }
    if (static_cast<uint64_t>(st.st_size) > kMostBytes) {
        ::close(fd);
        error = fmt::format("{}: hostile: {} bytes, more than any stored lap (at most {})", path, st.st_size, kMostBytes);
        return ReadResult::Refused;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is made before close, which may change errno.
            error = fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // If the file shrank while it was read, the unread tail is cut off, so Decode sees the real
    // length and not zero padding.
    bytes.resize(done);
    return Decode(bytes, path, track, stepMicroseconds, out, error) ? ReadResult::Read : ReadResult::Refused;
}

std::string KeepAside(const std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        std::string aside = fmt::format("{}.bad-{}", path, n);
        struct stat st {};
        // rename would replace an existing file, so taken names are skipped: with .bad-1 and
        // .bad-2 present the file becomes .bad-3. lstat also counts a dangling link as taken.
        if (::lstat(aside.c_str(), &st) == 0) continue;
        return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
    }
    return {};
}

bool Write(const std::string& path, const GhostLap& lap, std::string& error) {
    std::string bytes;
    if (!Encode(lap, bytes, error)) return false;
    // In the same folder as the target, so the rename stays within one directory. O_TRUNC below
    // empties any leftover from an interrupted write.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return error = fmt::format("cannot create {} ({})", temp, std::strerror(errno)), false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure; otherwise the loop could spin without progress.
        if (n <= 0) {
            error = fmt::format("cannot write {} ({})", temp, std::strerror(errno));
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that after a power cut the final name does not
    // stand for contents that never reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = fmt::format("cannot flush {} ({})", temp, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename swaps the file in one step: a reader finds the old lap or the new one, and if it
    // fails the old lap is still there.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = fmt::format("cannot rename {} over it ({})", temp, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace Brumo::GhostLapFile
