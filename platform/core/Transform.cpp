/*
 * Keeps a tree of local positions, rotations and scales, and derives world values by walking up
 * through the parents. Results worked out on demand are stored with a bit in kept_, so later reads
 * can skip the walk. World setters convert into the parent's space, store the local value and then
 * call Changed. Parent and child links are edited together, and SetParent refuses cycles, which
 * the recursive walks rely on to end.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"

// Needs a parent: parent_ is used unchecked.
Vec3 Transform::WorldPosition() const {
    worldPosition_ = parent_->TransformPoint(localPosition_);
    NoteKept(kPosition);
    return worldPosition_;
}

Quat Transform::WorldRotation() const {
    worldRotation_ = parent_->rotation() * localRotation_;
    NoteKept(kRotation);
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    if (!(kept_ & kScale)) {
        // Multiplied per axis without regard to rotation, so under a rotated, unevenly scaled
        // parent this is only an approximation.
        worldScale_ = Vec3::Scale(parent_->lossyScale(), localScale_);
        NoteKept(kScale);
    }
    return worldScale_;
}

void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Changed();
}

void Transform::SetRotation(const Quat& r) {
    // Normalized so that rounding errors don't build up over repeated rotations.
    localRotation_ = (parent_ ? parent_->rotation().Inverse() * r : r).Normalized();
    Changed();
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    Vec3 w = localRotation_ * Vec3::Scale(localScale_, p) + localPosition_;
    return parent_ ? parent_->TransformPoint(w) : w;
}

// Undoes TransformPoint in reverse order: ancestors first, then position, rotation and scale. With
// position 10, scale 2 and no rotation, 14 becomes (14 - 10) / 2 = 2. An axis with scale 0 yields
// 0 instead of dividing by zero.
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    Vec3 local = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 v = localRotation_.Inverse() * (local - localPosition_);
    auto inv = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    return {v.x * inv(localScale_.x), v.y * inv(localScale_.y), v.z * inv(localScale_.z)};
}

// Scales and rotates like TransformPoint but leaves out positions, as suits an offset.
Vec3 Transform::TransformVector(const Vec3& v) const {
    Vec3 w = localRotation_ * Vec3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(w) : w;
}

Vec3 Transform::InverseTransformVector(const Vec3& world) const {
    Vec3 local = parent_ ? parent_->InverseTransformVector(world) : world;
    Vec3 v = localRotation_.Inverse() * local;
    auto inv = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    return {v.x * inv(localScale_.x), v.y * inv(localScale_.y), v.z * inv(localScale_.z)};
}

Mat4 Transform::localToWorldMatrix() const {
    if (!(kept_ & kMatrix)) {
        Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
        worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        NoteKept(kMatrix);
    }
    return worldMatrix_;
}

void Transform::Translate(const Vec3& d, bool worldSpace) {
    SetPosition(position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::Rotate(const Vec3& e, bool worldSpace) {
    Quat q = Quat::Euler(e);
    // Multiplying on the left turns about world axes, on the right about the transform's own.
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float deg) {
    Quat q = Quat::AngleAxis(deg, axis);
    // Swings the offset from the point: around (1,0,0), 180 degrees about y takes (3,0,0) to
    // (-1,0,0). The same turn is then applied to the rotation.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // Closer than about 1e-6 there is no usable direction, so the rotation stays.
    if (d.SqrMagnitude() > 1e-12f) SetRotation(Quat::LookRotation(d, up));
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // IsChildOf counts the transform itself, so this also rejects becoming its own parent.
    if (p && p->IsChildOf(this)) return;
    // World values must be read before the links change, as they depend on the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = p;
    if (p) p->children_.push_back(this);
    Changed();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        if (p) {
            Vec3 ps = p->lossyScale();
            // A world scale of 6 under a parent scale of 2 becomes 3 locally; a parent scale of 0
            // leaves the world value as the local one.
            auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
            localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        } else {
            localScale_ = ws;
        }
        // localScale_ was written directly, after the setters had made their own Changed calls.
        Changed();
    }
    owner_->OnParentChanged();
}

Transform* Transform::GetChild(int i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
}

// Matches direct children only, one path segment per level. If several siblings share a name,
// "a/b" tries each "a" in turn until one contains "b".
Transform* Transform::Find(std::string_view name) const {
    size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : children_) {
        if (c->owner_->name == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* t = c->Find(name.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    // Removed before clamping, so the index counts the remaining siblings: in A, B, C, moving A to
    // 1 gives B, A, C, and 99 puts it last.
    std::erase(c, this);
    size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(c.size())));
    c.insert(c.begin() + static_cast<long>(i), this);
}

// Appends this transform, then each child's subtree in sibling order; out is not cleared first.
void Transform::Descendants(std::vector<Transform*>& out) const {
    out.push_back(const_cast<Transform*>(this));
    for (Transform* c : children_) c->Descendants(out);
}

int Transform::Depth() const {
    int d = 0;
    for (const Transform* t = parent_; t; t = t->parent_) ++d;
    return d;
}
