// Planar reflections as a frame sees them: which views get a mirror image, what the mirror camera draws,
// the texture made once per size and released with the component, the graphics level's cap, and no
// mirror image inside a mirror image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/ReflectionMath.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"
#include "presentation/Reflection.h"

using Brumo::Reflection;
using Quality = Reflection::ReflectionQuality;

namespace {

// Claims pixels and draws nothing, keeping what each view was asked to draw.
class ViewLog : public RenderBackend {
public:
    struct Drawn {
        CameraView view;
        bool shadows;
        size_t pointLights;
        size_t items;
    };
    std::vector<Drawn> views;
    bool hasPixels() const override { return true; }
    void DrawView(const CameraView& v, const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& transparent,
                  const std::vector<QuadBatch>&, const FrameLighting& l) override {
        views.push_back({v, l.shadows, l.pointLights.size(), opaque.size() + transparent.size()});
    }
};

// On an object seen in a mirror image: notes whether a mirror image is being rendered, and asks a
// reflective surface for its image on behalf of a main view from inside that render (as a render
// texture camera or a script calling back into the mirror would).
class MirrorProbe : public Component, public WillRenderHandler {
public:
    std::vector<bool> inside;
    Ref<Reflection> surface;
    Ref<Camera> viewer;
    void OnWillRenderObject(Camera&) override {
        inside.push_back(Reflection::insideRendering());
        if (Reflection::insideRendering() && surface && viewer) surface->OnWillRenderObject(*viewer);
    }
};
RL_COMPONENT(MirrorProbe, "MirrorProbe");

class ReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        level_ = QualitySettings::GetQualityLevel();
        QualitySettings::SetQualityLevel(2);
        auto backend = std::make_unique<ViewLog>();
        log_ = backend.get();
        RenderSystem::Get()->SetBackend(std::move(backend));
    }
    void TearDown() override {
        engine_.reset();
        RenderTexture::ReleaseAll();
        QualitySettings::SetQualityLevel(level_);
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }

    // A water plane at the height `y`, reflecting.
    Reflection* Surface(const std::string& name, const Vec3& at, const Vec3& euler = {}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->transform()->SetEulerAngles(euler);
        go->transform()->SetLocalScale({40, 1, 40});
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = "plane";
        return go->AddComponent<Reflection>();
    }
    // A camera 3 m up, looking ahead and a little down.
    Camera* Viewer(const std::string& name, const Vec3& at = {0, 3, -12}) {
        GameObject* go = GameObject::Create(name);
        go->tag = "MainCamera";
        go->transform()->SetPosition(at);
        go->transform()->SetEulerAngles({15, 0, 0});
        return go->AddComponent<Camera>();
    }
    GameObject* Box(const Vec3& at) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->SetPosition(at);
        go->AddComponent<MeshRenderer>();
        return go;
    }
    // Views drawn into a render texture (mirror images) in the last frame.
    std::vector<ViewLog::Drawn> MirrorViews() const {
        std::vector<ViewLog::Drawn> out;
        for (const auto& d : log_->views)
            if (d.view.target) out.push_back(d);
        return out;
    }
    void Frame() {
        log_->views.clear();
        Frames(1);
    }

    std::unique_ptr<Engine> engine_;
    ViewLog* log_ = nullptr;
    int level_ = 2;
};

}  // namespace

// The graphics level caps the quality: off at Low, at most half of the largest size at Medium.
TEST(ReflectionSize, TheGraphicsLevelCapsTheQuality) {
    const std::tuple<Quality, int, int> cases[] = {
        {Quality::Low, 0, 0},      {Quality::Medium, 0, 0},   {Quality::High, 0, 0},
        {Quality::Low, 1, 256},    {Quality::Medium, 1, 512}, {Quality::High, 1, 512},
        {Quality::Low, 2, 256},    {Quality::Medium, 2, 512}, {Quality::High, 2, 1024},
        {Quality::High, -3, 0},    {Quality::High, 7, 1024},
    };
    for (const auto& [quality, level, size] : cases)
        EXPECT_EQ(Reflection::ReflectionSize(quality, level), size)
            << "quality " << static_cast<int>(quality) << " at level " << level;
}

// Only main views reflect: a perspective camera drawing to the whole screen.
TEST(ReflectionViews, OnlyFullScreenPerspectiveViewsReflect) {
    auto engine = std::make_unique<Engine>();
    struct Case {
        const char* what;
        bool orthographic;
        const char* target;
        Rect rect;
        bool reflects;
    } cases[] = {
        {"the player's view", false, "", {0, 0, 1, 1}, true},
        {"the minimap (orthographic)", true, "", {0, 0, 1, 1}, false},
        {"a corner viewport", false, "", {0.7f, 0.7f, 0.3f, 0.3f}, false},
        {"a preview into a texture", false, "Preview", {0, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        Camera* cam = GameObject::Create(c.what)->AddComponent<Camera>();
        cam->orthographic = c.orthographic;
        cam->targetTexture = c.target;
        cam->rect = c.rect;
        EXPECT_EQ(Reflection::Reflects(*cam), c.reflects) << c.what;
    }
}

// The mirror camera draws the viewer's view mirrored in the surface, into the texture, with the winding
// flipped, the near plane on the water, without the water's layer, shadows or point lights.
TEST_F(ReflectionTest, TheMirrorViewIsTheViewerMirroredInTheSurface) {
    Reflection* water = Surface("Water", {0, 0.5f, 0});
    water->reflectionQuality = Quality::Medium;
    Camera* cam = Viewer("Player");
    Box({0, 1, 8});
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;
    Frame();
    ASSERT_EQ(log_->views.size(), 2u);
    EXPECT_TRUE(log_->views.back().shadows) << "the player's view keeps its shadows";
    auto mirrors = MirrorViews();
    ASSERT_EQ(mirrors.size(), 1u);
    const CameraView& v = mirrors[0].view;
    ASSERT_NE(water->reflectionTexture(), nullptr);
    EXPECT_EQ(v.target, water->reflectionTexture());
    EXPECT_EQ(water->reflectionTexture()->width(), 512);
    EXPECT_EQ(water->reflectionTexture()->height(), 512);
    EXPECT_TRUE(v.invertCulling);
    EXPECT_FALSE(RenderSystem::invertCulling()) << "the winding is put back";
    EXPECT_TRUE(v.mergeDraws) << "the mirror's many small parts go in few draws";
    EXPECT_FALSE(log_->views.back().view.mergeDraws) << "the player's view draws as it always did";
    EXPECT_FALSE(mirrors[0].shadows);
    EXPECT_EQ(mirrors[0].pointLights, 0u);
    EXPECT_FALSE(Reflection::insideRendering());

    const Vec4 plane = reflection::PlaneThrough({0, 0.5f, 0}, {0, 1, 0}, water->m_ClipPlaneOffset);
    const Mat4 expected = cam->worldToCameraMatrix() * reflection::ReflectionMatrix(plane);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(v.view.at(r, c), expected.at(r, c), 1e-4f) << r << "," << c;
    // A point of the mirror plane in view lands on the near plane; one under it is clipped.
    auto ndcZ = [&](const Vec3& world) {
        Vec4 clip = reflection::Multiply(v.projection * v.view, {world.x, world.y, world.z, 1});
        return clip.z / clip.w;
    };
    EXPECT_NEAR(ndcZ({1.5f, 0.5f + water->m_ClipPlaneOffset, 6}), -1.0f, 1e-3f);
    EXPECT_LT(ndcZ({1.5f, 0.3f, 6}), -1.0f);
    Camera* mirror = water->reflectionCameraFor(*cam);
    ASSERT_NE(mirror, nullptr);
    EXPECT_FALSE(mirror->cullingMask.Contains(4)) << "the water layer is never reflected";
    EXPECT_TRUE(mirror->cullingMask.Contains(0));
    EXPECT_FALSE(mirror->enabled()) << "renders only on request";
    EXPECT_EQ(water->GetComponent<MeshRenderer>()->GetMaterial().textures.at("_ReflectionTex"),
              water->reflectionTexture()->name());
}

// Made once per size: the same texture frame after frame, a new one only when the size changes, and
// gone, with the mirror cameras and the material's slot, when the component is disabled.
TEST_F(ReflectionTest, TheTextureIsMadeOncePerSizeAndReleasedWithTheComponent) {
    Reflection* water = Surface("Water", {0, 0, 0});
    Viewer("Player");
    Frames(5);
    ASSERT_NE(water->reflectionTexture(), nullptr);
    const uint64_t first = water->reflectionTexture()->id();
    EXPECT_EQ(water->texturesMade(), 1);
    EXPECT_EQ(water->reflectionTexture()->width(), 256);
    Frames(5);
    EXPECT_EQ(water->texturesMade(), 1);
    EXPECT_EQ(water->reflectionTexture()->id(), first);

    water->reflectionQuality = Quality::High;
    Frames(1);
    EXPECT_EQ(water->texturesMade(), 2);
    EXPECT_EQ(water->reflectionTexture()->width(), 1024);
    const std::string name = water->reflectionTexture()->name();
    Frames(5);
    EXPECT_EQ(water->texturesMade(), 2);
    EXPECT_EQ(RenderTexture::All().size(), 1u) << "the old size is released";

    water->SetEnabled(false);
    EXPECT_EQ(RenderTexture::Get(name), nullptr);
    EXPECT_EQ(water->reflectionCameraCount(), 0u);
    EXPECT_FALSE(water->GetComponent<MeshRenderer>()->GetMaterial().HasProperty("_ReflectionTex"));
    Frames(1);
    EXPECT_EQ(GameObject::Find("Mirror Refl Camera id" + std::to_string(water->gameObject()->slot()) + " for " +
                               std::to_string(GameObject::Find("Player")->slot())),
              nullptr);
    // Enabled again: a new texture, made once.
    water->SetEnabled(true);
    Frames(3);
    EXPECT_EQ(water->texturesMade(), 3);
    engine_->DestroyImmediate(water->gameObject());
    EXPECT_TRUE(RenderTexture::All().empty());
}

// Main views each get a mirror camera of their own; the minimap does not get one.
TEST_F(ReflectionTest, EachMainViewGetsAMirrorCameraAndSecondaryViewsNone) {
    Reflection* water = Surface("Water", {0, 0, 0});
    Camera* player = Viewer("Player");
    Camera* minimap = Viewer("Minimap", {0, 60, 0});
    minimap->gameObject()->tag = "Untagged";
    minimap->transform()->SetEulerAngles({89.9f, 0, 0});
    minimap->orthographic = true;
    minimap->orthographicSize = 40;
    minimap->depth = 5;
    Frame();
    EXPECT_EQ(water->reflectionCameraCount(), 1u);
    EXPECT_NE(water->reflectionCameraFor(*player), nullptr);
    EXPECT_EQ(water->reflectionCameraFor(*minimap), nullptr);
    EXPECT_EQ(MirrorViews().size(), 1u);

    Camera* second = Viewer("Cinematic", {6, 4, -10});
    Frame();
    EXPECT_EQ(water->reflectionCameraCount(), 2u);
    EXPECT_NE(water->reflectionCameraFor(*second), nullptr);
    EXPECT_EQ(MirrorViews().size(), 2u);
    // A viewer that goes takes its mirror camera along at the next render.
    engine_->DestroyImmediate(second->gameObject());
    Frame();
    EXPECT_EQ(water->reflectionCameraCount(), 1u);
}

// Only what is mirrored into the part of the screen the surface covers is drawn into its image: a box
// beside a small puddle is left out, a box over it is drawn.
TEST_F(ReflectionTest, OnlyWhatShowsInTheSurfaceIsDrawnIntoItsImage) {
    Reflection* puddle = Surface("Puddle", {0, 0, 8});
    puddle->transform()->SetLocalScale({10, 1, 10});
    Camera* cam = Viewer("Player");
    GameObject* box = Box({12, 1, 8});
    Frame();
    ASSERT_EQ(log_->views.size(), 2u);
    EXPECT_EQ(log_->views.back().items, 2u) << "the player sees the puddle and the box";
    ASSERT_EQ(MirrorViews().size(), 1u);
    EXPECT_EQ(MirrorViews()[0].items, 0u) << "the box's image falls beside the puddle";
    const Rect r = puddle->reflectionCameraFor(*cam)->cullRect;
    EXPECT_GT(r.x, 0.25f);
    EXPECT_LT(r.x + r.width, 0.75f);
    box->transform()->SetPosition({0, 1, 8});
    Frame();
    ASSERT_EQ(MirrorViews().size(), 1u);
    EXPECT_EQ(MirrorViews()[0].items, 1u) << "over the puddle: mirrored";
    // Only that part of the image is drawn, too.
    EXPECT_EQ(MirrorViews()[0].view.area, puddle->reflectionCameraFor(*cam)->cullRect);
    // A surface that reaches behind the viewer is cut at the near plane: a sea under the camera fills
    // the screen's width below the horizon (15 degrees under the middle of a 60 degree view, at
    // 0.5 + 0.5 tan 15 / tan 30 = 0.73), not the sky above it.
    puddle->transform()->SetLocalScale({400, 1, 400});
    Frame();
    const Rect sea = puddle->reflectionCameraFor(*cam)->cullRect;
    EXPECT_FLOAT_EQ(sea.x, 0.0f);
    EXPECT_FLOAT_EQ(sea.width, 1.0f);
    EXPECT_FLOAT_EQ(sea.y, 0.0f);
    EXPECT_GT(sea.height, 0.6f);
    EXPECT_LT(sea.height, 0.733f);
    // Seen from below its edge, looking down on it from inside its bounds: all of the screen.
    cam->transform()->SetPosition({0, 0.5f, 8});
    cam->transform()->SetEulerAngles({90, 0, 0});
    Frame();
    EXPECT_EQ(puddle->reflectionCameraFor(*cam)->cullRect, Rect{});
    // Wholly behind the viewer: no image at all.
    puddle->transform()->SetLocalScale({10, 1, 10});
    cam->transform()->SetPosition({0, 3, 30});
    cam->transform()->SetEulerAngles({15, 0, 0});
    Frame();
    EXPECT_TRUE(MirrorViews().empty());
}

// Two mirrors facing each other: each renders its image once per viewer; the one seen inside the
// other's image renders none of its own.
TEST_F(ReflectionTest, AMirrorSeenInAMirrorRendersNoImageOfItsOwn) {
    Reflection* floor = Surface("Floor", {0, 0, 0});
    Reflection* ceiling = Surface("Ceiling", {0, 8, 0}, {180, 0, 0});
    for (Reflection* r : {floor, ceiling}) r->gameObject()->SetLayer(0);  // each is drawn in the other's image
    Viewer("Player", {0, 4, -12});
    Frame();
    EXPECT_EQ(MirrorViews().size(), 2u) << "one image per surface, none nested";
    EXPECT_EQ(log_->views.size(), 3u);
    EXPECT_FALSE(Reflection::insideRendering());
    EXPECT_EQ(floor->texturesMade(), 1);
    EXPECT_EQ(ceiling->texturesMade(), 1);
}

// While a mirror image renders, the guard is up: a surface asked for its image from inside that render,
// even on behalf of a main view, renders none.
TEST_F(ReflectionTest, TheGuardStopsAReflectionRequestedFromInsideAMirrorImage) {
    Reflection* floor = Surface("Floor", {0, 0, 0});
    Reflection* other = Surface("Other", {0, 0.2f, 30});
    Camera* player = Viewer("Player", {0, 3, -12});
    GameObject* box = Box({0, 2, 6});
    auto* probe = box->AddComponent<MirrorProbe>();
    probe->surface = other;
    probe->viewer = player;
    Frame();
    ASSERT_FALSE(probe->inside.empty());
    EXPECT_TRUE(probe->inside.front() || probe->inside.back()) << "the box is drawn in the floor's image";
    EXPECT_FALSE(probe->inside.front() && probe->inside.back()) << "and in the player's view";
    EXPECT_EQ(MirrorViews().size(), 2u) << "the floor's and the other surface's own, nothing nested";
    EXPECT_EQ(other->texturesMade(), 1);
    EXPECT_FALSE(Reflection::insideRendering());
    (void)floor;
}

// At the Low graphics level nothing is reflected and the surface shows no old image; at Medium a High
// surface renders at 512.
TEST_F(ReflectionTest, TheGraphicsLevelTurnsReflectionsOffOrDown) {
    Reflection* water = Surface("Water", {0, 0, 0});
    water->reflectionQuality = Quality::High;
    Viewer("Player");
    Frame();
    EXPECT_EQ(MirrorViews().size(), 1u);
    QualitySettings::SetQualityLevel(0);
    Frame();
    EXPECT_TRUE(MirrorViews().empty());
    EXPECT_FALSE(water->GetComponent<MeshRenderer>()->GetMaterial().HasProperty("_ReflectionTex"));
    QualitySettings::SetQualityLevel(1);
    Frame();
    ASSERT_EQ(MirrorViews().size(), 1u);
    EXPECT_EQ(water->reflectionTexture()->width(), 512);
}

// Headless runs draw nothing, so they render no mirror image and make no texture or camera.
TEST(ReflectionHeadless, NoPixelsNoMirrorImage) {
    auto engine = std::make_unique<Engine>();
    GameObject* go = GameObject::Create("Water");
    go->AddComponent<MeshRenderer>()->mesh = "plane";
    auto* water = go->AddComponent<Reflection>();
    GameObject* cam = GameObject::Create("Player");
    cam->transform()->SetPosition({0, 3, -10});
    cam->transform()->SetEulerAngles({15, 0, 0});
    cam->AddComponent<Camera>();
    engine->RunFrames(3, 1.0 / 60.0);
    EXPECT_EQ(water->texturesMade(), 0);
    EXPECT_EQ(water->reflectionCameraCount(), 0u);
}
