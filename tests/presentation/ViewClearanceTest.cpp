// The views from a vehicle's own anchors ("WheelCamera": first person, "HoodCamera": the bonnet) never
// show the inside of the body. Judged on every shipped vehicle template from its geometry as it stands
// (so it stays true, or says so, when the bodies are reshaped): sight lines cast through the whole view
// against the triangles of every part the view still draws find nothing nearer than the near plane,
// nothing around the eye, little of the screen covered by the body, the road ahead in the middle of the
// view clear, and still something of the vehicle (a bonnet, a wheel, the bars) to say where the eye is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/core/Log.h"
#include "presentation/ChildCameraPosition.h"
#include "presentation/PlayerCamera.h"
#include "presentation/ViewClearance.h"
#include "tests/support/TestName.h"

using namespace Brumo;

namespace {

// ---------------------------------------------------------------- the geometry on its own

ViewPose Straight(const Vec3& eye = {}, const Quat& rotation = Quat::identity()) {
    ViewPose v;
    v.eye = eye;
    v.rotation = rotation;
    v.fieldOfView = 60;
    v.aspect = 16.0f / 9.0f;
    v.nearClip = 0.1f;
    return v;
}

PartBox Box(const Vec3& center, const Vec3& size, const Quat& rotation = Quat::identity()) {
    return PartBox::From(Bounds{{}, size * 0.5f}, Mat4::TRS(center, rotation, Vec3::one()));
}

TEST(ViewClearanceGeometry, TheNearVolumeIsThePyramidFromTheEyeToTheNearPlane) {
    // Eye at the origin looking along +z; the near plane at 0.1 m is 0.1155 tall and 0.2053 wide.
    const Quat yaw90 = Quat::Euler(0, 90, 0);  // looking along +x
    struct Case {
        const char* what;
        ViewPose view;
        PartBox box;
        bool touches;
    } cases[] = {
        {"the eye inside a big box", Straight(), Box({0, 0, 0}, {2, 2, 2}), true},
        {"a small box between the eye and the near plane", Straight(), Box({0, 0, 0.05f}, {0.01f, 0.01f, 0.01f}), true},
        {"a wall standing across the near plane", Straight(), Box({0, 0, 0.1f}, {3, 3, 0.02f}), true},
        {"a wall just past the near plane", Straight(), Box({0, 0, 0.13f}, {3, 3, 0.02f}), false},
        {"a box behind the eye", Straight(), Box({0, 0, -0.2f}, {0.3f, 0.3f, 0.3f}), false},
        // Inside the pyramid's own bounding box, outside its slanted side: only the side plane tells.
        {"a speck beside the pyramid near the eye", Straight(), Box({0.09f, 0, 0.012f}, {0.01f, 0.01f, 0.01f}), false},
        {"the same speck on the pyramid's side", Straight(), Box({0.01f, 0, 0.012f}, {0.01f, 0.01f, 0.01f}), true},
        {"just under the near plane's bottom edge", Straight(), Box({0, -0.075f, 0.1f}, {0.5f, 0.03f, 0.03f}), false},
        {"reaching over the bottom edge", Straight(), Box({0, -0.06f, 0.1f}, {0.5f, 0.03f, 0.03f}), true},
        // A box above the pyramid reaches into it with a corner once turned 45 degrees.
        {"a box just above the pyramid", Straight(), Box({0, 0.2f, 0.05f}, {0.25f, 0.25f, 0.25f}), false},
        {"the same box turned, its corner down", Straight(),
         Box({0, 0.2f, 0.05f}, {0.25f, 0.25f, 0.25f}, Quat::Euler(0, 0, 45)), true},
        {"a turned view: a box ahead of it", Straight({5, 1, 2}, yaw90), Box({5.05f, 1, 2}, {0.02f, 0.02f, 0.02f}), true},
        {"a turned view: a box where unturned ahead is", Straight({5, 1, 2}, yaw90), Box({5, 1, 2.05f}, {0.02f, 0.02f, 0.02f}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(view_clearance::TouchesNearVolume(c.view, c.box), c.touches) << c.what;
}

TEST(ViewClearanceGeometry, ARayEntersABoxWhereItsFaceIs) {
    const PartBox b = Box({0, 0, 5}, {2, 2, 2});
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float enter;  // < 0: a miss
    } cases[] = {
        {"straight at the near face", {0, 0, 0}, {0, 0, 1}, 4},
        {"away from it", {0, 0, 0}, {0, 0, -1}, -1},
        {"past its side", {1.5f, 0, 0}, {0, 0, 1}, -1},
        {"from inside", {0, 0, 5}, {1, 0, 0}, 0},
        {"along a slant", {0, 0, 0}, Vec3{0.6f, 0, 4}.Normalized(), Vec3{0.6f, 0, 4}.Magnitude()},
    };
    for (const Case& c : cases) EXPECT_NEAR(b.Enter(c.origin, c.direction), c.enter, 1e-4f) << c.what;
    // Turned half a right angle about y, its corner points back at the eye: entered 4 - (sqrt 2 - 1).
    const PartBox turned = Box({0, 0, 5}, {2, 2, 2}, Quat::Euler(0, 45, 0));
    EXPECT_NEAR(turned.Enter({0, 0, 0}, {0, 0, 1}), 5 - std::sqrt(2.0f), 1e-4f);
    EXPECT_TRUE(turned.Contains({0, 0, 5 - std::sqrt(2.0f) + 0.01f}));
    EXPECT_FALSE(turned.Contains({0.9f, 0, 4.1f}));  // inside the unturned box, outside the turned one
}

// ---------------------------------------------------------------- the shipped vehicles

// Möller-Trumbore, both faces: the distance along a unit ray to a triangle, or < 0.
float RayTriangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = Vec3::Cross(d, e2);
    const float det = Vec3::Dot(e1, p);
    if (std::fabs(det) < 1e-12f) return -1;
    const Vec3 s = o - a;
    const float u = Vec3::Dot(s, p) / det;
    if (u < 0 || u > 1) return -1;
    const Vec3 q = Vec3::Cross(s, e1);
    const float v = Vec3::Dot(d, q) / det;
    if (v < 0 || u + v > 1) return -1;
    const float t = Vec3::Dot(e2, q) / det;
    return t >= 0 ? t : -1;
}

// A part as drawn: its mesh's triangles in the world.
struct DrawnPart {
    std::string name;
    std::vector<Vec3> corners;  // three a triangle
    PartBox box;
};

std::vector<DrawnPart> Drawn(GameObject* root, const Camera& cam) {
    std::vector<DrawnPart> out;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
        if (std::find(cam.hiddenRenderers.begin(), cam.hiddenRenderers.end(), r) != cam.hiddenRenderers.end())
            continue;
        const Mesh* mesh = r->GetMesh();
        if (!mesh) continue;
        DrawnPart p{r->gameObject()->name, {}, PartBox::Of(*r)};
        const Mat4 w = r->transform()->localToWorldMatrix();
        for (uint32_t i : mesh->triangles) p.corners.push_back(w.MultiplyPoint3x4(mesh->vertices[i]));
        out.push_back(std::move(p));
    }
    return out;
}

// The first drawn part a sight line meets: its distance (< 0: none) and name.
float FirstHit(const std::vector<DrawnPart>& parts, const Vec3& o, const Vec3& d, std::string* name) {
    float best = -1;
    for (const DrawnPart& p : parts) {
        if (p.box.Enter(o, d) < 0) continue;
        for (size_t i = 0; i + 2 < p.corners.size(); i += 3) {
            const float t = RayTriangle(o, d, p.corners[i], p.corners[i + 1], p.corners[i + 2]);
            if (t >= 0 && (best < 0 || t < best)) {
                best = t;
                if (name) *name = p.name;
            }
        }
    }
    return best;
}

struct ViewCase {
    const char* anchor;
    PlayerCamera::CameraMode mode;
    float maxCovered;  // of the screen, 0..1
};

class ShippedVehicleViews : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        const Template* t = Resources::LoadTemplate("PlayerVehicles/" + GetParam());
        ASSERT_NE(t, nullptr);
        // Turned and away from the origin, so that a view that ignores the vehicle's pose shows it.
        root_ = engine_->Instantiate(*t, {12, 3, -40}, Quat::Euler(0, 130, 0));
        GameObject* camObj = GameObject::Create("PlayerCamera");
        cam_ = camObj->AddComponent<Camera>();
        pc_ = camObj->AddComponent<PlayerCamera>();
        engine_->RunFrames(1, 1.0 / 60.0);
        pc_->Follow(root_);
    }
    void TearDown() override { engine_.reset(); }

    std::unique_ptr<Engine> engine_;
    GameObject* root_ = nullptr;
    Camera* cam_ = nullptr;
    PlayerCamera* pc_ = nullptr;
};

// Every racer template (the ramp car has no race camera).
std::vector<std::string> RacerTemplates() {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(std::string(RAMPLINE_ASSETS) + "/templates/PlayerVehicles")) {
        const std::string stem = f.path().stem().string();
        if (f.path().extension() == ".json" && stem != "Rampster") names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(ShippedVehicleViews, TheViewCycleReachesFirstPersonThenTheBonnetAndEachIsClearOfTheBody) {
    const float chaseNear = cam_->nearClipPlane;
    ASSERT_EQ(pc_->fixedCamPosition.size(), 2u) << "both anchors, each found once";
    const ViewCase views[] = {{"WheelCamera", PlayerCamera::CameraMode::FirstPerson, 0.35f},
                              {"HoodCamera", PlayerCamera::CameraMode::Fixed, 0.4f}};
    for (const ViewCase& v : views) {
        SCOPED_TRACE(v.anchor);
        pc_->SwitchCameras();
        ASSERT_EQ(pc_->fixedCamPosition[static_cast<size_t>(pc_->index)]->name, v.anchor);
        EXPECT_EQ(pc_->cameraMode, v.mode);
        pc_->LateUpdate();
        const Transform* anchor = pc_->fixedCamPosition[static_cast<size_t>(pc_->index)]->transform();
        const Vec3 eye = pc_->transform()->position();
        EXPECT_LT((eye - anchor->position()).Magnitude(), 1e-4f) << "the camera sits at the anchor";
        const float nearClip = anchor->gameObject()->GetComponent<ChildCameraPosition>()->nearClipPlane;
        EXPECT_FLOAT_EQ(cam_->nearClipPlane, nearClip);
        EXPECT_LT(nearClip, chaseNear) << "a view from the body sees nearer than the chase view";

        const std::vector<DrawnPart> parts = Drawn(root_, *cam_);
        for (const DrawnPart& p : parts) EXPECT_FALSE(p.box.Contains(eye)) << "the eye is inside " << p.name;
        const ViewPose view = ViewPose::Of(*cam_, eye, pc_->transform()->rotation(), nearClip);
        const Vec3 forward = view.rotation * Vec3::forward();
        constexpr int kCols = 48, kRows = 27;
        int covered = 0, clipped = 0, ahead = 0;
        std::string name, clippedName, aheadName;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const float vx = (static_cast<float>(col) + 0.5f) / kCols;
                const float vy = (static_cast<float>(row) + 0.5f) / kRows;
                const Vec3 d = view.Direction(vx, vy);
                const float t = FirstHit(parts, eye, d, &name);
                if (t < 0 || t > 30) continue;
                ++covered;
                // Nearer than the near plane along the view axis: cut open on the screen.
                if (t * Vec3::Dot(d, forward) < nearClip * 1.5f) {
                    ++clipped;
                    clippedName = name;
                }
                // The road ahead: the middle of the view above the horizon, clear for 3 m.
                if (vx > 0.3f && vx < 0.7f && vy >= 0.5f && vy < 0.8f && t < 3) {
                    ++ahead;
                    aheadName = name;
                }
            }
        const float share = static_cast<float>(covered) / (kCols * kRows);
        EXPECT_EQ(clipped, 0) << "sight lines meet " << clippedName << " at the near plane";
        EXPECT_EQ(ahead, 0) << "the middle of the view meets " << aheadName;
        EXPECT_LE(share, v.maxCovered) << "the body covers that much of the screen";
        EXPECT_GT(share, 0.01f) << "nothing of the vehicle is seen: the eye is not on it";
    }
    pc_->SwitchCameras();
    EXPECT_EQ(pc_->cameraMode, PlayerCamera::CameraMode::Chase);
    EXPECT_EQ(pc_->index, -1);
    EXPECT_FLOAT_EQ(cam_->nearClipPlane, chaseNear);
    EXPECT_TRUE(cam_->hiddenRenderers.empty()) << "the chase view draws the whole vehicle";
}

INSTANTIATE_TEST_SUITE_P(Templates, ShippedVehicleViews, ::testing::ValuesIn(RacerTemplates()),
                         [](const auto& info) { return TestName(info.param); });

// ---------------------------------------------------------------- what the camera leaves out, and when

// A vehicle of two plates: the bonnet view's anchor on its chassis, one plate well ahead of it and one
// around it.
class HiddenParts : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        car_ = Vehicle("Car");
        GameObject* camObj = GameObject::Create("PlayerCamera");
        cam_ = camObj->AddComponent<Camera>();
        cam_->nearClipPlane = 0.4f;
        pc_ = camObj->AddComponent<PlayerCamera>();
        Frames(1);
        pc_->Follow(car_);
    }
    void TearDown() override { engine_.reset(); }
    GameObject* Vehicle(const std::string& name) {
        GameObject* root = GameObject::Create(name);
        GameObject* chassis = GameObject::Create("Chassis");
        chassis->transform()->SetParent(root->transform(), false);
        GameObject* anchor = GameObject::Create("HoodCamera");
        anchor->transform()->SetParent(chassis->transform(), false);
        anchor->transform()->SetLocalPosition({0, 1, 0});
        auto* seat = anchor->AddComponent<ChildCameraPosition>();
        seat->nearClipPlane = 0.05f;
        seat->clearReach = 0;
        Plate(chassis, "Ahead", {0, 1, 4});
        Plate(chassis, "Around", {0, 1, 0});
        return root;
    }
    static MeshRenderer* Plate(GameObject* parent, const std::string& name, const Vec3& at) {
        GameObject* p = GameObject::Create(name);
        p->transform()->SetParent(parent->transform(), false);
        p->transform()->SetLocalPosition(at);
        p->transform()->SetLocalScale({1, 1, 0.02f});
        return p->AddComponent<MeshRenderer>();
    }
    MeshRenderer* part(GameObject* root, const char* path) {
        return root->transform()->Find(path)->gameObject()->GetComponent<MeshRenderer>();
    }
    bool hidden(MeshRenderer* r) const {
        return std::find(cam_->hiddenRenderers.begin(), cam_->hiddenRenderers.end(), r) != cam_->hiddenRenderers.end();
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }

    std::unique_ptr<Engine> engine_;
    GameObject* car_ = nullptr;
    Camera* cam_ = nullptr;
    PlayerCamera* pc_ = nullptr;
};

TEST_F(HiddenParts, TheViewLeavesOutWhatWouldFillItFromThenOnAndTheChaseViewDrawsItAll) {
    MeshRenderer* ahead = part(car_, "Chassis/Ahead");
    MeshRenderer* around = part(car_, "Chassis/Around");
    pc_->SwitchCameras();
    ASSERT_EQ(pc_->cameraMode, PlayerCamera::CameraMode::Fixed);
    EXPECT_FLOAT_EQ(cam_->nearClipPlane, 0.05f);
    EXPECT_TRUE(hidden(around)) << "the eye is inside it";
    EXPECT_FALSE(hidden(ahead));

    // The plate ahead swings in front of the eye, nearer than the near plane: left out from then on, also
    // once it has swung out again (no flicker at the edge); in a fixed view and in a first-person one.
    for (PlayerCamera::CameraMode mode : {PlayerCamera::CameraMode::Fixed, PlayerCamera::CameraMode::FirstPerson}) {
        SCOPED_TRACE(static_cast<int>(mode));
        pc_->fixedCamPosition[0]->GetComponent<ChildCameraPosition>()->mode = mode;
        pc_->index = 0;
        pc_->CycleCameraPositions();
        ASSERT_EQ(pc_->cameraMode, mode);
        EXPECT_FALSE(hidden(ahead));
        ahead->transform()->SetLocalPosition({0, 1, 0.03f});
        Frames(1);
        EXPECT_TRUE(hidden(ahead));
        ahead->transform()->SetLocalPosition({0, 1, 4});
        Frames(1);
        EXPECT_TRUE(hidden(ahead));
    }

    // Following another vehicle draws the last one whole again; its own parts are judged afresh.
    GameObject* other = Vehicle("Other");
    pc_->Follow(other);
    EXPECT_TRUE(cam_->hiddenRenderers.empty());
    EXPECT_FLOAT_EQ(cam_->nearClipPlane, 0.4f);
    pc_->index = 0;
    pc_->CycleCameraPositions();
    EXPECT_TRUE(hidden(part(other, "Chassis/Around")));
    EXPECT_FALSE(hidden(around));

    // The chase view: the camera's own near plane, nothing left out.
    pc_->index = static_cast<int>(pc_->fixedCamPosition.size());
    pc_->CycleCameraPositions();
    EXPECT_EQ(pc_->cameraMode, PlayerCamera::CameraMode::Chase);
    EXPECT_FLOAT_EQ(cam_->nearClipPlane, 0.4f);
    EXPECT_TRUE(cam_->hiddenRenderers.empty());
}

TEST_F(HiddenParts, AnAnchorsNearPlaneOutsideItsRangeFallsBackAndSaysSo) {
    struct Case {
        float nearClip;
        float used;
        bool warned;
    } cases[] = {{0.2f, 0.2f, false}, {0.4f, 0.4f, false}, {0.0f, 0.1f, true}, {-1.0f, 0.1f, true},
                 {0.9f, 0.1f, true}, {NAN, 0.1f, true}};
    for (const Case& c : cases) {
        pc_->fixedCamPosition[0]->GetComponent<ChildCameraPosition>()->nearClipPlane = c.nearClip;
        LogCapture log;
        pc_->index = 0;
        pc_->CycleCameraPositions();
        EXPECT_FLOAT_EQ(cam_->nearClipPlane, c.used) << c.nearClip;
        EXPECT_EQ(log.Contains("near plane"), c.warned) << c.nearClip;
    }
}

// Leaving a part out of one camera leaves it in every other (a mirror, the replay's cameras).
TEST_F(HiddenParts, APartLeftOutOfOneCameraIsStillDrawnByTheOthers) {
    MeshRenderer* ahead = part(car_, "Chassis/Ahead");
    pc_->SetEnabled(false);  // the camera stays where it is put, looking at the plate ahead
    cam_->transform()->SetPositionAndRotation({0, 1, 0}, Quat::identity());
    GameObject* mirrorObj = GameObject::Create("Mirror");
    mirrorObj->transform()->SetPosition({0, 1, -2});
    Camera* mirror = mirrorObj->AddComponent<Camera>();
    (void)ahead->isVisible();  // from the first read on, the render system follows it every frame
    Frames(1);
    EXPECT_TRUE(ahead->isVisible());
    cam_->hiddenRenderers.emplace_back(ahead);
    Frames(1);
    EXPECT_TRUE(ahead->isVisible()) << "the mirror still draws it";
    mirror->SetEnabled(false);
    Frames(1);
    EXPECT_FALSE(ahead->isVisible()) << "the camera that leaves it out does not";
    cam_->hiddenRenderers.clear();
    Frames(1);
    EXPECT_TRUE(ahead->isVisible());
}

}  // namespace
