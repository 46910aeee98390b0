// The rounded box: a unit box whatever its rounding, every triangle facing outwards, normals of unit
// length pointing away from the centre.
#include <gtest/gtest.h>

#include "platform/render/Mesh.h"

namespace {

TEST(RoundedBox, FillsTheUnitBoxAndFacesOutwardsForEveryRounding) {
    // The radii run from sharp edges at 0, past 0.5, where the rounding already takes half of each
    // side, to 0.9, which is more than a unit box can hold. The size checks below apply to that
    // one too.
    for (auto [radius, steps] : {std::pair{0.0f, 1}, {0.18f, 4}, {0.4f, 5}, {0.5f, 3}, {0.9f, 2}}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius << " steps " << steps);
        auto m = Mesh::RoundedBox(radius, steps);
        ASSERT_FALSE(m->triangles.empty());
        ASSERT_EQ(m->triangles.size() % 3, 0u);
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        const Bounds b = m->bounds();
        EXPECT_NEAR(b.min().x, -0.5f, 1e-4f);
        EXPECT_NEAR(b.max().y, 0.5f, 1e-4f);
        EXPECT_NEAR(b.max().z, 0.5f, 1e-4f);
        for (size_t v = 0; v < m->vertices.size(); ++v) {
            EXPECT_NEAR(m->normals[v].Magnitude(), 1.0f, 1e-4f);
            // The box is centred on the origin, so a vertex position doubles as the outward
            // direction there.
            EXPECT_GT(Vec3::Dot(m->normals[v], m->vertices[v]), 0.0f) << "a normal points inwards";
        }
        int facing = 0, wrong = 0;
        for (size_t t = 0; t < m->triangles.size(); t += 3) {
            const Vec3 &a = m->vertices[m->triangles[t]], &bb = m->vertices[m->triangles[t + 1]],
                       &c = m->vertices[m->triangles[t + 2]];
            // The cross product of two edges gives the face direction. The sum of the corners is
            // three times the centroid, so its sign against the face tells outside from inside.
            const Vec3 face = Vec3::Cross(bb - a, c - a);
            if (face.SqrMagnitude() < 1e-12f) continue;  // a rounding of no width
            (Vec3::Dot(face, a + bb + c) > 0 ? facing : wrong) += 1;
        }
        // Guards the skip above: a mesh made only of empty triangles would otherwise pass with no
        // wrong ones.
        EXPECT_GT(facing, 0);
        EXPECT_EQ(wrong, 0) << "triangles wound inwards are culled from outside";
    }
}

TEST(RoundedBox, IsABuiltInMeshByName) {
    for (const char* name : {"roundedbox", "roundedbox_soft"}) {
        EXPECT_TRUE(Mesh::IsBuiltin(name)) << name;
        ASSERT_NE(Mesh::Builtin(name), nullptr) << name;
    }
    EXPECT_NE(Mesh::Builtin("roundedbox"), Mesh::Builtin("roundedbox_soft"));
}

}  // namespace
