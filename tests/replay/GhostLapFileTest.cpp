// The personal best lap kept in the data folder: what is written reads back frame for frame, and every
// kind of bad file is refused with its path and what is wrong; a refused file is kept aside, not lost.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "replay/GhostLapFile.h"
#include "replay/GhostVehicle.h"

namespace {

using Brumo::GhostLap;
using Brumo::MotorbikeChassisState;
using Brumo::RacerFrames;
using Brumo::VehicleState;
namespace GhostLapFile = Brumo::GhostLapFile;

// Builds small laps in memory, encodes them, damages chosen bytes and checks what the decoder, the
// file functions and the recorder make of them. SmallLap and Bytes give a valid file; the table of
// bad files edits copies of it and calls Reseal where the check under test lies behind the
// checksum. The StoredLap tests work on real files: a GhostVehicle loads, caches and saves laps in
// a temporary folder that it has to find through the open Prefs. kStep is the physics step the
// laps carry, and a reader that asks for another step refuses them.
constexpr int32_t kStep = 20000;

// Every frame gets values worked out from its index, so a lost or swapped frame shows in a
// comparison: frame 2 stands at (2, 0.5, -4), turned 20 degrees about y, with a chassis lean of
// 10. The lap time is a fixed 41.25, whatever the number of frames.
GhostLap SmallLap(bool bike, int frames = 3) {
    GhostLap lap;
    lap.track = "SunsetOval";
    lap.vehicle = "Apex";
    lap.stepMicroseconds = kStep;
    lap.lapTime = 41.25f;
    lap.frames = RacerFrames(bike, GhostLapFile::kMaxFrames);
    for (int i = 0; i < frames; ++i) {
        const float f = static_cast<float>(i);
        lap.frames.Append(VehicleState({f, 0.5f, -2 * f}, Quat::Euler(0, 10 * f, 0), {0, 0, 30}, {0, 0.1f * f, 0}, 1.0f,
                                       0.0f, bike ? 0.0f : 0.5f, -0.25f),
                          MotorbikeChassisState(Quat::Euler(0, 0, 5 * f)));
    }
    return lap;
}

std::string Bytes(const GhostLap& lap) {
    std::string b, error;
    EXPECT_TRUE(GhostLapFile::Encode(lap, b, error)) << error;
    return b;
}

// The checksum made right again after a change, to reach the checks behind it.
void Reseal(std::string& b) {
    // CRC-32 of everything before the last four bytes, which hold the sum itself, low byte first.
    // The string needs at least four bytes or size() - 4 wraps around, so the cases that shorten
    // the file do not come here.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size() - 4));
    for (int k = 0; k < 4; ++k) b[b.size() - 4 + static_cast<size_t>(k)] = static_cast<char>((crc >> (8 * k)) & 0xff);
}
// Low byte first, as the file keeps its numbers: 4000000000 is 0xEE6B2800 and goes in as 00 28 6B
// EE.
void PutU32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}
// Steps over the 24 fixed bytes and two names, each led by a length byte. For SmallLap, 24 + 1 +
// 10 for SunsetOval is 35, and 1 + 4 for Apex makes 40.
size_t FirstFrameAt(const std::string& b) {
    size_t at = 24;
    at += 1 + static_cast<unsigned char>(b[at]);  // track
    at += 1 + static_cast<unsigned char>(b[at]);  // vehicle
    return at;
}

// 700 frames of 20 ms make 14 seconds, yet the lap time of 41.25 has to come back: it is stored by
// itself and not worked out from the frames.
TEST(GhostLapFile, ALapReadsBackFrameForFrameForACarAndAMotorbike) {
    for (bool bike : {false, true}) {
        const GhostLap lap = SmallLap(bike, 700);
        GhostLap back;
        std::string error;
        ASSERT_TRUE(GhostLapFile::Decode(Bytes(lap), "lap", "SunsetOval", kStep, back, error)) << error;
        EXPECT_EQ(back.track, "SunsetOval");
        EXPECT_EQ(back.vehicle, "Apex");
        EXPECT_EQ(back.lapTime, lap.lapTime);
        ASSERT_EQ(back.frames.motorbike(), bike);
        ASSERT_EQ(back.frames.size(), 700);
        for (int i : {0, 1, 350, 699}) {
            EXPECT_EQ(*back.frames.State(i), *lap.frames.State(i)) << i;
            if (bike) {
                EXPECT_EQ(*back.frames.Chassis(i), *lap.frames.Chassis(i)) << i;
            }
        }
    }
}

// Each row changes a fresh copy of one good car lap and names a piece of the message it must
// cause. Damage without Reseal has to be caught by the opening bytes, the length or the checksum;
// resealed damage passes the checksum, so a later check must catch it. The last two rows leave the
// bytes alone and ask for another track or step.
TEST(GhostLapFile, BadFilesAreRefusedWithThePathAndWhatIsWrong) {
    const std::string good = Bytes(SmallLap(false));
    const size_t frame = FirstFrameAt(good);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
        std::string track = "SunsetOval";
        int32_t step = kStep;
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "not a stored lap"},
        {"another file", [](std::string& b) { b = "PK\x03\x04 some archive"; }, "not a stored lap"},
        {"cut inside the header", [](std::string& b) { b.resize(20); }, "truncated: the file ends inside its header"},
        {"cut by a byte", [](std::string& b) { b.pop_back(); }, "truncated"},
        {"a byte too many", [](std::string& b) { b.push_back('x'); }, "corrupt: 1 bytes after the end"},
        {"a frame changed", [frame](std::string& b) { b[frame + 2] ^= 0x40; }, "corrupt: checksum mismatch"},
        {"another format version", [](std::string& b) { b[8] = 2; Reseal(b); }, "another format version (2"},
        {"unknown flags", [](std::string& b) { b[10] = 6; Reseal(b); }, "hostile: unknown flags"},
        {"absurd frame count", [](std::string& b) { PutU32(b, 20, 4000000000u); Reseal(b); }, "hostile: 4000000000 frames"},
        {"a lap of one frame", [](std::string& b) { PutU32(b, 20, 1); Reseal(b); }, "hostile: 1 frames"},
        {"a NaN position",
         [frame, nan](std::string& b) {
             std::memcpy(&b[frame], &nan, 4);
             Reseal(b);
         },
         "hostile: frame 0: a pose that is not finite"},
        {"a rotation of length 0",
         [frame](std::string& b) {
             std::memset(&b[frame + 12], 0, 16);
             Reseal(b);
         },
         "hostile: frame 0: a rotation that is not a unit quaternion"},
        {"a throttle of 7",
         [frame](std::string& b) {
             const float seven = 7;
             // 52 is 12 bytes of position, 16 of rotation and two vectors of 12 each; the controls
             // begin there.
             std::memcpy(&b[frame + 52], &seven, 4);
             Reseal(b);
         },
         "hostile: frame 0: controls out of range"},
        {"a lap time of infinity",
         [](std::string& b) {
             const float inf = std::numeric_limits<float>::infinity();
             std::memcpy(&b[16], &inf, 4);
             Reseal(b);
         },
         "hostile: the lap time is not a time"},
        {"a path for a track name",
         [](std::string& b) {
             // Byte 24 holds the length 10, so the name starts at 25. Nine bytes written over
             // SunsetOva give ../Sunsetl, still ten long, and whatever follows the name stays in
             // place.
             std::memcpy(&b[25], "../Sunset", 9);
             Reseal(b);
         },
         "is not a scene name"},
        {"another track's lap", [](std::string&) {}, "a lap of SunsetOval, not of CanyonLoop", "CanyonLoop"},
        {"another physics step", [](std::string&) {}, "physics step of 20000 µs; this game steps 10000 µs", "SunsetOval",
         10000},
    };
    for (const Case& c : cases) {
        std::string b = good;
        c.damage(b);
        // Filled with a lap beforehand, so the last check in this loop shows that Decode emptied
        // it and did not merely leave it alone.
        GhostLap out = SmallLap(true);
        std::string error;
        EXPECT_FALSE(GhostLapFile::Decode(b, "data/best-lap-SunsetOval.ghost", c.track, c.step, out, error)) << c.what;
        EXPECT_EQ(error.rfind("data/best-lap-SunsetOval.ghost: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(out.frames.empty()) << c.what << ": nothing half-read is kept";
    }
}

// Three of the reader's limits are asked of Encode here: a track name with a path in it, a lap of
// one frame and a position that is not finite. SmallLap's frames are 0 to 2, so the appended one
// is frame 3.
TEST(GhostLapFile, TheWriterRefusesALapItCouldNotReadBack) {
    std::string b, error;
    GhostLap lap = SmallLap(false);
    lap.track = "../etc";
    EXPECT_FALSE(GhostLapFile::Encode(lap, b, error));
    lap = SmallLap(false, 1);
    EXPECT_FALSE(GhostLapFile::Encode(lap, b, error)) << "a ghost needs two frames";
    lap = SmallLap(false);
    lap.frames.Append(VehicleState({std::numeric_limits<float>::infinity(), 0, 0}, Quat::identity(), {}, {}, 0, 0, 0, 0));
    EXPECT_FALSE(GhostLapFile::Encode(lap, b, error));
    EXPECT_NE(error.find("frame 3"), std::string::npos) << error;
    EXPECT_TRUE(b.empty());
}

// The recorder's side: a stored lap found in the data folder is the best to beat; a bad one is kept
// aside and the race goes on without it.
class StoredLap : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in the string itself and so needs a writable buffer. Prefs is
    // opened before any recorder exists, because it is how StoredBestPath learns of this folder.
    void SetUp() override {
        std::string dir = (std::filesystem::temp_directory_path() / "rl-ghostlap-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        engine_ = std::make_unique<Engine>();
        path_ = GhostLapFile::PathFor(dir_, "SunsetOval");
    }
    // The engine goes first: a recorder that is still alive can write its best lap as it is
    // destroyed, so the prefs and the folder have to outlast it.
    void TearDown() override {
        engine_.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    Brumo::GhostVehicle* Recorder() { return GameObject::Create("Player")->AddComponent<Brumo::GhostVehicle>(); }
    std::string dir_, path_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(StoredLap, AGoodLapIsTheBestToBeatAndOnlyAFasterOneReplacesIt) {
    EXPECT_EQ(Brumo::GhostVehicle::StoredBestPath("SunsetOval"), path_);
    std::string error;
    ASSERT_TRUE(GhostLapFile::Write(path_, SmallLap(false, 10), error)) << error;
    Brumo::GhostVehicle* g = Recorder();
    g->LoadStoredBest("SunsetOval");
    EXPECT_TRUE(g->HoldsStoredBest());
    EXPECT_EQ(g->BestLapTime(), 41.25f);
    EXPECT_EQ(g->vehicleStateCache.size(), 10);

    // A slower lap of the run leaves the file as it was.
    for (int i = 0; i < 4; ++i) g->RecordFrame(VehicleState({1, 0, 0}, Quat::identity(), {}, {}, 0, 0, 0, 0));
    // The hand-over for a lap that did not win: the cached best is used again and no new time is
    // given. The file must still hold 10 frames afterwards, not the 4 just recorded.
    g->UseCachedValues();
    g->ClearValues();
    g->SaveBestIfFaster();
    GhostLap back;
    ASSERT_EQ(GhostLapFile::Read(path_, "SunsetOval", kStep, back, error), GhostLapFile::ReadResult::Read) << error;
    EXPECT_EQ(back.frames.size(), 10);

    // A faster one is written over it as the run ends.
    Brumo::GhostVehicle* h = Recorder();
    h->LoadStoredBest("SunsetOval");
    for (int i = 0; i < 4; ++i) h->RecordFrame(VehicleState({2, 0, 0}, Quat::identity(), {}, {}, 0, 0, 0, 0));
    // 40.0 beats the loaded 41.25. ClearValues empties the recording but not the cache, and
    // SaveBestIfFaster is not called here: destroying the recorder has to write the lap.
    h->CacheValues(40.0f);
    h->ClearValues();
    Destroy(h->gameObject());
    // Destroy takes effect at the end of a frame, so one must run before the file is read.
    engine_->RunFrames(1, 1.0 / 60.0);
    ASSERT_EQ(GhostLapFile::Read(path_, "SunsetOval", kStep, back, error), GhostLapFile::ReadResult::Read) << error;
    EXPECT_EQ(back.lapTime, 40.0f);
    EXPECT_EQ(back.frames.size(), 4);
    EXPECT_EQ(back.frames.State(0)->Position.x, 2.0f);
}

TEST_F(StoredLap, ABadLapIsRefusedKeptAsideAndReplacedByTheRunsBest) {
    {
        std::ofstream(path_, std::ios::binary) << "RLGHOST1 but then nothing that makes a lap";
    }
    LogCapture log;
    Brumo::GhostVehicle* g = Recorder();
    g->LoadStoredBest("SunsetOval");
    EXPECT_FALSE(g->HoldsStoredBest());
    // 0 means that there is no best lap; the 45 seconds below must not lose to it as if it were a
    // time.
    EXPECT_EQ(g->BestLapTime(), 0.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, path_ + ": "));
    EXPECT_TRUE(log.Contains(path_ + ".bad-1"));
    ASSERT_TRUE(std::filesystem::exists(path_ + ".bad-1"));
    EXPECT_FALSE(std::filesystem::exists(path_));
    std::stringstream kept;
    kept << std::ifstream(path_ + ".bad-1").rdbuf();
    EXPECT_EQ(kept.str(), "RLGHOST1 but then nothing that makes a lap") << "kept byte for byte";

    // The run's first lap becomes the stored best; the bad file stays aside.
    for (int i = 0; i < 5; ++i) g->RecordFrame(VehicleState({3, 0, 0}, Quat::identity(), {}, {}, 0, 0, 0, 0));
    g->CacheValues(45.0f);
    g->SaveBestIfFaster();
    GhostLap back;
    std::string error;
    ASSERT_EQ(GhostLapFile::Read(path_, "SunsetOval", kStep, back, error), GhostLapFile::ReadResult::Read) << error;
    EXPECT_EQ(back.lapTime, 45.0f);
    EXPECT_TRUE(std::filesystem::exists(path_ + ".bad-1"));

    // A second bad file goes beside the first.
    {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << "junk";
    }
    // The name ending in .bad-1 is taken, so the next number has to be used; reusing the first
    // would lose the file kept there.
    Recorder()->LoadStoredBest("SunsetOval");
    EXPECT_TRUE(std::filesystem::exists(path_ + ".bad-2"));
}

// A folder is not a damaged lap, and moving it aside would carry off whatever it holds. The load
// has to report it, hold no best lap and leave it under its name.
TEST_F(StoredLap, AFolderWhereTheLapShouldBeIsLeftAloneAndNotUsed) {
    std::filesystem::create_directories(path_);
    LogCapture log;
    Brumo::GhostVehicle* g = Recorder();
    g->LoadStoredBest("SunsetOval");
    EXPECT_FALSE(g->HoldsStoredBest());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a regular file"));
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".bad-1"));
}

}  // namespace

namespace {

// The fuzzer's seeds (fuzz/corpus/ghost_lap) start from good laps, so that it mutates from past the checks.
TEST(GhostLapFile, TheFuzzSeedsAreLapsOfTheirTracks) {
    struct Case {
        const char* seed;
        const char* track;
        bool motorbike;
    } cases[] = {{"seed-car", "SunsetOval", false}, {"seed-motorbike", "SunsetOval", true}, {"seed-other-track", "CanyonLoop", false}};
    for (const Case& c : cases) {
        const std::string path = std::string(RAMPLINE_SOURCE_DIR) + "/fuzz/corpus/ghost_lap/" + c.seed;
        GhostLap lap;
        std::string error;
        // Read checks the track and the step too, so each seed is read under its own track's name
        // and must have been written with kStep.
        ASSERT_EQ(GhostLapFile::Read(path, c.track, kStep, lap, error), GhostLapFile::ReadResult::Read) << error;
        EXPECT_EQ(lap.frames.motorbike(), c.motorbike) << c.seed;
    }
}

}  // namespace
