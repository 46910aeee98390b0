/*
 * Keeps the steps of a race in one slot per racer, each slot filling its car store or its
 * motorbike store by a flag set when it is made. ReplayRecording checks the slot index and passes
 * the call on; RacerFrames enforces the cap and refuses a step beyond it, which the recording
 * remembers as its own cut.
 */
#include "replay/ReplayRecording.h"

#include <algorithm>

namespace Brumo {

RacerFrames::RacerFrames(bool motorbike, int32_t maxFrames) : motorbike_(motorbike), maxFrames_(std::max(maxFrames, 0)) {}

bool RacerFrames::Append(const VehicleState& state, const MotorbikeChassisState& chassis) {
    // With a cap of 0 the first step is already refused.
    if (size() >= maxFrames_) {
        cut_ = true;
        return false;
    }
    if (motorbike_) bike_.Append({state, chassis});
    else car_.Append(state);
    return true;
}

const VehicleState* RacerFrames::State(int32_t step) const {
    if (!motorbike_) return car_.At(step);
    const MotorbikeFrame* f = bike_.At(step);
    return f ? &f->state : nullptr;
}

const MotorbikeChassisState* RacerFrames::Chassis(int32_t step) const {
    if (!motorbike_) return nullptr;
    const MotorbikeFrame* f = bike_.At(step);
    return f ? &f->chassis : nullptr;
}

void RacerFrames::Clear() {
    car_.Clear();
    bike_.Clear();
    cut_ = false;
}

void RacerFrames::Release() {
    car_.Release();
    bike_.Release();
    cut_ = false;
}

void RacerFrames::Reserve(int32_t frames) {
    // Held to the cap: 5000 frames asked of a slot capped at 3000 reserve 3000.
    frames = std::min(frames, maxFrames_);
    if (motorbike_) bike_.Reserve(frames);
    else car_.Reserve(frames);
}

ReplayRecording::ReplayRecording(int32_t maxFrames) : maxFrames_(std::max(maxFrames, 0)) {
    // Room for the full slot count up front, so adding racers does not move the slots that racer()
    // points to.
    racers_.reserve(kMaxRacers);
}

int32_t ReplayRecording::AddRacer(bool motorbike) {
    if (racerCount() >= kMaxRacers) return -1;
    racers_.emplace_back(motorbike, maxFrames_);
    return racerCount() - 1;
}

const RacerFrames* ReplayRecording::racer(int32_t slot) const {
    if (slot < 0 || slot >= racerCount()) return nullptr;
    return &racers_[static_cast<size_t>(slot)];
}

bool ReplayRecording::Record(int32_t slot, const VehicleState& state, const MotorbikeChassisState& chassis) {
    if (slot < 0 || slot >= racerCount()) return false;
    if (racers_[static_cast<size_t>(slot)].Append(state, chassis)) return true;
    // One full slot marks the whole recording as cut; an unknown slot returned earlier and leaves
    // the flag alone.
    cut_ = true;
    return false;
}

int32_t ReplayRecording::TotalFrames() const { return racers_.empty() ? 0 : racers_.front().size(); }

void ReplayRecording::Clear() {
    for (RacerFrames& r : racers_) r.Clear();
    cut_ = false;
}

}  // namespace Brumo
