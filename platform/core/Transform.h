#pragma once
// Position, rotation and scale of a scene object relative to its parent, and the hierarchy itself.
// World values are computed from the parent chain on first read and kept until this transform or one of
// its ancestors changes (a change clears the kept values of the subtree below it), so static scenery costs
// nothing per frame. A kept value is the very value the chain gives, bit for bit.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        Changed();
    }
    void SetLocalRotation(const Quat& r) {
        localRotation_ = r.Normalized();
        Changed();
    }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        Changed();
    }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Quat::Euler(e)); }

    // Inline for a root or a kept value; the chain is walked out of line.
    Vec3 position() const {
        if (!parent_) return localPosition_;
        return (kept_ & kPosition) ? worldPosition_ : WorldPosition();
    }
    Quat rotation() const {
        if (!parent_) return localRotation_;
        return (kept_ & kRotation) ? worldRotation_ : WorldRotation();
    }
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    float yaw() const { return rotation().Yaw(); }  // eulerAngles().y
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& r);
    void SetEulerAngles(const Vec3& e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& r) { SetPosition(p); SetRotation(r); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return rotation().Inverse() * world; }
    Vec3 TransformVector(const Vec3& local) const;
    Vec3 InverseTransformVector(const Vec3& world) const;
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }

    void Translate(const Vec3& delta, bool worldSpace = false);
    void Rotate(const Vec3& eulerDeg, bool worldSpace = false);
    void RotateAround(const Vec3& point, const Vec3& axis, float deg);
    void LookAt(const Vec3& target, const Vec3& up = Vec3::up());

    // Hierarchy
    Transform* parent() const { return parent_; }
    // Re-parents; keeps the world pose when worldPositionStays. A parent inside our own subtree is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // nullptr when out of range
    const std::vector<Transform*>& children() const { return children_; }
    Transform* Find(std::string_view name) const;  // direct child by name; "a/b" walks a path
    Transform* root() const;
    bool IsChildOf(const Transform* other) const;  // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Grows whenever this transform's world pose may have changed since its world position, rotation or
    // matrix was last read (its own changes always count): a reader that saw the same number last time
    // can skip comparing poses.
    uint32_t changeCount() const { return changes_; }

    // Depth-first, pre-order, this transform first; the order children were added.
    void Descendants(std::vector<Transform*>& out) const;
    int Depth() const;

private:
    friend class GameObject;
    friend class Engine;
    enum Kept : uint8_t { kPosition = 1, kRotation = 2, kScale = 4, kMatrix = 8 };
    Vec3 WorldPosition() const;  // from the parent chain, then kept
    Quat WorldRotation() const;
    // Forgets the world values kept here and below (after a local value or the parent changed).
    void Changed() {
        ++changes_;
        if (!subtreeKept_) return;
        subtreeKept_ = false;
        kept_ = 0;
        for (Transform* c : children_) c->Changed();
    }
    // Marks this transform and its ancestors as holding kept values, so that Changed reaches them.
    void NoteKept(Kept what) const {
        kept_ |= what;
        for (const Transform* t = this; t && !t->subtreeKept_; t = t->parent_) t->subtreeKept_ = true;
    }
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Mat4 worldMatrix_;
    mutable uint8_t kept_ = 0;           // which world values above are valid
    mutable bool subtreeKept_ = false;   // this transform or one below it keeps a value
    uint32_t changes_ = 0;
};
