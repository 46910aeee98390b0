// The in-memory recording: frames by value in chunks that never move, the cap and its flag, slots that
// end early, the motorbike's chassis kept in the same record as its body.
#include <gtest/gtest.h>

#include <utility>

#include "replay/ReplayRecording.h"

namespace {

using Brumo::FrameChunks;
using Brumo::MotorbikeChassisState;
using Brumo::RacerFrames;
using Brumo::ReplayRecording;
using Brumo::VehicleState;

// A frame that tells its step apart from every other one.
VehicleState Step(int i) {
    // Small whole numbers are exact in a float, so frames can be compared with == and Step(1)
    // never equals Step(2).
    const float f = static_cast<float>(i);
    return VehicleState({f, 2 * f, -f}, Quat(0, 0, 0, 1), {f, 0, 1}, {0, f, 0}, 0.5f, 0.25f, 0.0f, -0.5f);
}
MotorbikeChassisState Lean(int i) { return MotorbikeChassisState(Quat(0, 0, 0.001f * static_cast<float>(i), 1)); }

TEST(FrameChunks, GrowsAChunkAtATimeAndNeverMovesWhatIsRecorded) {
    constexpr int kChunk = FrameChunks<VehicleState>::kChunkFrames;
    FrameChunks<VehicleState> frames;
    EXPECT_EQ(frames.At(0), nullptr);
    frames.Append(Step(0));
    const VehicleState* first = frames.At(0);
    EXPECT_EQ(frames.chunkCount(), 1u);
    for (int i = 1; i < kChunk; ++i) frames.Append(Step(i));
    EXPECT_EQ(frames.chunkCount(), 1u) << "a full chunk's steps must not allocate";
    frames.Append(Step(kChunk));
    EXPECT_EQ(frames.chunkCount(), 2u);
    for (int i = kChunk + 1; i < 5 * kChunk + 7; ++i) frames.Append(Step(i));
    EXPECT_EQ(frames.chunkCount(), 6u);
    EXPECT_EQ(frames.At(0), first) << "recorded frames must stay where they are";
    // The indices cover the first and last frame of chunk one, the first of chunk two, the middle
    // of the recording and its final frame. With 5 * kChunk + 7 frames, five chunks are full and
    // the sixth holds seven.
    for (int i : {0, kChunk - 1, kChunk, 3 * kChunk + 5, 5 * kChunk + 6}) EXPECT_EQ(*frames.At(i), Step(i)) << i;
    EXPECT_EQ(*frames.At(5 * kChunk + 7), Step(5 * kChunk + 6)) << "past the end: the last frame";
    EXPECT_EQ(frames.Last(), frames.At(5 * kChunk + 6));
}

TEST(FrameChunks, ClearKeepsTheChunksAndCopiesAreIndependent) {
    FrameChunks<VehicleState> lap;
    for (int i = 0; i < 2500; ++i) lap.Append(Step(i));
    FrameChunks<VehicleState> best = lap;  // the ghost's cache of the lap
    lap.Clear();
    EXPECT_EQ(lap.size(), 0);
    // The literal 3 depends on the chunk size: 2500 frames fill three chunks only while a chunk
    // holds 834 to 1249 frames.
    EXPECT_EQ(lap.chunkCount(), 3u) << "a cleared lap keeps its chunks for the next one";
    // Numbers from 100000 up cannot be mistaken for the old lap's 0 to 2499, so a shared or stale
    // chunk would show in either recording.
    for (int i = 0; i < 10; ++i) lap.Append(Step(100000 + i));
    EXPECT_EQ(lap.chunkCount(), 3u);
    ASSERT_EQ(best.size(), 2500);
    for (int i : {0, 1023, 1024, 2048, 2499}) EXPECT_EQ(*best.At(i), Step(i)) << i;
    // Assigning a shorter recording over a longer one leaves only the shorter one's frames.
    best = lap;
    EXPECT_EQ(best.size(), 10);
    EXPECT_EQ(*best.At(9), Step(100009));
    // Index 500 was a frame of its own before the assignment. Now it lies past the end and answers
    // the last frame; Step(500) here would mean the old frames still show through.
    EXPECT_EQ(*best.At(500), Step(100009));
    // A moved-from recording is empty, not a count without its chunks.
    FrameChunks<VehicleState> moved = std::move(best);
    EXPECT_EQ(moved.size(), 10);
    EXPECT_EQ(best.size(), 0);
    EXPECT_EQ(best.At(0), nullptr);
    // Clear keeps the chunks for reuse, Release gives them up too, so the count drops from 3 to 0.
    lap.Release();
    EXPECT_EQ(lap.chunkCount(), 0u);
    EXPECT_EQ(lap.At(0), nullptr);
}

TEST(ReplayRecording, TheCapDropsLaterStepsAndSaysTheRecordingWasCut) {
    ReplayRecording rec(5);
    const int car = rec.AddRacer(false), bike = rec.AddRacer(true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(rec.Record(car, Step(i)));
        EXPECT_TRUE(rec.Record(bike, Step(i), Lean(i)));
    }
    EXPECT_FALSE(rec.cut());
    // With a cap of 5, steps 0 to 4 fit and this sixth one is refused. Reaching the cap is not a
    // cut, refusing a step is, which is why the bike with its five steps stays uncut.
    EXPECT_FALSE(rec.Record(car, Step(5)));
    EXPECT_TRUE(rec.cut());
    EXPECT_TRUE(rec.racer(car)->cut());
    EXPECT_FALSE(rec.racer(bike)->cut()) << "only the racer that hit the cap was cut";
    EXPECT_EQ(rec.TotalFrames(), 5);
    EXPECT_EQ(*rec.racer(car)->State(4), Step(4)) << "the last step kept is the one before the cap";

    // Clear empties the frames and resets the flags but keeps the slots, so the index in car is
    // still good for the Record below.
    rec.Clear();
    EXPECT_FALSE(rec.cut());
    EXPECT_FALSE(rec.racer(car)->cut());
    EXPECT_EQ(rec.TotalFrames(), 0);
    EXPECT_TRUE(rec.Record(car, Step(7)));
}

TEST(ReplayRecording, ACapOfZeroOrLessRecordsNothing) {
    // A negative cap must behave like zero; the very first step is refused and already counts as a
    // cut.
    for (int cap : {0, -3}) {
        ReplayRecording rec(cap);
        const int slot = rec.AddRacer(false);
        EXPECT_FALSE(rec.Record(slot, Step(0))) << cap;
        EXPECT_TRUE(rec.cut()) << cap;
        EXPECT_EQ(rec.racer(slot)->State(0), nullptr) << cap;
    }
}

TEST(ReplayRecording, ASlotThatEndsEarlyAnswersItsLastFrame) {
    ReplayRecording rec(1000);
    // Declarators are initialised left to right, so these are slots 0, 1 and 2, and 3 is the first
    // index without a racer.
    const int first = rec.AddRacer(false), knockedOut = rec.AddRacer(true), unused = rec.AddRacer(false);
    for (int i = 0; i < 8; ++i) rec.Record(first, Step(i));
    // Frames 0 to 2 of this slot hold Step(10) to Step(12), so an answer taken from slot 0 by
    // mistake would differ.
    for (int i = 0; i < 3; ++i) rec.Record(knockedOut, Step(10 + i), Lean(10 + i));
    EXPECT_EQ(rec.TotalFrames(), 8) << "the replay is as long as slot 0";

    const RacerFrames* k = rec.racer(knockedOut);
    EXPECT_EQ(*k->State(1), Step(11));
    EXPECT_EQ(*k->State(2), Step(12));
    EXPECT_EQ(*k->State(3), Step(12)) << "the first step past the end";
    EXPECT_EQ(*k->Chassis(3), Lean(12));
    EXPECT_EQ(*k->State(7), Step(12));
    EXPECT_EQ(*k->Chassis(7), Lean(12)) << "the chassis holds with the body";
    // A negative step is held at the first frame, as a late one is held at the last.
    EXPECT_EQ(*k->State(-4), Step(10));
    EXPECT_EQ(rec.racer(unused)->State(3), nullptr);
    EXPECT_EQ(rec.racer(first)->Chassis(3), nullptr) << "a car has no chassis";
    EXPECT_EQ(rec.racer(3), nullptr);
    EXPECT_EQ(rec.racer(-1), nullptr);
    // Record returns false both for a full racer and for an unknown slot; cut() is what tells the
    // two apart.
    EXPECT_FALSE(rec.Record(3, Step(0)));
    EXPECT_FALSE(rec.cut()) << "a step for a slot that does not exist is not a cut";
}

TEST(ReplayRecording, AMotorbikeLapClearsAndCopiesItsChassisWithItsFrames) {
    RacerFrames lap(true, 100000);
    for (int i = 0; i < 1500; ++i) lap.Append(Step(i), Lean(i));
    RacerFrames best = lap;
    lap.Clear();
    for (int i = 0; i < 40; ++i) lap.Append(Step(5000 + i), Lean(5000 + i));
    // The new lap's step 0 pairs with its own chassis, not with the old lap's step 1500.
    EXPECT_EQ(lap.size(), 40);
    EXPECT_EQ(*lap.State(0), Step(5000));
    // If Clear left the old chassis frames in place, this would answer Lean(0) while the body
    // answers Step(5000).
    EXPECT_EQ(*lap.Chassis(0), Lean(5000));
    EXPECT_EQ(*lap.Chassis(39), Lean(5039));
    EXPECT_EQ(*best.State(1499), Step(1499));
    EXPECT_EQ(*best.Chassis(1499), Lean(1499));
    EXPECT_EQ(*best.Chassis(1024), Lean(1024));
}

TEST(ReplayRecording, HoldsAtMostAHundredRacers) {
    ReplayRecording rec(10);
    for (int k = 0; k < ReplayRecording::kMaxRacers; ++k) ASSERT_EQ(rec.AddRacer(k % 2 == 0), k);
    // A full recording answers -1 instead of a slot, and the refused racer must not raise the
    // count.
    EXPECT_EQ(rec.AddRacer(false), -1);
    EXPECT_EQ(rec.racerCount(), ReplayRecording::kMaxRacers);
}

TEST(ReplayRecording, ReserveTakesTheChunksUpFrontWithinTheCap) {
    RacerFrames racer(false, 3000);
    // Asks for 1048576 frames, but the cap of 3000 limits the reservation to three chunks. The
    // 3000 appends below must then fit without another one.
    racer.Reserve(1 << 20);
    EXPECT_EQ(racer.chunkCount(), 3u) << "never more than the cap needs";
    const size_t chunks = racer.chunkCount();
    for (int i = 0; i < 3000; ++i) racer.Append(Step(i));
    EXPECT_EQ(racer.chunkCount(), chunks);
}

}  // namespace
