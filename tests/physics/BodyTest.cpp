// Bodies: falling, resting, compound shapes, forces, teleports, activation at run time, determinism.
#include <cmath>

#include "PhysicsFixture.h"

TEST_F(PhysicsTest, ABoxFallsAndComesToRestOnTheGround) {
    Ground();
    GameObject* box = Box("Crate", {0, 5, 0}, {1, 1, 1}, 10);
    Steps(150);
    Vec3 p = box->transform()->position();
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().Magnitude(), 0.05f);
}
