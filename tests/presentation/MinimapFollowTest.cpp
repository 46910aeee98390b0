// The minimap camera as the player sees it: straight over the car at its height, turning with the car's
// heading, frame after frame as the car drives on, and looking straight down throughout.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "presentation/MinimapFollowTarget.h"

using Brumo::MinimapFollowTarget;

namespace {

TEST(MinimapFollow, HoversOverTheCarAndTurnsWithItsHeadingEveryFrame) {
    auto engine = std::make_unique<Engine>();
    GameObject* car = GameObject::Create("Car");
    GameObject* cam = GameObject::Create("MinimapCamera");
    cam->transform()->SetEulerAngles({89.9f, 0, 0});
    auto* map = cam->AddComponent<MinimapFollowTarget>();
    map->target = car;
    map->height = 80;
    map->followPosition = true;
    map->followRotation = true;
    engine->RunFrames(1, 1.0 / 60.0);
    for (int k = 1; k <= 5; ++k) {
        const float yaw = 35.0f * static_cast<float>(k);
        car->transform()->SetPosition({10.0f * static_cast<float>(k), 0.5f, -7.0f * static_cast<float>(k)});
        car->transform()->SetEulerAngles({0, yaw, 0});
        engine->RunFrames(1, 1.0 / 60.0);
        const Vec3 p = cam->transform()->position();
        EXPECT_NEAR(p.x, 10.0f * static_cast<float>(k), 1e-4f) << k;
        EXPECT_NEAR(p.y, 80.0f, 1e-4f) << "at its height, not the car's";
        EXPECT_NEAR(p.z, -7.0f * static_cast<float>(k), 1e-4f) << k;
        EXPECT_NEAR(cam->transform()->yaw(), yaw > 180 ? yaw - 360 : yaw, 0.05f) << "heading up: turns with the car";
        EXPECT_LT(cam->transform()->forward().y, -0.99f) << "still looking down";
    }
    // Without its follow switches it stays where it is.
    map->followPosition = map->followRotation = false;
    const Vec3 still = cam->transform()->position();
    car->transform()->SetPosition({-50, 0.5f, 50});
    engine->RunFrames(1, 1.0 / 60.0);
    EXPECT_EQ(cam->transform()->position(), still);
}

}  // namespace
