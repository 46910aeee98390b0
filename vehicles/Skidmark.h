#pragma once
// Every skidmark trail of the scene in one dynamic mesh: a ring of MAX_MARKS sections, each section a quad
// from the previous section of its trail to itself. Adding a section writes its quad in place; the mesh is
// handed to the renderer at most once a frame (LateUpdate; never in a headless run, which draws nothing),
// and the oldest sections are overwritten when the ring wraps. One per scene, found by the wheels.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

class MeshFilter;

namespace Brumo {

class Skidmark : public Component {
public:
    static constexpr int MAX_MARKS = 1024;         // sections in the ring
    static constexpr float MARK_WIDTH = 0.35f;     // trail width (m)
    static constexpr float GROUND_OFFSET = 0.02f;  // lift along the ground normal (m)
    static constexpr float MIN_DISTANCE = 1.0f;
    static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;  // squared spacing of sections

    struct MarkSection {
        Vec3 Pos, Normal;
        Vec4 Tangent;
        Vec3 Posl, Posr;     // left and right edge points
        uint8_t Intensity = 0;
        int LastIndex = -1;  // ring index of the previous section of the same trail, -1 for the first
        bool live = false;   // written since the last clear; a trail never continues from a cleared section
    };

    std::string skidmarksMaterial = "Transparent/Unlit";  // shader of the trails (black, alpha = intensity)

    template <class V> void Fields(V& v) { v("skidmarksMaterial", skidmarksMaterial); }

    Skidmark();
    void Awake() override;
    void LateUpdate() override;

    // Adds a section at `pos` continuing the trail whose last section is `lastIndex` (-1: a new trail) and
    // returns its ring index; returns `lastIndex` while the wheel has not moved MIN_DISTANCE from it, and -1
    // (nothing added) for a negative intensity. Intensity above 1 counts as 1.
    int AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, int lastIndex);
    // Empties the mesh. The ring keeps its place, but no trail continues from a section laid before the
    // clear: the next section of every wheel starts a new trail instead of a quad across the track.
    void ClearSkidmarks();

    // Readings for tests and tools.
    int markIndex() const { return markIndex_; }
    const MarkSection& section(int i) const { return skidmarks_[static_cast<size_t>(i)]; }
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    int uploads() const { return uploads_; }  // times the mesh was handed to the renderer

    static inline Ref<Skidmark> instance;
    void OnDestroy() override;

private:
    void BuildQuad(int slot);
    MeshFilter* Filter();

    std::array<MarkSection, MAX_MARKS> skidmarks_{};
    int markIndex_ = 0;
    std::vector<Vec3> vertices_, normals_;
    std::vector<Vec4> tangents_;
    std::vector<Color> colors_;
    std::vector<Vec2> uvs_;
    std::vector<uint32_t> triangles_;
    bool updated_ = false;
    int uploads_ = 0;
};

}  // namespace Brumo
