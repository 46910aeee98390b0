#pragma once
// A race's recording in memory: one slot per racer, one frame per physics step, held by value in chunks
// (replay/FrameChunks.h). A car's step is a VehicleState (68 bytes); a motorbike's is a MotorbikeFrame,
// the body and the chassis rotation in one record (84 bytes), so the chassis is kept, cached and cleared
// with the body's frames.
//
// The caller caps the length of a recording (frames per racer). A step past the cap is dropped and the
// recording says it was cut, so that the race can report it; what was recorded stays playable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "replay/FrameChunks.h"
#include "replay/VehicleState.h"

namespace Brumo {

// One racer's steps.
class RacerFrames {
public:
    RacerFrames() = default;  // a car with a cap of 0: records nothing
    RacerFrames(bool motorbike, int32_t maxFrames);

    bool motorbike() const { return motorbike_; }
    int32_t size() const { return motorbike_ ? bike_.size() : car_.size(); }
    bool empty() const { return size() == 0; }
    int32_t maxFrames() const { return maxFrames_; }
    // A step was refused because the recording already held maxFrames steps.
    bool cut() const { return cut_; }

    // Appends one step (a car has no chassis and ignores it). False, and cut() from then on, when full.
    bool Append(const VehicleState& state, const MotorbikeChassisState& chassis = {});

    // The step's frame; past the end the last one (a slot that ended early holds its last pose), before
    // the start the first; nullptr when nothing is recorded. Chassis() is nullptr for a car.
    const VehicleState* State(int32_t step) const;
    const MotorbikeChassisState* Chassis(int32_t step) const;

    // Forgets the steps and the cut, keeps the chunks for the next lap.
    void Clear();
    void Release();
    void Reserve(int32_t frames);
    size_t chunkCount() const { return car_.chunkCount() + bike_.chunkCount(); }

private:
    bool motorbike_ = false;
    int32_t maxFrames_ = 0;
    bool cut_ = false;
    FrameChunks<VehicleState> car_;     // used by a car
    FrameChunks<MotorbikeFrame> bike_;  // used by a motorbike
};

class ReplayRecording {
public:
    static constexpr int32_t kMaxRacers = 100;

    // maxFrames: the most steps any racer keeps (below 0 counts as 0).
    explicit ReplayRecording(int32_t maxFrames);

    // A new slot for the next racer; -1 once kMaxRacers slots exist. `motorbike`: a motorbike with a
    // chassis (one without a chassis has nothing more to record than a car and takes a car's slot).
    int32_t AddRacer(bool motorbike);
    int32_t racerCount() const { return static_cast<int32_t>(racers_.size()); }
    // nullptr for a slot that does not exist.
    const RacerFrames* racer(int32_t slot) const;

    // Records one step of one racer; false when the slot does not exist or is full (then cut()).
    bool Record(int32_t slot, const VehicleState& state, const MotorbikeChassisState& chassis = {});

    // Steps recorded for slot 0, the length of the replay; 0 with no racers.
    int32_t TotalFrames() const;
    int32_t maxFrames() const { return maxFrames_; }
    bool cut() const { return cut_; }

    // Empties every slot (the slots stay, chunks kept) and forgets the cut.
    void Clear();

private:
    int32_t maxFrames_;
    bool cut_ = false;
    std::vector<RacerFrames> racers_;
};

}  // namespace Brumo
