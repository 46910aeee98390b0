// The skidmark ring: spacing, the wrap at the 1025th section, clearing, and one upload a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"
#include "vehicles/Skidmark.h"

using Brumo::Skidmark;

namespace {

class SkidmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        marks_ = GameObject::Create("Skidmarks")->AddComponent<Skidmark>();
    }
    // Lays `count` sections of one trail along +x, 1.5 m apart from `x0`; returns the trail's last index.
    int Trail(int count, float x0 = 0, float z = 0, int last = -1) {
        for (int i = 0; i < count; ++i) last = marks_->AddSkidMark({x0 + 1.5f * static_cast<float>(i), 0, z}, Vec3::up(), 0.5f, last);
        return last;
    }
    // The four corners of slot i's quad.
    Vec3 Corner(int slot, int k) const { return marks_->vertices()[static_cast<size_t>(slot * 4 + k)]; }
    float QuadSpan(int slot) const {
        float span = 0;
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) span = std::max(span, Vec3::Distance(Corner(slot, a), Corner(slot, b)));
        return span;
    }
    std::unique_ptr<Engine> engine_;
    Skidmark* marks_ = nullptr;
};

TEST_F(SkidmarkTest, SectionsOfATrailAreAtLeastOneUnitApart) {
    int first = marks_->AddSkidMark({0, 0, 0}, Vec3::up(), 0.5f, -1);
    EXPECT_EQ(first, 0);
    // A wheel slipping on the spot: nothing more is laid until it has moved a unit.
    EXPECT_EQ(marks_->AddSkidMark({0.5f, 0, 0}, Vec3::up(), 0.5f, first), first);
    EXPECT_EQ(marks_->AddSkidMark({0.0f, 0, 0}, Vec3::up(), 0.5f, first), first);
    EXPECT_EQ(marks_->markIndex(), 1);
    int second = marks_->AddSkidMark({1.2f, 0, 0}, Vec3::up(), 0.5f, first);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(marks_->section(second).LastIndex, first);
    // The quad runs from the first section to the second, MARK_WIDTH wide, lifted off the ground.
    EXPECT_NEAR(Vec3::Distance(Corner(1, 0), Corner(1, 1)), Skidmark::MARK_WIDTH, 1e-5f);
    EXPECT_NEAR(Vec3::Distance(Corner(1, 2), Corner(1, 3)), Skidmark::MARK_WIDTH, 1e-5f);
    EXPECT_NEAR(Corner(1, 2).y, Skidmark::GROUND_OFFSET, 1e-6f);
    EXPECT_NEAR(marks_->colors()[4].a, 127.0f / 255.0f, 1e-6f);
}

TEST_F(SkidmarkTest, NegativeIntensityLaysNothingAndEndsTheTrail) {
    int first = marks_->AddSkidMark({0, 0, 0}, Vec3::up(), 0.5f, -1);
    EXPECT_EQ(marks_->AddSkidMark({3, 0, 0}, Vec3::up(), -0.1f, first), -1);
    EXPECT_EQ(marks_->markIndex(), 1);
    EXPECT_EQ(marks_->section(marks_->AddSkidMark({6, 0, 0}, Vec3::up(), 7.0f, -1)).Intensity, 255);  // clamped to 1
}

TEST_F(SkidmarkTest, TheRingWrapsAtTheSection1025WithoutAQuadAcrossTheTrack) {
    int last = Trail(Skidmark::MAX_MARKS);
    EXPECT_EQ(last, Skidmark::MAX_MARKS - 1);
    EXPECT_EQ(marks_->markIndex(), 0);
    // The 1025th section goes into slot 0 and continues the trail from slot 1023.
    int wrapped = Trail(1, 1.5f * Skidmark::MAX_MARKS, 0, last);
    EXPECT_EQ(wrapped, 0);
    EXPECT_EQ(marks_->section(0).LastIndex, Skidmark::MAX_MARKS - 1);
    EXPECT_NEAR(QuadSpan(0), std::hypot(1.5f, Skidmark::MARK_WIDTH), 1e-3f);
    // Continuing on, the trail never reaches back to a section it has overwritten.
    last = Trail(Skidmark::MAX_MARKS + 3, 1.5f * (Skidmark::MAX_MARKS + 1), 0, wrapped);
    for (int s = 0; s < Skidmark::MAX_MARKS; ++s) ASSERT_LT(QuadSpan(s), 2.0f) << "slot " << s;
    for (const Vec3& v : marks_->vertices()) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    for (uint32_t i : marks_->triangles()) ASSERT_LT(i, marks_->vertices().size());
}

TEST_F(SkidmarkTest, ClearingEndsEveryTrailSoTheNextSectionStartsANewOne) {
    int last = Trail(5);
    marks_->ClearSkidmarks();
    for (const Vec3& v : marks_->vertices()) ASSERT_EQ(v.SqrMagnitude(), 0.0f);
    EXPECT_EQ(marks_->markIndex(), 5);  // the ring keeps its place
    // The wheel still holds its old index; its next section, across the track, must not join it.
    int next = marks_->AddSkidMark({0, 0, 80}, Vec3::up(), 0.5f, last);
    EXPECT_EQ(marks_->section(next).LastIndex, -1);
    EXPECT_LT(QuadSpan(next), 1e-5f);
    int after = marks_->AddSkidMark({1.5f, 0, 80}, Vec3::up(), 0.5f, next);
    EXPECT_LT(QuadSpan(after), 2.0f);
}

TEST_F(SkidmarkTest, TheMeshIsHandedOverAtMostOnceAFrame) {
    engine_->RunFrames(1, 1.0 / 60.0);
    EXPECT_EQ(marks_->uploads(), 0);  // nothing laid yet
    Trail(10);
    engine_->RunFrames(1, 1.0 / 60.0);
    EXPECT_EQ(marks_->uploads(), 1);
    engine_->RunFrames(3, 1.0 / 60.0);
    EXPECT_EQ(marks_->uploads(), 1);  // nothing changed
    Mesh* mesh = marks_->GetComponent<MeshFilter>()->mesh();
    EXPECT_EQ(mesh->vertices.size(), static_cast<size_t>(Skidmark::MAX_MARKS * 4));
    EXPECT_EQ(mesh->triangles.size(), static_cast<size_t>(Skidmark::MAX_MARKS * 6));
}

}  // namespace
