#pragma once
// Two-bone inverse kinematics: an upper joint (shoulder, hip), a middle joint (elbow, knee) and an end
// joint (wrist, ankle) on one chain, moved so that the end lands on a target. Bones keep their lengths:
// a target out of reach gets the limb pointing straight at it, fully extended; a target closer than the
// bones can fold gets the limb folded as far as it goes, pointing at it.
//
// All positions and directions are world space, in metres. Nothing here keeps state.
#include "platform/core/Math.h"

class Transform;

namespace ik {

struct TwoBoneSolution {
    Vec3 mid;               // where the middle joint goes
    Vec3 end;               // where the end joint goes
    bool reached = false;   // the end is on the target (within the bones' range)
    bool valid = false;     // false for a chain with a bone of no length or a target that is not a
                            // number: nothing moves
};

// Joint positions for a chain at `upper`, `mid`, `end` (their distances are the bone lengths) reaching
// for `target`. The middle joint bends towards `bend` (a direction; only its part across the line from
// the upper joint to the target counts), so a knee that pointed forward still points forward.
TwoBoneSolution SolveTwoBone(const Vec3& upper, const Vec3& mid, const Vec3& end, const Vec3& target,
                             const Vec3& bend);

// The shortest rotation taking direction `from` onto direction `to` (both any length but zero), exact for
// small angles too. Half a turn about an axis across `from` when they are opposite.
Quat RotationBetween(const Vec3& from, const Vec3& to);

// The part of `v` across the unit direction `axis`.
inline Vec3 Across(const Vec3& v, const Vec3& axis) { return v - axis * Vec3::Dot(v, axis); }

// Rotates the upper and middle joints (their world rotations) so that the end joint reaches `target`
// as SolveTwoBone places it. `mid` must be below `upper` and `end` below `mid` in the hierarchy. Each
// joint turns by the shortest rotation that moves its bone, so a bone twists about itself as little as
// possible. Returns the solution used.
TwoBoneSolution PoseTwoBone(Transform& upper, Transform& mid, Transform& end, const Vec3& target, const Vec3& bend);

}  // namespace ik
