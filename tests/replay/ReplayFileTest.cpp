// The replay file: round trips (controls exact, poses within the stated precision), the atomic writer,
// what the writer refuses to store, and every class of bad file the reader refuses, with its message.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/Log.h"
#include "replay/ReplayFile.h"
#include "tests/replay/ReplayTestData.h"

namespace {

namespace fs = std::filesystem;
namespace RF = Brumo::ReplayFile;
using Brumo::SavedRacer;
using Brumo::SavedReplay;
using replaytest::MadeUpReplay;

// Takes made-up races through the replay writer and reader and compares both ends. Encoded gives
// valid file bytes; the reader tests change them through Layout, Spliced, Patched and Repacked,
// then renew the checksum where a later check is the one under test. TinyBody writes an unpacked
// body by hand, which pins the layout independently of the writer. ExpectSameReplay judges a round
// trip: controls bit for bit, poses within the format's precision. The disk tests add what memory
// cannot show, such as the temporary file, the old file kept after a refusal, and paths that are
// not regular files.
std::string Encoded(const SavedReplay& r) {
    std::string bytes, error;
    EXPECT_TRUE(RF::Encode(r, bytes, error)) << error;
    return bytes;
}

// Controls bit for bit (a -0 stays -0), nitro included.
void ExpectSameControls(const VehicleControls& a, const VehicleControls& b, size_t k, size_t i) {
    // Compared as bit patterns because == calls -0 and 0 equal, which would hide a lost sign. The
    // racer k and the step i serve only the failure message.
    EXPECT_EQ(std::bit_cast<uint32_t>(a.throttle), std::bit_cast<uint32_t>(b.throttle)) << "racer " << k << " step " << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.brake), std::bit_cast<uint32_t>(b.brake)) << "racer " << k << " step " << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.handbrake), std::bit_cast<uint32_t>(b.handbrake)) << "racer " << k << " step " << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(a.steering), std::bit_cast<uint32_t>(b.steering)) << "racer " << k << " step " << i;
    EXPECT_EQ(a.nitro, b.nitro) << "racer " << k << " step " << i;
}

// Within the stated precision: half a position unit per axis (and the float's own rounding), and the
// rotation tolerance as the angle between the two rotations.
::testing::AssertionResult WithinPrecision(const Brumo::ReplayPose& want, const Brumo::ReplayPose& got) {
    // Each axis may be off by half a unit, the most that rounding to whole units can cost, plus a
    // share of its own size for the float that holds the result. At 99999.9 that share is about
    // 0.012, far more than the half unit of about 0.0005.
    const float w[3] = {want.position.x, want.position.y, want.position.z}, g[3] = {got.position.x, got.position.y, got.position.z};
    for (int a = 0; a < 3; ++a) {
        const double tol = RF::kPositionUnit / 2 + std::fabs(w[a]) * 1.2e-7;
        if (std::fabs(static_cast<double>(w[a]) - g[a]) > tol)
            return ::testing::AssertionFailure() << "axis " << a << ": " << w[a] << " came back as " << g[a];
    }
    // The angle between the rotations, from the distance between the quaternions (sign-aligned), which
    // unlike the arccosine of their dot product stays exact for tiny angles.
    const Quat& p = want.rotation;
    const Quat& q = got.rotation;
    // The wanted rotation is brought to unit length first, because a test may store one that is
    // not: (0, 0, 0, 2) has to come back as (0, 0, 0, 1).
    const double pn = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z + double(p.w) * p.w);
    const double pu[4] = {p.x / pn, p.y / pn, p.z / pn, p.w / pn}, qu[4] = {q.x, q.y, q.z, q.w};
    // A quaternion and its negative are the same rotation. A negative dot product means the two
    // have opposite signs, so one is flipped before the distance is taken; otherwise equal
    // rotations would seem as far apart as possible.
    const double sign = pu[0] * qu[0] + pu[1] * qu[1] + pu[2] * qu[2] + pu[3] * qu[3] < 0 ? -1 : 1;
    double d2 = 0;
    for (int a = 0; a < 4; ++a) d2 += (pu[a] - sign * qu[a]) * (pu[a] - sign * qu[a]);
    // Two unit quaternions whose rotations differ by an angle t lie 2 sin(t / 4) apart, hence four
    // times the arcsine of half the distance. A distance of 0.001 gives 0.002 radians, about 0.11
    // degrees. The min keeps rounding from pushing the argument above 1, where asin has no value.
    const double degrees = 4 * std::asin(std::min(std::sqrt(d2) / 2, 1.0)) * 180 / 3.14159265358979;
    if (degrees > RF::kRotationToleranceDegrees) return ::testing::AssertionFailure() << "rotation off by " << degrees << " degrees";
    // The angle above takes the read quaternion as unit length, so its length is checked as well.
    const double qn = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (std::fabs(qn - 1) > 1e-5) return ::testing::AssertionFailure() << "rotation of length " << qn;
    return ::testing::AssertionSuccess();
}

// Compares the race settings, then racer by racer. The ASSERTs on sizes come before the loops
// because the loops index both sides; a fatal failure leaves this function but not the test that
// called it. The autopilot level, aiDriven and controlsStored are not compared here, so a test
// that cares about them checks them itself.
void ExpectSameReplay(const SavedReplay& want, const SavedReplay& got) {
    EXPECT_EQ(got.simulation, want.simulation);
    EXPECT_EQ(got.track, want.track);
    EXPECT_EQ(got.raceType, want.raceType);
    EXPECT_EQ(got.laps, want.laps);
    EXPECT_EQ(got.opponents, want.opponents);
    EXPECT_EQ(got.difficulty, want.difficulty);
    EXPECT_EQ(got.seed, want.seed);
    EXPECT_EQ(got.stepMicroseconds, want.stepMicroseconds);
    ASSERT_EQ(got.racers.size(), want.racers.size());
    for (size_t k = 0; k < want.racers.size(); ++k) {
        const SavedRacer& w = want.racers[k];
        const SavedRacer& g = got.racers[k];
        EXPECT_EQ(g.vehicle, w.vehicle);
        EXPECT_EQ(g.gridSlot, w.gridSlot);
        EXPECT_EQ(g.player, w.player);
        ASSERT_EQ(g.controls.size(), w.controls.size());
        ASSERT_EQ(g.poses.size(), w.poses.size());
        // Runs over the controls, so a racer that stores none gets no comparison of its poses here
        // beyond their number.
        for (size_t i = 0; i < w.controls.size(); ++i) {
            ExpectSameControls(w.controls[i], g.controls[i], k, i);
            ASSERT_TRUE(WithinPrecision(w.poses[i], g.poses[i])) << "racer " << k << " step " << i;
        }
    }
}

class ReplayFileTest : public ::testing::Test {
protected:
    // The process id and the test's name make the folder its own, so tests running side by side do
    // not meet. It is removed before it is made, in case an earlier process with the same id left
    // one behind.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rl-replay-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Binary mode and stream buffer iterators take the bytes as they are, with no whitespace
    // skipped. A file that cannot be opened gives an empty string.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir_;
};

// With 1300 steps the keyframes fall on 0, 256, 512, 768, 1024 and 1280, and the nitro bits fill
// 162 bytes and half of another. The settings sit at or near the top of what they may be: 1000
// laps and grid slot 100 are the largest accepted, and a seed of all ones would show a cut in its
// 64 bits.
TEST_F(ReplayFileTest, ACarAndAMotorbikeRaceComesBackFromDisk) {
    // 1300 steps: several keyframes (every 256th step), a nitro byte that is not full.
    SavedReplay race = MadeUpReplay(3, 1300);
    race.raceType = Brumo::RaceManager::RaceType::Drift;
    race.laps = 1000;
    race.opponents = 99;
    race.difficulty = 3;
    race.seed = ~0ull;
    race.stepMicroseconds = 16667;
    race.racers[2].gridSlot = 100;
    // Guards the test itself: if the made-up race stopped giving racer 1 this vehicle, the
    // motorbike half would go untested without a word.
    ASSERT_TRUE(race.racers[1].vehicle.find("Scrambler") != std::string::npos);
    const std::string path = Path("race.rlreplay");
    std::string error;
    ASSERT_TRUE(RF::Write(path, race, &error)) << error;
    SavedReplay back;
    ASSERT_TRUE(RF::Read(path, back, &error)) << error;
    EXPECT_TRUE(error.empty());
    ExpectSameReplay(race, back);
}

// The lengths are chosen around the format's seams: no step at all, a single keyframe, and 257
// steps, where the last step is the second keyframe with nothing after it. Racers 3 and 4 keep all
// 600 steps, so the sections of racers with unequal lengths have to be told apart.
TEST_F(ReplayFileTest, RacersOfEveryLengthAndControlsAtTheirEdgesRoundTrip) {
    SavedReplay race = MadeUpReplay(5, 600);
    race.racers[0].controls.resize(0), race.racers[0].poses.resize(0);  // knocked out before the start
    race.racers[1].controls.resize(1), race.racers[1].poses.resize(1);
    race.racers[2].controls.resize(257), race.racers[2].poses.resize(257);
    // Controls that jump from one end of their range to the other, signed zeros, the smallest floats.
    SavedRacer& odd = race.racers[3];
    // 1e-45f becomes the smallest float above 0, -1e-38f is below the normal range, and
    // 0.99999994f is the last float before 1. The list repeats every 8 steps, and since it starts
    // and ends with -1, steps 7 and 8 also hold a control that does not change.
    const float steer[] = {-1.0f, 1.0f, -0.0f, 0.0f, 1e-45f, -1e-38f, 0.99999994f, -1.0f};
    for (size_t i = 0; i < odd.controls.size(); ++i) {
        odd.controls[i].steering = steer[i % std::size(steer)];
        odd.controls[i].throttle = i % 2 ? 1.0f : 0.0f;
        // The smallest float above 0, times 0, 1 or 2: values whose bit patterns are 0, 1 and 2,
        // which any rounding to a coarser scale would wipe out.
        odd.controls[i].brake = std::nextafter(0.0f, 1.0f) * static_cast<float>(i % 3);
        odd.controls[i].nitro = i % 3 == 0;
    }
    // Poses at the edge of the stored range, and a rotation that flips to its other sign (same rotation).
    SavedRacer& far = race.racers[4];
    for (size_t i = 0; i < far.poses.size(); ++i) {
        // The writer takes positions up to 100000 on an axis, so x and y sit just inside both ends
        // while z moves by 0.37 a step.
        far.poses[i].position = {99999.9f, -99999.9f, static_cast<float>(i) * 0.37f - 50000.0f};
        // Every fifth rotation changes sign, so the stored numbers may jump although the vehicle
        // turns smoothly. WithinPrecision accepts either sign.
        if (i % 5 == 0) far.poses[i].rotation = {-far.poses[i].rotation.x, -far.poses[i].rotation.y, -far.poses[i].rotation.z,
                                                 -far.poses[i].rotation.w};
    }
    far.poses[7].rotation = {0.0f, 0.0f, 0.0f, 2.0f};  // not unit length: stored as the rotation it means
    std::string error;
    SavedReplay back;
    ASSERT_TRUE(RF::Decode(Encoded(race), "race.rlreplay", back, error)) << error;
    ExpectSameReplay(race, back);
}

// 600 seconds at 50 steps make 30000 steps per racer and 300000 in all, well under the reader's
// total of 2000000. The limit of 200 bytes per racer-second leaves 4 bytes for a step's five
// controls and its pose together.
TEST_F(ReplayFileTest, PosesAndSteppedControlsOfTenRacersForTenMinutesFitIn1200KB) {
    // The poses' deltas and the controls' runs are what keep a file small: with drivers whose pedals are
    // held or stepped (a keyboard's), a 10-racer, 10-minute race stays under 200 bytes per racer-second.
    // (Continuous controls cost what their bits cost: bench/replay_bench measures a race of AI drivers.)
    SavedReplay race = MadeUpReplay(10, 50 * 600);
    for (SavedRacer& r : race.racers)
        for (VehicleControls& c : r.controls) {
            // Steps of an eighth, so 0.4 becomes 0.375 and neighbouring steps often hold the same
            // bits. An unchanged control is stored as a change of 0, and long runs of zeros pack
            // to almost nothing.
            c.throttle = std::round(c.throttle * 8) / 8;
            c.brake = c.brake > 0.5f ? 1.0f : 0.0f;
            c.steering = std::round(c.steering * 16) / 16;
        }
    const std::string bytes = Encoded(race);
    EXPECT_LT(bytes.size(), 200u * 10 * 600) << bytes.size() / (10.0 * 600) << " bytes per racer-second";
}

// The second race is larger than the first and has to take its place completely. Comparing the
// file with a fresh Encoded also requires that the same race gives the same bytes each time.
TEST_F(ReplayFileTest, WritingReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    const std::string path = Path("best.rlreplay");
    ASSERT_TRUE(RF::Write(path, MadeUpReplay(2, 100)));
    const SavedReplay second = MadeUpReplay(4, 300);
    ASSERT_TRUE(RF::Write(path, second));
    SavedReplay back;
    ASSERT_TRUE(RF::Read(path, back));
    EXPECT_EQ(back.racers.size(), 4u);
    EXPECT_EQ(Slurp(path), Encoded(second));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // Counts what the folder holds, which catches a leftover under some name other than the .tmp
    // one checked above.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Write does not make the missing folder. The reason has to reach the caller through error, with
// the system's own words, and the path has to reach the log as well.
TEST_F(ReplayFileTest, AWriteThatCannotHappenSaysWhereAndWhy) {
    LogCapture log;
    const std::string path = Path("no-such-folder/race.rlreplay");
    std::string error;
    EXPECT_FALSE(RF::Write(path, MadeUpReplay(1, 10), &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains(LogLevel::Error, path));
}

// What the writer will not store; each leaves the file that was there as it was.
struct Unstorable {
    // Serves as the name of the gtest case and as part of the folder's name, so it must be unique
    // and made of letters and digits.
    const char* name;
    // Makes one thing wrong in a valid race of 3 racers with 50 steps each, so racers 0 to 2 and
    // steps 0 to 49 are there to spoil.
    std::function<void(SavedReplay&)> spoil;
    // A piece of the expected error. It names the racer and step where there is one, so a refusal
    // for another reason fails the test.
    const char* message;
};

class ReplayWriterRefuses : public ::testing::TestWithParam<Unstorable> {};

// Saves a good race of two racers, then tries to write a spoiled one to the same path. The bytes
// read before and after must be equal, which shows that the refusal came before the old file was
// touched, and no temporary file may remain.
TEST_P(ReplayWriterRefuses, AndKeepsTheOldFile) {
    const fs::path dir = fs::temp_directory_path() / ("rl-replay-w-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::create_directories(dir);
    const std::string path = (dir / "race.rlreplay").string();
    ASSERT_TRUE(RF::Write(path, MadeUpReplay(2, 50)));
    std::ifstream in(path, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};

    SavedReplay race = MadeUpReplay(3, 50);
    GetParam().spoil(race);
    std::string error;
    LogCapture log;
    EXPECT_FALSE(RF::Write(path, race, &error));
    // The full prefix is checked apart from the reason, because every refusal has to name the file
    // and say that nothing was saved.
    EXPECT_NE(error.find(path + ": replay not saved: "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_TRUE(log.Contains(LogLevel::Error, GetParam().message));
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    fs::remove_all(dir);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each entry breaks one rule. Where a count is at stake the entry sits just past the limit: 101
// racers, 65 letters in a vehicle name, 360001 steps, and 0 laps at the lower end. An entry that
// broke two rules would pass or fail by the order of the writer's checks.
INSTANTIATE_TEST_SUITE_P(
    BadReplays, ReplayWriterRefuses,
    ::testing::Values(
        Unstorable{"NaNPosition", [](SavedReplay& r) { r.racers[1].poses[20].position.y = kNaN; },
                   "racer 1, step 20: position (" },
        Unstorable{"PositionBeyondTheRange", [](SavedReplay& r) { r.racers[2].poses[0].position.x = 100001.0f; },
                   "racer 2, step 0: position (100001"},
        Unstorable{"InfinitePosition",
                   [](SavedReplay& r) { r.racers[0].poses[49].position.z = -std::numeric_limits<float>::infinity(); },
                   "racer 0, step 49: position"},
        Unstorable{"ZeroRotation", [](SavedReplay& r) { r.racers[0].poses[3].rotation = {0, 0, 0, 0}; },
                   "racer 0, step 3: rotation (0, 0, 0, 0) is not a rotation"},
        Unstorable{"NaNRotation", [](SavedReplay& r) { r.racers[1].poses[3].rotation.w = kNaN; }, "racer 1, step 3: rotation"},
        Unstorable{"NaNSteering", [](SavedReplay& r) { r.racers[2].controls[9].steering = kNaN; },
                   "racer 2, step 9: controls not finite or out of range"},
        Unstorable{"ThrottleAboveOne", [](SavedReplay& r) { r.racers[0].controls[0].throttle = 1.5f; },
                   "racer 0, step 0: controls"},
        Unstorable{"NegativeBrake", [](SavedReplay& r) { r.racers[0].controls[1].brake = -0.25f; }, "racer 0, step 1: controls"},
        Unstorable{"MorePosesThanControls", [](SavedReplay& r) { r.racers[1].poses.push_back({}); },
                   "racer 1: 50 steps of controls but 51 poses"},
        Unstorable{"TrackPath", [](SavedReplay& r) { r.track = "../scenes/HarbourCircuit"; }, "track scene name"},
        Unstorable{"NoTrack", [](SavedReplay& r) { r.track.clear(); }, "track scene name \"\" is not a scene name"},
        Unstorable{"VehicleNameTooLong", [](SavedReplay& r) { r.racers[0].vehicle = std::string(65, 'V'); },
                   "racer 0: vehicle template"},
        Unstorable{"NoRacers", [](SavedReplay& r) { r.racers.clear(); }, "0 racers (1 to 100)"},
        Unstorable{"TooManyRacers", [](SavedReplay& r) { r.racers.resize(101); }, "101 racers (1 to 100)"},
        Unstorable{"SameGridSlot", [](SavedReplay& r) { r.racers[2].gridSlot = r.racers[0].gridSlot; },
                   "racer 2: grid slot 1 is taken twice"},
        Unstorable{"TwoPlayers", [](SavedReplay& r) { r.racers[1].player = true; }, "racer 1: a second player"},
        Unstorable{"TooLong", [](SavedReplay& r) {
                       // Controls and poses grow together; if only one did, the differing counts
                       // would be wrong as well and might be reported instead.
                       r.racers[0].controls.resize(RF::kMaxStepsPerRacer + 1);
                       r.racers[0].poses.resize(RF::kMaxStepsPerRacer + 1);
                   },
                   "racer 0 has 360001 steps"},
        Unstorable{"NoSimulation", [](SavedReplay& r) { r.simulation.clear(); }, "simulation build id"},
        Unstorable{"LapsOutOfRange", [](SavedReplay& r) { r.laps = 0; }, "0 laps (1 to 1000)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the reader ------------------------------------------------------------------------------------------

// Where the header's fields lie in a file (the layout in docs/ARCHITECTURE.md, "Replays").
struct Layout {
    // The first 24 bytes are fixed: 8 that mark the file, the format at 8, the oldest format that
    // can read it at 10, the header's length at 12, and the body's unpacked and packed sizes at 16
    // and 20. The header follows, beginning with the simulation's name.
    size_t simulation = 24, track, raceType, laps, opponents, difficulty, seed, step, racers;
    struct Racer {
        // Offsets of one racer's entry. A name of n letters makes the entry n + 7 bytes long: the
        // length byte, the letters, one byte each for slot and flags, and four for the steps.
        size_t vehicle, slot, flags, steps;
    };
    std::vector<Racer> racer;
    size_t autopilot;  // from format 3, after the racers
    // The first byte after the header, where the packed body starts.
    size_t body;

    // Walks the header from the front, because names of any length push all later fields along. It
    // trusts the lengths it reads and expects the autopilot byte, so give it an undamaged file of
    // format 3. The offsets hold for that string only: once a splice has changed a length, build a
    // new Layout.
    explicit Layout(const std::string& f) {
        auto u8 = [&](size_t at) { return static_cast<unsigned char>(f[at]); };
        // Past the length byte and the letters it counts, which is how each name in the header is
        // crossed.
        track = simulation + 1 + u8(simulation);
        raceType = track + 1 + u8(track);
        laps = raceType + 1;
        opponents = laps + 2;
        difficulty = opponents + 1;
        seed = difficulty + 1;
        step = seed + 8;
        racers = step + 4;
        size_t at = racers + 1;
        for (unsigned k = 0; k < u8(racers); ++k) {
            Racer r;
            r.vehicle = at;
            r.slot = at + 1 + u8(at);
            r.flags = r.slot + 1;
            r.steps = r.flags + 1;
            at = r.steps + 4;
            racer.push_back(r);
        }
        autopilot = at;
        body = at + 1;
    }
};

// Numbers are stored low byte first, so reading starts at the highest: the bytes 90 01 00 00 give
// 0x190, which is 400.
uint32_t U32(const std::string& f, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(f[at + static_cast<size_t>(k)]);
    return v;
}
// Leaves the checksum as it was. A caller that wants the reader to get past it must reseal after
// the last change.
void SetU32(std::string& f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
}
// For two-byte fields such as the format and the laps: 60000 is 0xEA60 and is written as 60 EA.
// Like SetU32 it does not reseal.
void SetU16(std::string& f, size_t at, uint32_t v) {
    f[at] = static_cast<char>(v);
    f[at + 1] = static_cast<char>(v >> 8);
}

// Replaces `length` bytes of the header at `at` and fixes the header's length and the checksum.
std::string Spliced(std::string f, size_t at, size_t length, const std::string& with) {
    f.replace(at, length, with);
    // The length field lies in the fixed part before the splice, so replacing the header's bytes
    // did not move it. Taking out 1 byte and putting in none lowers it by 1. Without this the
    // reader would see a length mismatch and not the fault being tested.
    SetU32(f, 12, static_cast<uint32_t>(U32(f, 12) - length + with.size()));
    RF::Reseal(f);
    return f;
}
// A name as the header stores it, with its length in one byte, so s may have at most 255 letters.
std::string Name(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// Changes one byte and makes the checksum right again, so the reader refuses the value itself. It
// works on its own copy, and the length of the file does not change.
std::string Patched(std::string f, size_t at, uint8_t v) {
    f[at] = static_cast<char>(v);
    RF::Reseal(f);
    return f;
}

// A file with its body replaced.
std::string Repacked(std::string f, const std::string& body) {
    // compressBound gives room for the worst case, and compress then sets n to the size really
    // used, to which the string is cut.
    uLongf n = compressBound(body.size());
    std::string packed(n, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(body.data()), body.size()), Z_OK);
    packed.resize(n);
    const size_t start = 24 + U32(f, 12);
    // The old packed size is read here to know how much to take out, so this must come before that
    // field is overwritten below. The checksum comes last because it covers both sizes.
    f.replace(start, U32(f, 20), packed);
    SetU32(f, 16, static_cast<uint32_t>(body.size()));
    SetU32(f, 20, static_cast<uint32_t>(packed.size()));
    RF::Reseal(f);
    return f;
}

// One racer, two steps: the smallest file, whose body the cases below write by hand.
std::string Tiny() {
    // Two steps are the fewest that hold both a keyframe and a change after it. The body in here
    // is usually thrown away by Repacked; what counts is the header, which promises one racer with
    // two steps.
    SavedReplay r = MadeUpReplay(1, 2);
    return Encoded(r);
}
// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02,
// and 0 is a single zero byte.
std::string Varint(uint64_t v) {
    std::string out;
    while (v >= 0x80) out.push_back(static_cast<char>((v & 0x7f) | 0x80)), v >>= 7;
    out.push_back(static_cast<char>(v));
    return out;
}
// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. The shift by 63 gives all ones for a negative number and 0 otherwise.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// A two-step body: both steps with the same controls (throttle `throttle`, the rest 0), the nitro byte,
// and the same pose (7 whole values: x y z in position units, then the quaternion x y z w).
std::string TinyBody(float throttle, uint8_t nitro, std::array<int64_t, 7> pose) {
    // Four controls of four bytes for two steps make 32 bytes. They are stored by byte rank, not
    // by step: for one control, first the highest byte of both steps, then the next, down to the
    // lowest. Throttle takes the first 8 bytes; the other controls stay 0.
    std::string body(32, '\0');
    // The throttle's bits are taken as a whole number and zigzagged like a change from 0. 0.75 is
    // 0x3F400000 and becomes 0x7E800000, so byte 0 is 7E and byte 2 is 80. Bytes 1, 3, 5 and 7
    // belong to the second step and stay 0, meaning no change.
    const uint32_t z = static_cast<uint32_t>(ZigZag(static_cast<int32_t>(std::bit_cast<uint32_t>(throttle))));
    for (int b = 0; b < 4; ++b) body[static_cast<size_t>(2 * b)] = static_cast<char>(z >> (24 - 8 * b));
    // One bit per step, lowest first: 0x02 is nitro on in step 1 alone. The six bits above are
    // padding and must be 0.
    body.push_back(static_cast<char>(nitro));
    // Each of the seven numbers gives its keyframe value and then a 0 for the second step. They
    // start at offset 33, after the controls and the nitro byte, and the cases that edit a body by
    // hand count on that.
    for (int64_t v : pose) body += Varint(ZigZag(v)) + Varint(0);
    return body;
}
// 1024 position units make 1, so this is the position (1, 2, -3); 32767 stands for a quaternion
// part of 1, which makes the rotation the identity. With it a tiny body is 52 bytes long.
constexpr std::array<int64_t, 7> kStill = {1024, 2048, -3072, 0, 0, 0, 32767};

// Checks the reader without the writer's help. If both changed the layout in the same way, the
// round trips would still pass, but this test would fail.
TEST(ReplayFileLayout, AHandWrittenBodyReadsAsTheLayoutSays) {
    SavedReplay back;
    std::string error;
    ASSERT_TRUE(RF::Decode(Repacked(Tiny(), TinyBody(0.75f, 0x02, kStill)), "tiny", back, error)) << error;
    ASSERT_EQ(back.racers.size(), 1u);
    const SavedRacer& r = back.racers[0];
    ASSERT_EQ(r.controls.size(), 2u);
    EXPECT_EQ(r.controls[1].throttle, 0.75f) << "an unchanged control stores a change of 0";
    EXPECT_FALSE(r.controls[0].nitro);
    EXPECT_TRUE(r.controls[1].nitro);
    EXPECT_EQ(r.poses[1].position, Vec3(1, 2, -3));
    EXPECT_EQ(r.poses[1].rotation, Quat(0, 0, 0, 1));
}

struct BadFile {
    const char* name;
    // Makes the bytes when the test runs, not while the table is being set up.
    std::function<std::string()> make;
    const char* message;
};

class ReplayReaderRefuses : public ::testing::TestWithParam<BadFile> {};

// out starts as a filled race, so finding it empty afterwards shows that Decode cleared it. The
// path is only a label here, since Decode works on bytes in memory; the message must begin with
// it.
TEST_P(ReplayReaderRefuses, WithAMessageNamingTheFile) {
    const std::string bytes = GetParam().make();
    SavedReplay out = MadeUpReplay(1, 3);
    std::string error;
    EXPECT_FALSE(RF::Decode(bytes, "replays/bad.rlreplay", out, error));
    EXPECT_EQ(error.rfind("replays/bad.rlreplay: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_TRUE(out.racers.empty()) << "a refused file gives nothing";
    EXPECT_TRUE(out.track.empty());
}

// Three racers of 400 steps, with racer 0 as the player and slot 1 taken; several cases below rely
// on these facts.
std::string Good() { return Encoded(MadeUpReplay(3, 400)); }

// The cases follow the layers a file has to pass: marking bytes and length, format, checksum,
// header, then the unpacked body. A change without a reseal can only show the layers up to the
// checksum. To reach a deeper one, the case must reseal and leave everything before it valid, or
// an earlier check answers with another message.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ReplayReaderRefuses,
    ::testing::Values(
        // Not ours, or cut short.
        BadFile{"Empty", [] { return std::string(); }, "truncated: the file ends inside its header"},
        BadFile{"SomethingElse", [] { return std::string("{\"objects\": []}\n"); }, "not a replay file"},
        BadFile{"MagicOnly", [] { return Good().substr(0, 8); }, "truncated: the file ends inside its header"},
        BadFile{"CutInThePrefix", [] { return Good().substr(0, 21); }, "truncated: the file ends inside its header"},
        BadFile{"CutInTheHeader", [] { return Good().substr(0, 40); }, "truncated: 40 bytes where the file says"},
        BadFile{"CutInHalf", [] { std::string f = Good(); return f.substr(0, f.size() / 2); }, "truncated: "},
        BadFile{"LastByteMissing", [] { std::string f = Good(); f.pop_back(); return f; }, "truncated: "},
        BadFile{"BytesAfterTheEnd", [] { return Good() + "abc"; }, "corrupt: 3 bytes after the end of the replay"},
        // Another format version.
        BadFile{"NewerFormat", [] { std::string f = Good(); SetU16(f, 8, 4); SetU16(f, 10, 4); RF::Reseal(f); return f; },
                "another format version: the file is format 4 (readable from version 4); this game reads 1 to 3"},
        BadFile{"AutopilotLevelOutOfRange", [] { std::string f = Good(); return Patched(f, Layout(f).autopilot, 4); },
                "hostile: autopilot level 4 (1 to 3)"},
        BadFile{"NoAutopilotLevelInFormatThree", [] { std::string f = Good(); return Spliced(f, Layout(f).autopilot, 1, ""); },
                "corrupt: the header ends early"},
        BadFile{"FormatZero", [] { std::string f = Good(); SetU16(f, 8, 0); SetU16(f, 10, 0); RF::Reseal(f); return f; },
                "another format version: the file is format 0"},
        // Damaged.
        BadFile{"FlippedBodyByte", [] { std::string f = Good(); f[f.size() - 30] ^= 0x10; return f; }, "corrupt: checksum mismatch"},
        BadFile{"FlippedHeaderByte", [] { std::string f = Good(); f[Layout(f).laps] ^= 1; return f; }, "corrupt: checksum mismatch"},
        BadFile{"FlippedChecksum", [] { std::string f = Good(); f.back() ^= 0x80; return f; }, "corrupt: checksum mismatch"},
        BadFile{"BodyNotDeflate",
                [] {
                    std::string f = Good();
                    // Overwrites the packed body from its first byte up to the checksum with a
                    // pattern that is not a packed stream. The sizes still agree, so after the
                    // reseal only unpacking can fail.
                    for (size_t i = 24 + U32(f, 12); i < f.size() - 4; ++i) f[i] = static_cast<char>(i * 37);
                    RF::Reseal(f);
                    return f;
                },
                "corrupt: the body does not unpack"},
        BadFile{"BodyLongerThanItSays", [] { std::string f = Good(); SetU32(f, 16, U32(f, 16) - 1); RF::Reseal(f); return f; },
                "corrupt: the body does not unpack"},
        BadFile{"StepsDisagreeWithTheBody",
                [] {
                    std::string f = Good();
                    // The body still holds 400 steps. One more in the header moves the point where
                    // each later section is thought to begin, so wrong bytes are read as controls
                    // or poses and a step of racer 0 fails its check.
                    SetU32(f, Layout(f).racer[0].steps, 401);
                    RF::Reseal(f);
                    return f;
                },
                "hostile: racer 0, step "},
        // Another simulation build.
        BadFile{"OtherSimulation",
                [] {
                    SavedReplay r = MadeUpReplay(2, 10);
                    // Encode stores any valid build id, and only the reader compares it with its
                    // own, so this file can be made without patching.
                    r.simulation = "rampline-sim-0-bullet-289";
                    return Encoded(r);
                },
                "recorded by another simulation build (\"rampline-sim-0-bullet-289\"; this build is \"rampline-sim-"},
        // Hostile counts and lengths.
        BadFile{"HugeHeader", [] { std::string f = Good(); SetU32(f, 12, 0xfffffff0u); RF::Reseal(f); return f; },
                "hostile: a header of 4294967280 bytes"},
        BadFile{"HugeBody", [] { std::string f = Good(); SetU32(f, 16, 0xffffffffu); RF::Reseal(f); return f; },
                "hostile: a body of 4294967295 bytes"},
        BadFile{"PackedBodyLargerThanDeflateMakes",
                [] { std::string f = Good(); SetU32(f, 20, 0x7fffffffu); RF::Reseal(f); return f; }, "hostile: a body of"},
        BadFile{"TwoHundredRacers", [] { std::string f = Good(); return Patched(f, Layout(f).racers, 200); }, "hostile: 200 racers"},
        BadFile{"NoRacers", [] { std::string f = Good(); return Patched(f, Layout(f).racers, 0); }, "hostile: 0 racers"},
        BadFile{"AbsurdSteps",
                [] {
                    std::string f = Good();
                    // The count has to be refused as a number, before anything is sized by it.
                    SetU32(f, Layout(f).racer[1].steps, 0xffffffffu);
                    RF::Reseal(f);
                    return f;
                },
                "hostile: racer 1 has 4294967295 steps (at most 360000)"},
        BadFile{"TooManyRacerStepsInAll",
                [] {
                    // Each racer's 360000 steps are just allowed, but 6 times 360000 is 2160000,
                    // above the total of 2000000. This needs a limit on the sum besides the one
                    // per racer.
                    std::string f = Encoded(MadeUpReplay(6, 20));
                    // The offsets are worked out once, before the loop. That holds because just
                    // four-byte numbers are overwritten and nothing moves.
                    for (const auto& r : Layout(f).racer) SetU32(f, r.steps, 360000);
                    RF::Reseal(f);
                    return f;
                },
                "hostile: 2160000 racer-steps in all (at most 2000000)"},
        BadFile{"HeaderLongerThanItsRacers",
                [] { std::string f = Good(); return Spliced(f, Layout(f).body, 0, std::string("\x01\x02", 2)); },
                "corrupt: 2 unread bytes after the header's racers"},
        BadFile{"HeaderShorterThanItsRacers", [] { std::string f = Good(); return Spliced(f, Layout(f).body - 3, 3, ""); },
                "corrupt: the header ends early"},
        // Hostile names.
        BadFile{"TrackNameTooLong",
                [] { std::string f = Good(); const Layout l(f); return Spliced(f, l.track, l.raceType - l.track, Name(std::string(200, 'T'))); },
                "hostile: track scene name \"TTTT"},
        BadFile{"TrackNameClimbsOut",
                [] { std::string f = Good(); const Layout l(f); return Spliced(f, l.track, l.raceType - l.track, Name("../../etc/passwd")); },
                "hostile: track scene name \"../../etc/passwd\" is not a scene name"},
        BadFile{"TrackNameNotUtf8",
                [] { std::string f = Good(); const Layout l(f); return Spliced(f, l.track, l.raceType - l.track, Name("Harb\xff\xfe")); },
                "hostile: track scene name \"Harb\xEF\xBF\xBD"},
        BadFile{"VehicleNameWithANul",
                [] {
                    std::string f = Good();
                    const Layout l(f);
                    // The length 9 is given because a plain literal would end at the NUL. The span
                    // replaced reaches from the length byte to the slot, the whole stored name.
                    // The message shows a question mark for the NUL and the line break, so it
                    // stays printable.
                    return Spliced(f, l.racer[2].vehicle, l.racer[2].slot - l.racer[2].vehicle, Name(std::string("Race\0Car\n", 9)));
                },
                "hostile: racer 2: vehicle template \"Race?Car?\" is not a template name"},
        BadFile{"SimulationNameNotUtf8",
                [] { std::string f = Good(); const Layout l(f); return Spliced(f, l.simulation, l.track - l.simulation, Name("sim\xc0")); },
                "recorded by another simulation build (\"sim\xEF\xBF\xBD"},
        // Hostile settings.
        BadFile{"UnknownRaceType", [] { std::string f = Good(); return Patched(f, Layout(f).raceType, 7); }, "hostile: race type 7 (0 to 6)"},
        BadFile{"ZeroLaps",
                [] { std::string f = Good(); SetU16(f, Layout(f).laps, 0); RF::Reseal(f); return f; }, "hostile: 0 laps (1 to 1000)"},
        BadFile{"TooManyLaps",
                [] { std::string f = Good(); SetU16(f, Layout(f).laps, 60000); RF::Reseal(f); return f; }, "hostile: 60000 laps"},
        BadFile{"TooManyOpponents", [] { std::string f = Good(); return Patched(f, Layout(f).opponents, 200); }, "hostile: 200 opponents"},
        BadFile{"UnknownDifficulty", [] { std::string f = Good(); return Patched(f, Layout(f).difficulty, 9); }, "hostile: difficulty 9"},
        BadFile{"NoStepLength",
                [] { std::string f = Good(); SetU32(f, Layout(f).step, 0); RF::Reseal(f); return f; }, "hostile: physics step of 0"},
        BadFile{"SameGridSlotTwice", [] { std::string f = Good(); return Patched(f, Layout(f).racer[2].slot, 1); },
                "hostile: racer 2: grid slot 1 is taken twice"},
        BadFile{"GridSlotZero", [] { std::string f = Good(); return Patched(f, Layout(f).racer[1].slot, 0); },
                "hostile: racer 1: grid slot 0 (1 to 100)"},
        BadFile{"TwoPlayers", [] { std::string f = Good(); return Patched(f, Layout(f).racer[2].flags, 1); },
                "hostile: racer 2: a second player"},
        BadFile{"UnknownFlags", [] { std::string f = Good(); return Patched(f, Layout(f).racer[0].flags, 0x81); },
                "corrupt: racer 0: unknown flags 0x81"},
        // Format 1 knew only the player's flag.
        BadFile{"FormatOneWithANewFlag",
                [] {
                    std::string f = Good();
                    // Both numbers become 1, so the file counts as format 1, where flag 4 has no
                    // meaning yet and must be refused.
                    SetU16(f, 8, 1), SetU16(f, 10, 1);
                    return Patched(f, Layout(f).racer[1].flags, 4);
                },
                "corrupt: racer 1: unknown flags 0x4"},
        // "No controls stored" over a body that holds some.
        BadFile{"ControlsBehindTheNoControlsFlag",
                [] {
                    std::string f = Good();
                    // Adds flag 4 to the flags already there, so racer 0 stays the player and just
                    // the claim about its controls is new.
                    return Patched(f, Layout(f).racer[0].flags, static_cast<uint8_t>(f[Layout(f).racer[0].flags] | 4));
                },
                "corrupt: racer 0 stores no controls, yet step"},
        // Hostile steps, written by hand behind a valid checksum.
        BadFile{"NaNThrottle", [] { return Repacked(Tiny(), TinyBody(std::numeric_limits<float>::quiet_NaN(), 0, kStill)); },
                "hostile: racer 0, step 0: controls not finite or out of range"},
        BadFile{"InfiniteThrottle", [] { return Repacked(Tiny(), TinyBody(std::numeric_limits<float>::infinity(), 0, kStill)); },
                "hostile: racer 0, step 0: controls not finite or out of range"},
        BadFile{"ThrottleAboveOne", [] { return Repacked(Tiny(), TinyBody(1.5f, 0, kStill)); },
                "hostile: racer 0, step 0: controls not finite or out of range"},
        BadFile{"HugePosition",
                [] { return Repacked(Tiny(), TinyBody(0, 0, {200000 * 1024, 0, 0, 0, 0, 0, 32767})); },
                "hostile: racer 0, step 0: position beyond the stored range"},
        BadFile{"HugeNegativePosition",
                [] { return Repacked(Tiny(), TinyBody(0, 0, {0, -150000 * 1024, 0, 0, 0, 0, 32767})); },
                "hostile: racer 0, step 0: position beyond the stored range"},
        BadFile{"PositionThatRunsAway",
                // Every step carries on the motion of the last: a step of 100 km per step leaves the range.
                [] {
                    std::string body = TinyBody(0, 0, kStill);
                    const size_t at = 33;  // x's second value: its change after the keyframe
                    // x's keyframe value 1024 zigzags to 2048 and takes two bytes, so its change
                    // is the byte at 35. The new change of 102400000 units is 100000, and from x =
                    // 1 that leads to 100001, just past the limit, while the keyframe itself is
                    // fine.
                    body.replace(at + 2, 1, Varint(ZigZag(int64_t{102400000})));
                    return Repacked(Tiny(), body);
                },
                "hostile: racer 0, step 1: position beyond the stored range"},
        BadFile{"RotationComponentOutOfRange", [] { return Repacked(Tiny(), TinyBody(0, 0, {0, 0, 0, 0, 0, 0, 40000})); },
                "hostile: racer 0, step 0: rotation beyond the stored range"},
        BadFile{"ZeroRotation", [] { return Repacked(Tiny(), TinyBody(0, 0, {0, 0, 0, 0, 0, 0, 0})); },
                "hostile: racer 0, step 0: rotation is not a unit quaternion (length 0.000)"},
        BadFile{"LongRotation", [] { return Repacked(Tiny(), TinyBody(0, 0, {0, 0, 0, 0, 0, 30000, 30000})); },
                "hostile: racer 0, step 0: rotation is not a unit quaternion (length 1.295)"},
        BadFile{"NumberOfSixBytes",
                [] {
                    std::string body = TinyBody(0, 0, kStill);
                    body.replace(33, 1, std::string("\x80\x80\x80\x80\x80\x01", 6));
                    // Six bytes took the place of one, so five are cut from the end and the body
                    // is 52 bytes again. Otherwise the check of the body's size could come into
                    // play.
                    body.resize(body.size() - 5);  // the same length: only the number's form is wrong
                    return Repacked(Tiny(), body);
                },
                "corrupt: racer 0's poses end early or hold a bad number"},
        BadFile{"NitroPadding", [] { return Repacked(Tiny(), TinyBody(0, 0x04, kStill)); }, "corrupt: racer 0's nitro padding is not zero"},
        BadFile{"BytesAfterThePoses", [] { return Repacked(Tiny(), TinyBody(0, 0, kStill) + std::string(1, '\0')); },
                "corrupt: 1 unread bytes after the poses"},
        BadFile{"BodyTooLongForItsRacers", [] { return Repacked(Tiny(), TinyBody(0, 0, kStill) + std::string(100, '\0')); },
                "corrupt: a body of 152 bytes for racers that need 47 to 103"},
        BadFile{"BodyTooShortForItsRacers", [] { return Repacked(Tiny(), "12345"); },
                "corrupt: a body of 5 bytes for racers that need 47 to 103"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of the current format is turned into an old one. The autopilot byte must be found while
// the header still has it, and the formats are set after the splice, which is why the file is
// resealed once more at the end.
TEST(ReplayFileVersion, AFormatOneFileIsStillReadWithEveryRacersControls) {
    std::string f = Good();
    f = Spliced(f, Layout(f).autopilot, 1, "");  // formats 1 and 2 end the header with the racers
    SetU16(f, 8, 1), SetU16(f, 10, 1);
    RF::Reseal(f);
    SavedReplay back;
    std::string error;
    ASSERT_TRUE(RF::Decode(f, "old.rlreplay", back, error)) << error;
    EXPECT_EQ(back.autopilotLevel, 2) << "an older file's autopilot drove at Medium";
    // Format 1 had no flags for these two, so the reader has to fill in what was true of such
    // files: controls stored, and no AI driver.
    for (const Brumo::SavedRacer& r : back.racers) {
        EXPECT_TRUE(r.controlsStored);
        EXPECT_FALSE(r.aiDriven);
        EXPECT_EQ(r.controls.size(), r.poses.size());
    }
}

// Covers the combinations of the two flags in one file: racer 0 is the player with an AI driver
// and controls, racers 1 and 3 have AI drivers and controls, and racer 2 has an AI driver and no
// controls.
TEST(ReplayFileFlags, RacersWithoutControlsAndAIDrivenRacersComeBackAsTheyWent) {
    SavedReplay race = MadeUpReplay(4, 500);
    for (size_t k = 1; k < race.racers.size(); ++k) {
        race.racers[k].aiDriven = true;
        race.racers[k].controlsStored = k != 2;  // one opponent keeps its controls
        // The flag and the vector must agree; the writer refuses a racer that has controls but is
        // said to store none, as the end of this test shows.
        if (!race.racers[k].controlsStored) race.racers[k].controls.clear();
    }
    race.racers[0].aiDriven = true;  // the player under --autoplay
    const std::string bytes = Encoded(race);
    SavedReplay back;
    std::string error;
    ASSERT_TRUE(RF::Decode(bytes, "flags.rlreplay", back, error)) << error;
    ASSERT_EQ(back.racers.size(), race.racers.size());
    for (size_t k = 0; k < race.racers.size(); ++k) {
        EXPECT_EQ(back.racers[k].aiDriven, race.racers[k].aiDriven) << k;
        EXPECT_EQ(back.racers[k].controlsStored, race.racers[k].controlsStored) << k;
        // Racer 2 must come back with 0 controls but still 500 poses, so the number of poses
        // cannot be taken from the controls.
        EXPECT_EQ(back.racers[k].controls.size(), race.racers[k].controls.size()) << k;
        EXPECT_EQ(back.racers[k].poses.size(), race.racers[k].poses.size()) << k;
    }
    // Racer 3 comes after the one without controls. Its values are right only if the reader left
    // no room for the controls racer 2 does not have.
    for (size_t i = 0; i < race.racers[3].controls.size(); ++i) ExpectSameControls(race.racers[3].controls[i], back.racers[3].controls[i], 3, i);
    // Controls kept for a racer said to store none cannot be written faithfully.
    race.racers[2].controls.resize(race.racers[2].poses.size());
    std::string out;
    EXPECT_FALSE(RF::Encode(race, out, error));
    EXPECT_NE(error.find("racer 2: controls given for a racer that stores none"), std::string::npos) << error;
}

TEST(ReplayFileVersion, AFileOfANewerFormatThatOldReadersMayReadIsRead) {
    std::string f = Good();
    // Only the format at 8 changes. The field at 10, the oldest format that can read the file,
    // keeps what the writer put there, and it alone decides: the NewerFormat case sets both to 4
    // and is refused.
    SetU16(f, 8, 5);  // written by a later game, which says version 1 readers can still read it
    RF::Reseal(f);
    SavedReplay back;
    std::string error;
    EXPECT_TRUE(RF::Decode(f, "newer.rlreplay", back, error)) << error;
    EXPECT_EQ(back.racers.size(), 3u);
}

// These refusals come from looking at the path, not at the bytes. Opening a pipe that has no
// writer would normally wait for one, so the kind of file has to be known before a read can hang
// the test.
TEST_F(ReplayFileTest, TheReaderRefusesWhatIsNotAReplayFileOnDisk) {
    struct Case {
        std::string path;
        const char* message;
    };
    const std::string fifo = Path("pipe"), folder = Path("folder"), huge = Path("huge.rlreplay");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    { std::ofstream(huge, std::ios::binary).put('R'); }
    // 300 times 2 to the 20th is 314572800, the number in the expected message. Growing the file
    // this way needs no 300 MB to be written.
    fs::resize_file(huge, 300u << 20);  // sparse: refused by its size before a byte is read
    const Case cases[] = {{Path("missing.rlreplay"), "cannot be read (No such file or directory)"},
                          {fifo, "not a regular file"},
                          {folder, "not a regular file"},
                          {huge, "hostile: 314572800 bytes, more than any replay"}};
    for (const Case& c : cases) {
        LogCapture log;
        SavedReplay out;
        std::string error;
        EXPECT_FALSE(RF::Read(c.path, out, &error)) << c.path;
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.path;
        EXPECT_TRUE(out.racers.empty());
    }
}

// The fuzz target's seeds are files this writer makes. Regenerate them after a format change with
//   RAMPLINE_WRITE_REPLAY_SEEDS=1 build/tests/test_replay --gtest_filter='*FuzzSeeds*'
TEST(ReplayFuzzSeeds, AreFilesOfTheCurrentFormat) {
    const fs::path dir = fs::path(RAMPLINE_SOURCE_DIR) / "fuzz/corpus/replay_file";
    // Writing happens on request only; the check below runs each time, on whatever seeds are in
    // the folder. A format change that can no longer read them therefore fails here until they are
    // made again.
    if (std::getenv("RAMPLINE_WRITE_REPLAY_SEEDS")) {
        fs::create_directories(dir);
        SavedReplay bike = MadeUpReplay(2, 300);
        // The made-up race of two has the car first, so removing it leaves the motorbike. That
        // racer was not the player, hence the flag set on the next line.
        bike.racers.erase(bike.racers.begin());
        bike.racers[0].player = true;
        bike.raceType = Brumo::RaceManager::RaceType::TimeTrial;
        ASSERT_TRUE(RF::Write((dir / "seed-one-car").string(), MadeUpReplay(1, 40)));
        ASSERT_TRUE(RF::Write((dir / "seed-motorbike").string(), bike));
        ASSERT_TRUE(RF::Write((dir / "seed-four-racers").string(), MadeUpReplay(4, 600)));
        SavedReplay uneven = MadeUpReplay(3, 90);
        // Lengths of 90, 9 and 0 steps in one file, so that the seeds include a racer with an
        // empty section.
        uneven.racers[2].controls.resize(0), uneven.racers[2].poses.resize(0);
        uneven.racers[1].controls.resize(9), uneven.racers[1].poses.resize(9);
        ASSERT_TRUE(RF::Write((dir / "seed-uneven").string(), uneven));
        // As the game saves a race: the player's controls only, every racer driven by the AI's brain.
        SavedReplay saved = MadeUpReplay(5, 120);
        for (size_t k = 0; k < saved.racers.size(); ++k) {
            saved.racers[k].player = k == 0;
            saved.racers[k].aiDriven = true;
            saved.racers[k].controlsStored = k == 0;
            // Without this Write would refuse the race, since these racers are said to store no
            // controls.
            if (k != 0) saved.racers[k].controls.clear();
        }
        ASSERT_TRUE(RF::Write((dir / "seed-saved-race").string(), saved));
    }
    int seeds = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        // Other files in the folder are skipped, because a corpus may also hold inputs that are
        // not valid replays.
        if (e.path().filename().string().rfind("seed-", 0) != 0) continue;
        ++seeds;
        SavedReplay back;
        std::string error;
        EXPECT_TRUE(RF::Read(e.path().string(), back, &error)) << error;
    }
    // Without this an empty folder would pass, as the loop above would have had nothing to check.
    EXPECT_GT(seeds, 0) << "no seeds in " << dir;
}

}  // namespace
