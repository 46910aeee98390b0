/*
 * Walks both hands into one list, the reference first, and copies local rotations between entries
 * at the same place in each walk.
 */
#include "platform/anim/HandPose.h"

#include <algorithm>

#include "platform/core/Transform.h"

namespace ik {

int CopyFingerPose(const Transform& reference, Transform& hand, std::vector<Transform*>& scratch) {
    scratch.clear();
    reference.Descendants(scratch);
    const size_t refCount = scratch.size();
    hand.Descendants(scratch);  // appended after the reference's walk
    const size_t handCount = scratch.size() - refCount;
    const size_t n = std::min(refCount, handCount);
    int copied = 0;
    // Starts at 1 to pass over the hands themselves: with 16 and 12 entries, i runs from 1 to 11
    // and 11 is returned, equal rotations included.
    for (size_t i = 1; i < n; ++i) {
        Transform* to = scratch[refCount + i];
        const Quat r = scratch[i]->localRotation();
        if (!(to->localRotation() == r)) to->SetLocalRotation(r);
        ++copied;
    }
    return copied;
}

int CopyFingerPose(const Transform& reference, Transform& hand) {
    std::vector<Transform*> scratch;
    return CopyFingerPose(reference, hand, scratch);
}

}  // namespace ik
