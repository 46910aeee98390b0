#pragma once
// Finger poses copied from a reference hand: a rig's hands hold the shape of hands posed once (gripping a
// handlebar, a steering wheel) without IK on every finger.
#include <vector>

class Transform;

namespace ik {

// Copies the local rotations of the finger bones under `reference` onto those under `hand`, matched by
// place in hierarchy order (the hand first, then its descendants depth-first; the hands themselves are
// not changed). Each hand is walked with its own count: bones past the shorter list are left as they
// are. Returns the number of bones copied. `scratch` holds the walks (kept by a caller that copies every
// frame, so nothing is allocated).
int CopyFingerPose(const Transform& reference, Transform& hand, std::vector<Transform*>& scratch);
int CopyFingerPose(const Transform& reference, Transform& hand);

}  // namespace ik
