// The ramp car's template: its drawn body may change, its physics may not. The physics (every object that
// carries something other than drawn parts, with its place, tag, layer and each such component with all
// its fields as the engine reads them, in order) is compared with tests/car/RampsterPhysics.json, written
// from the car the ramp levels were tuned with. Its painted hull is drawn over the body box, and its brake
// lights light while the brake is held.
//
// After a deliberate change to the car's physics, write the list again with
//     RAMPLINE_WRITE_RAMP_PHYSICS=1 build/tests/test_car --gtest_filter='*PhysicsIsTheTunedCar*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "CarFixture.h"
#include "game/ramp/RampBrakeLights.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/MeshRenderer.h"

namespace {

using nlohmann::json;

const std::filesystem::path kPhysicsList =
    std::filesystem::path(RAMPLINE_SOURCE_DIR) / "tests/car/RampsterPhysics.json";

// Components that only draw or dress the car; everything else counts as its physics.
const std::set<std::string> kDrawnOnly = {"MeshRenderer", "LiveryPart", "RampBrakeLights"};

double Rounded(double v) {
    double r = std::round(v * 1e4) / 1e4;
    return r == 0.0 ? 0.0 : r;  // no -0
}

json Numbers(const json& j) {
    if (j.is_number_float()) return Rounded(j.get<double>());
    if (j.is_array() || j.is_object()) {
        json out = j;
        for (auto& [k, v] : out.items()) v = Numbers(v);
        return out;
    }
    return j;
}

// Walks the car and its dump side by side, in hierarchy order.
void Collect(GameObject* go, const json& dumped, const std::string& path, json& out) {
    json comps = json::array();
    for (const json& c : dumped.value("components", json::array()))
        if (!kDrawnOnly.count(c["type"].get<std::string>())) comps.push_back(Numbers(c));
    if (!comps.empty()) {
        Transform* t = go->transform();
        const Vec3 p = t->position(), s = t->lossyScale();
        const Quat q = t->rotation();
        out.push_back({{"path", path},
                       {"tag", go->tag},
                       {"layer", go->layer()},
                       {"active", go->activeSelf()},
                       {"position", Numbers(json{p.x, p.y, p.z})},
                       {"rotation", Numbers(json{q.x, q.y, q.z, q.w})},
                       {"scale", Numbers(json{s.x, s.y, s.z})},
                       {"components", comps}});
    }
    const json children = dumped.value("children", json::array());
    const auto& kids = go->transform()->children();
    ASSERT_EQ(children.size(), kids.size()) << path;
    for (size_t i = 0; i < kids.size(); ++i)
        Collect(kids[i]->gameObject(), children[i], path + "/" + kids[i]->gameObject()->name, out);
}

TEST_F(CarTest, RampsterPhysicsIsTheTunedCar) {
    const Template* t = Resources::LoadTemplate("PlayerVehicles/Rampster");
    ASSERT_NE(t, nullptr);
    GameObject* car = engine_->Instantiate(*t);
    ASSERT_NE(car, nullptr);
    const json dumped = SceneLoader::Dump({car})["objects"][0];
    json physics = json::array();
    Collect(car, dumped, car->name, physics);

    if (std::getenv("RAMPLINE_WRITE_RAMP_PHYSICS")) {
        std::ofstream(kPhysicsList) << physics.dump(1) << "\n";
        GTEST_SKIP() << "wrote " << kPhysicsList;
    }
    std::ifstream in(kPhysicsList);
    ASSERT_TRUE(in) << kPhysicsList;
    const json want = json::parse(in);
    // Object by object, so a failure names the one that changed, appeared or went.
    for (size_t i = 0; i < std::max(want.size(), physics.size()); ++i) {
        if (i >= physics.size()) {
            ADD_FAILURE() << "gone: " << want[i].dump();
        } else if (i >= want.size()) {
            ADD_FAILURE() << "new physics: " << physics[i].dump();
        } else {
            EXPECT_EQ(physics[i], want[i]) << "was " << want[i].dump() << "\n is " << physics[i].dump();
        }
    }
}

// What the player sees hitting a ramp is the body box: the painted hull covers its footprint and its
// underside is the box's, so the car neither sinks into a landing nor stops short of a wall it touches.
TEST_F(CarTest, RampsterHullIsDrawnOverItsBodyBox) {
    const Template* t = Resources::LoadTemplate("PlayerVehicles/Rampster");
    ASSERT_NE(t, nullptr);
    GameObject* car = engine_->Instantiate(*t);
    ASSERT_NE(car, nullptr);
    auto* box = car->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    Transform* hull = car->transform()->Find("Chassis/Hull");
    ASSERT_NE(hull, nullptr);
    auto* drawn = hull->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_NE(drawn, nullptr);
    const Bounds b = drawn->worldBounds();
    const Vec3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
    EXPECT_NEAR(b.min().y, lo.y, 0.01f) << "underside";
    for (int axis : {0, 2}) {
        EXPECT_NEAR(b.min()[axis], lo[axis], 0.01f) << "axis " << axis;
        EXPECT_NEAR(b.max()[axis], hi[axis], 0.01f) << "axis " << axis;
    }
}

TEST(RampBrakeLightsRule, LitPastTheRaceCarsPedalAndOnlyUnderControl) {
    const struct {
        float brake;
        bool controllable;
        bool lit;
    } cases[] = {{0.0f, true, false}, {0.3f, true, false}, {0.31f, true, true}, {1.0f, true, true},
                 {1.0f, false, false}, {0.0f, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(RampBrakeLights::Lit(c.brake, c.controllable), c.lit) << c.brake << " " << c.controllable;
}

TEST_F(CarTest, RampsterBrakeLightsFollowTheBrakeAndGoOutWithoutControl) {
    Ground();
    PlayerCar* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    Transform* group = car->transform()->Find("BrakeLights");
    ASSERT_NE(group, nullptr);
    GameObject* lights = group->gameObject();
    Steps(5);
    EXPECT_FALSE(lights->activeSelf()) << "dark at rest";

    Pedals(car).throttle = 1.0f;
    Steps(100);
    EXPECT_FALSE(lights->activeSelf()) << "dark on the gas";
    ASSERT_GT(car->SpeedKmh(), 20.0f);

    Pedals(car).throttle = 0.0f;
    Pedals(car).brake = 1.0f;
    Steps(3);
    EXPECT_TRUE(lights->activeSelf()) << "lit while braking";

    car->controllable = false;  // the finish takes the car away from the player
    Steps(3);
    EXPECT_FALSE(lights->activeSelf()) << "dark without control";

    car->controllable = true;
    Pedals(car).brake = 0.2f;
    Steps(3);
    EXPECT_FALSE(lights->activeSelf()) << "a touch of the pedal lights nothing";
}

}  // namespace
