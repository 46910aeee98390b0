// The renderer's CPU side: built-in meshes, camera maths, visibility, particles, text layout, materials.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/TextMesh.h"
#include "tests/media/MediaFixture.h"

namespace {
// Tests the renderer without a GPU, through meshes, camera results, callbacks, particle counts and
// glyph quads. Many tests build a scene from JSON, step it with Frames and read the components;
// those that need the windowed path install a backend that reports pixels. The quality level, the
// backend, named materials and render textures can outlast a scene, so tests that change them
// restore or clear them. The mesh helpers take the offset of a triangle's first index, so loops
// step by three, and the face normal keeps its length, which is zero for a triangle without area.
Vec3 FaceNormal(const Mesh& m, size_t t) {
    const Vec3& a = m.vertices[m.triangles[t]];
    const Vec3& b = m.vertices[m.triangles[t + 1]];
    const Vec3& c = m.vertices[m.triangles[t + 2]];
    return Vec3::Cross(b - a, c - a);
}
// Mean of the three corners, which lies within the triangle; t is an index offset, as in
// FaceNormal.
Vec3 Centroid(const Mesh& m, size_t t) {
    return (m.vertices[m.triangles[t]] + m.vertices[m.triangles[t + 1]] + m.vertices[m.triangles[t + 2]]) / 3.0f;
}
}  // namespace

class RenderTest : public MediaTest {};

TEST(MeshTest, ClosedShapesFaceOutwardsAndAgreeWithTheirNormals) {
    // Front faces are clockwise seen from outside; with the game's axes that makes Cross(b - a, c - a) point out.
    for (const char* name : {"box", "ramp", "cylinder", "sphere"}) {
        auto m = Mesh::Builtin(name);
        ASSERT_NE(m, nullptr) << name;
        // The corner loop below reads normals by vertex index, so there must be one per vertex.
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        // Every shape is convex, so the mean of its vertices lies inside it.
        Vec3 centre;
        for (const Vec3& v : m->vertices) centre += v / static_cast<float>(m->vertices.size());
        for (size_t t = 0; t < m->triangles.size(); t += 3) {
            Vec3 n = FaceNormal(*m, t);
            // A triangle with two corners in the same place has no direction to test. The limit
            // applies to the squared length.
            if (n.SqrMagnitude() < 1e-12f) continue;
            // In a convex shape the way from an inside point to a face's centroid leads outwards,
            // so an outward normal has a positive dot product with it.
            EXPECT_GT(Vec3::Dot(n, Centroid(*m, t) - centre), 0) << name << " triangle " << t / 3;
            // Smooth shading may tilt a vertex normal away from the face normal, so they need to
            // lie on the same side, not be equal.
            for (int k = 0; k < 3; ++k)
                EXPECT_GT(Vec3::Dot(n, m->normals[m->triangles[t + k]]), 0) << name << " triangle " << t / 3;
        }
        // Each closed shape fills a unit cube, which makes an object's scale its size in world
        // units.
        EXPECT_NEAR(m->bounds().size().x, 1.0f, 1e-5f) << name;
        EXPECT_NEAR(m->bounds().size().y, 1.0f, 1e-5f) << name;
        EXPECT_NEAR(m->bounds().size().z, 1.0f, 1e-5f) << name;
    }
    // The handles are compared, not the contents: both names have to give the same mesh object.
    EXPECT_EQ(Mesh::Builtin("wedge"), Mesh::Builtin("ramp"));
    EXPECT_EQ(Mesh::Builtin("teapot"), nullptr);
}

TEST(MeshTest, FlatShapesFaceTheirWay) {
    auto plane = Mesh::Builtin("plane");
    for (size_t t = 0; t < plane->triangles.size(); t += 3) EXPECT_GT(FaceNormal(*plane, t).y, 0);
    auto quad = Mesh::Builtin("quad");
    for (size_t t = 0; t < quad->triangles.size(); t += 3) EXPECT_LT(FaceNormal(*quad, t).z, 0) << "towards -Z";
    // The ramp's slope rises along +Z: its top edge is at the front.
    auto ramp = Mesh::Builtin("ramp");
    // Starts below the lowest z of a unit shape (-0.5), so the first top vertex replaces it.
    float topZ = -1;
    for (const Vec3& v : ramp->vertices)
        if (v.y > 0.49f) topZ = std::max(topZ, v.z);
    EXPECT_NEAR(topZ, 0.5f, 1e-5f);
    for (const Vec3& v : ramp->vertices) {
        if (v.z < -0.49f) {
            EXPECT_NEAR(v.y, -0.5f, 1e-5f) << "the back edge lies on the ground";
        }
    }
}

TEST(MeshTest, RibbonsFollowTheirPoints) {
    // Each point gives two vertices, one for each edge, and each segment two triangles: 3 points
    // make 6 vertices and 2 segments, so 4 triangles.
    auto r = Mesh::Ribbon({{0, 0, 0}, {0, 0, 10}, {10, 0, 20}}, 4.0f);
    EXPECT_EQ(r->vertices.size(), 6u);
    EXPECT_EQ(r->triangleCount(), 4u);
    EXPECT_NEAR(Vec3::Distance(r->vertices[0], r->vertices[1]), 4.0f, 1e-5f);
    for (size_t t = 0; t < r->triangles.size(); t += 3) EXPECT_GT(FaceNormal(*r, t).y, 0) << "seen from above";
    // Four points have three segments; closing adds a fourth, hence 8 triangles.
    auto closed = Mesh::Ribbon({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, 2.0f, true);
    EXPECT_EQ(closed->triangleCount(), 8u) << "the closing segment joins the last point to the first";
    // One point has no segment, and the result is an empty mesh rather than null.
    EXPECT_EQ(Mesh::Ribbon({{1, 2, 3}}, 2)->triangleCount(), 0u);
}

TEST_F(RenderTest, ScreenPointsAndRaysRoundTrip) {
    GameObject* go = GameObject::Create("Cam");
    go->transform()->SetPosition({1, 2, -10});
    go->transform()->SetEulerAngles({10, 20, 0});
    auto* cam = go->AddComponent<Camera>();
    Vec3 world{3, 1, 5};
    // x and y are pixels and z is the depth in front of the camera, which ScreenToWorldPoint needs
    // to find the way back.
    Vec3 s = cam->WorldToScreenPoint(world);
    EXPECT_GT(s.z, 0);
    ScreenRay ray = cam->ScreenPointToRay({s.x, s.y});
    Vec3 toPoint = (world - ray.origin).Normalized();
    // The ray is made from x and y alone, so only its direction can be compared; the dot product
    // of two unit vectors is 1 when they point the same way.
    EXPECT_NEAR(Vec3::Dot(toPoint, ray.direction), 1.0f, 1e-4f);
    Vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(Vec3::Distance(back, world), 0, 1e-3f);
    // Straight ahead is the middle of the screen; behind the camera reads a negative depth.
    Vec3 ahead = go->transform()->position() + go->transform()->forward() * 50;
    Vec3 mid = cam->WorldToScreenPoint(ahead);
    // The screen is 1280 by 720 here, so its middle is at 640, 360.
    EXPECT_NEAR(mid.x, 640, 1e-2f);
    EXPECT_NEAR(mid.y, 360, 1e-2f);
    EXPECT_LT(cam->WorldToScreenPoint(go->transform()->position() - go->transform()->forward()).z, 0);
    // A viewport in the right half: its middle is three quarters across.
    cam->rect = {0.5f, 0, 0.5f, 1};
    // The viewport starts at 640 and is 640 wide, so its middle is 640 + 320 = 960. Screen points
    // count from the edge of the screen, not of the viewport.
    EXPECT_NEAR(cam->WorldToScreenPoint(ahead).x, 960, 1e-2f);
    // The aspect follows the viewport: half the width at full height.
    EXPECT_FLOAT_EQ(cam->aspect(), 640.0f / 720.0f);
}

TEST_F(RenderTest, AnObliqueProjectionClipsAtThePlane) {
    GameObject* go = GameObject::Create("Cam");
    auto* cam = go->AddComponent<Camera>();
    // The plane y = 1 in view space, visible side above (the camera below it, as a mirror camera is):
    // 0x + 1y + 0z - 1 = 0.
    Mat4 p = cam->CalculateObliqueMatrix({0, 1, 0, -1});
    // Applies the z and w rows by hand and divides, since depth in a perspective projection is
    // only meaningful after the division by w.
    auto ndcZ = [&](Vec3 v) {
        float z = p.at(2, 0) * v.x + p.at(2, 1) * v.y + p.at(2, 2) * v.z + p.at(2, 3);
        float w = p.at(3, 0) * v.x + p.at(3, 1) * v.y + p.at(3, 2) * v.z + p.at(3, 3);
        return z / w;
    };
    // Depth -1 is the near plane. Points at 5, 20 and 100 units all landing there shows that the
    // given plane has become the near plane.
    for (Vec3 onPlane : {Vec3{0, 1, 5}, Vec3{2, 1, 20}, Vec3{-3, 1, 100}}) EXPECT_NEAR(ndcZ(onPlane), -1.0f, 1e-4f);
    EXPECT_GT(ndcZ({0, 2, 10}), -1.0f) << "above the plane is drawn";
    EXPECT_LT(ndcZ({0, 0, 10}), -1.0f) << "below it is clipped";
}

TEST_F(RenderTest, TheMainCameraIsTheFirstEnabledOneTaggedSo) {
    auto make = [](const char* name, const char* tag, float depth) {
        GameObject* g = GameObject::Create(name);
        g->tag = tag;
        auto* c = g->AddComponent<Camera>();
        c->depth = depth;
        return c;
    };
    Camera* minimap = make("Minimap", "Untagged", 5);
    Camera* a = make("A", "MainCamera", 1);
    Camera* b = make("B", "MainCamera", -1);
    // B has the lower depth and is drawn first, yet A wins: among tagged cameras it is not depth
    // that decides.
    EXPECT_EQ(Camera::main(), a);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    a->SetEnabled(true);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 3u);
    // Sorted by depth the order is B (-1), A (1), Minimap (5), unlike the order of creation.
    EXPECT_EQ(all[0], b);
    EXPECT_EQ(all[2], minimap) << "drawn in depth order";
    a->gameObject()->SetActive(false);
    b->gameObject()->SetActive(false);
    // The minimap camera is still active but has another tag, and it must not step in as the main
    // camera.
    EXPECT_EQ(Camera::main(), nullptr);
}

// Counts the cameras about to draw its object, like a mirror that renders per viewer.
class WillRenderProbe : public Component, public WillRenderHandler {
public:
    // One entry per callback in call order, so a camera that draws twice is listed twice.
    std::vector<std::string> cameras;
    Ref<Camera> nested;  // rendered from inside the callback, like a reflection camera
    void OnWillRenderObject(Camera& cam) override {
        cameras.push_back(cam.gameObject()->name);
        // While the callback runs, the current camera has to be the one passed in, also when this
        // is a nested render.
        EXPECT_EQ(Camera::current(), &cam);
        // Render comes back into this same callback when the nested camera sees the object. The
        // probe does not guard against that; the renderer has to end the recursion.
        if (Camera* n = nested.get()) n->Render();
    }
};
// This name is what the JSON scenes use as the component's type.
RL_COMPONENT(WillRenderProbe, "WillRenderProbe");

TEST_F(RenderTest, RenderersAreOfferedToEachCameraThatSeesThem) {
    // Front looks along +Z straight at the mirror. Minimap hangs above and looks down on it, but
    // its mask covers another layer, and Backwards is turned away, so just one of the three
    // cameras may report the mirror.
    auto roots = Build(R"({"objects": [
        {"name": "Front", "components": [{"type": "Camera"}]},
        {"name": "Minimap", "position": [0, 50, 10], "rotation": [90, 0, 0],
         "components": [{"type": "Camera", "cullingMask": ["Minimap"], "targetTexture": "minimap"}]},
        {"name": "Backwards", "rotation": [0, 180, 0], "components": [{"type": "Camera"}]},
        {"name": "Mirror", "components": [{"type": "MeshRenderer", "mesh": "plane"}, {"type": "WillRenderProbe"}],
         "position": [0, 0, 10]},
        {"name": "Hidden", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "visible": false}]}]})");
    // A camera refers to its target by name, so the texture can be created after the camera.
    RenderTexture::Create("minimap", 256, 256);
    auto* probe = GameObject::Find("Mirror")->GetComponent<WillRenderProbe>();
    Frames(1);
    EXPECT_EQ(probe->cameras, std::vector<std::string>{"Front"}) << "not behind a camera, not outside its layers";
    EXPECT_TRUE(GameObject::Find("Mirror")->GetComponent<MeshRenderer>()->isVisible());
    // Hidden stands right in front of the camera, so it is its visible flag that counts here, not
    // its position.
    EXPECT_FALSE(GameObject::Find("Hidden")->GetComponent<MeshRenderer>()->isVisible());

    // A camera rendered from inside the callback sees the object too, but the nesting stops.
    GameObject* mirrorCam = GameObject::Create("MirrorCam");
    // Disabled, so that the frame does not draw this camera by itself and its entries come from
    // the nested Render call.
    mirrorCam->AddComponent<Camera>()->SetEnabled(false);
    probe->nested = mirrorCam->GetComponent<Camera>();
    probe->cameras.clear();
    Frames(1);
    ASSERT_GE(probe->cameras.size(), 2u);
    EXPECT_EQ(probe->cameras[0], "Front");
    EXPECT_EQ(probe->cameras[1], "MirrorCam");
    // The exact depth of nesting is left open; the bound just tells a recursion that ends from one
    // that runs on.
    EXPECT_LE(probe->cameras.size(), 5u) << "the render inside a render ends";
    // The nested renders must not leave their camera behind as the current one once the frame is
    // done.
    EXPECT_EQ(Camera::current(), nullptr);
    RenderTexture::ReleaseAll();
}

// A backend that claims pixels and draws nothing: the full windowed preparation without a GPU.
class PixelsWithoutScreen : public RenderBackend {
public:
    bool hasPixels() const override { return true; }
};

// Keeps what each view was handed: its quad batches (shader and vertex count) and its point lights.
class ViewContents : public RenderBackend {
public:
    struct View {
        std::vector<std::pair<std::string, size_t>> batches;
        size_t pointLights = 0;
    };
    // One entry per DrawView call, in drawing order. The test empties it before each frame, so it
    // holds that frame's views alone.
    std::vector<View> views;
    bool hasPixels() const override { return true; }
    // Copies names and counts instead of keeping references, because the render system refills the
    // same lists for the next view.
    void DrawView(const CameraView&, const std::vector<DrawItem>&, const std::vector<DrawItem>&,
                  const std::vector<QuadBatch>& quads, const FrameLighting& l) override {
        View& v = views.emplace_back();
        for (const QuadBatch& q : quads) v.batches.emplace_back(q.shader, q.vertices.size());
        v.pointLights = l.pointLights.size();
    }
};

// The render system reuses its lists from view to view and frame to frame: every view gets exactly this
// frame's batches and lights, none left over from the view or the frame before.
TEST_F(RenderTest, EveryViewGetsOnlyItsOwnFramesBatchesAndLights) {
    if (!Font::Default()) GTEST_SKIP() << "no DejaVu Sans on this machine (fonts-dejavu-core)";
    // Back faces away from the lamps, the smoke and the text, yet the same counts are expected
    // from it: quads and point lights are not sorted out per view. Sun has no "Point" type and is
    // not among the two point lights.
    auto roots = Build(R"({"objects": [
        {"name": "Front", "components": [{"type": "Camera"}]},
        {"name": "Back", "rotation": [0, 180, 0], "components": [{"type": "Camera", "depth": 1}]},
        {"name": "Sun", "components": [{"type": "Light"}]},
        {"name": "Lamp1", "position": [2, 1, 5], "components": [{"type": "Light", "lightType": "Point"}]},
        {"name": "Lamp2", "position": [-2, 1, 5], "components": [{"type": "Light", "lightType": "Point"}]},
        {"name": "Smoke", "position": [0, 0, 5], "components": [{"type": "ParticleSystem", "emissionRate": 0,
         "startLifetime": 100, "playOnAwake": false}]},
        {"name": "Speed", "position": [0, 1, 5], "components": [{"type": "TextMesh", "text": "87KPH"}]}]})");
    auto log = std::make_unique<ViewContents>();
    // The render system takes ownership below, so this plain pointer is the way to the recorded
    // views. It must not be used once the backend has been replaced.
    ViewContents* contents = log.get();
    RenderSystem::Get()->SetBackend(std::move(log));
    auto* smoke = GameObject::Find("Smoke")->GetComponent<ParticleSystem>();
    auto* speed = GameObject::Find("Speed")->GetComponent<TextMesh>();
    smoke->Play();
    // A glyph is a quad of 4 vertices: "87KPH" gives 20, "9KPH" 16 and "123KPH" 24. The text
    // shrinks, vanishes and grows again while the particles go from 3 to 5, so batches left from a
    // longer frame would show.
    struct Step {
        int particles;
        const char* text;
        size_t textVertices;
    } steps[] = {{3, "87KPH", 20}, {3, "9KPH", 16}, {5, "", 0}, {5, "123KPH", 24}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        // The emission rate is 0 and a particle lives 100 seconds, so after Clear the count is
        // exactly what this step emits.
        smoke->Clear();
        smoke->Emit(step.particles);
        speed->text = step.text;
        contents->views.clear();
        Frames(1);
        ASSERT_EQ(contents->views.size(), 2u) << "both cameras";
        for (const ViewContents::View& v : contents->views) {
            EXPECT_EQ(v.pointLights, 2u);
            size_t particleVertices = 0, textVertices = 0, batches = 0;
            for (const auto& [shader, n] : v.batches) {
                ++batches;
                (shader == "Text" ? textVertices : particleVertices) += n;
            }
            // An empty text adds no batch at all, rather than a batch without vertices.
            EXPECT_EQ(batches, step.textVertices > 0 ? 2u : 1u);
            EXPECT_EQ(particleVertices, 4u * static_cast<size_t>(step.particles));
            EXPECT_EQ(textVertices, step.textVertices);
        }
    }
    for (GameObject* r : roots) Engine::current()->DestroyImmediate(r);
    // The backend belongs to the render system and not to the scene, so it is taken out
    // separately; the contents pointer is invalid from here on.
    RenderSystem::Get()->SetBackend(nullptr);
}

// Without pixels only the renderers someone follows are culled, with the same answers as a windowed frame:
// callbacks per camera that sees the object, and isVisible for the last rendered frame (not "ever").
TEST_F(RenderTest, VisibilityAgreesWithAndWithoutPixels) {
    // The same scene and checks run with and without a backend that has pixels, so the shorter
    // headless path cannot drift from the windowed one.
    for (bool pixels : {false, true}) {
        SCOPED_TRACE(pixels ? "pixels" : "headless");
        auto roots = Build(R"({"objects": [
            {"name": "Front", "components": [{"type": "Camera"}]},
            {"name": "Mirror", "position": [0, 0, 10],
             "components": [{"type": "MeshRenderer", "mesh": "plane"}, {"type": "WillRenderProbe"}]},
            {"name": "Box", "position": [0, 0, 10], "components": [{"type": "MeshRenderer"}]},
            {"name": "Behind", "position": [0, 0, -10], "components": [{"type": "MeshRenderer"}]}]})");
        if (pixels) RenderSystem::Get()->SetBackend(std::make_unique<PixelsWithoutScreen>());
        auto* box = GameObject::Find("Box")->GetComponent<MeshRenderer>();
        auto* behind = GameObject::Find("Behind")->GetComponent<MeshRenderer>();
        auto* probe = GameObject::Find("Mirror")->GetComponent<WillRenderProbe>();
        Frames(2);
        // Two frames with one camera give two callbacks.
        EXPECT_EQ(probe->cameras, (std::vector<std::string>{"Front", "Front"}));
        // Nobody has asked about the box before, so without pixels it was not being culled. This
        // first read has to work out its answer from the view of the frame just rendered.
        EXPECT_TRUE(box->isVisible()) << "first read: tested against the last frame's view";
        EXPECT_FALSE(behind->isVisible());
        // The two boxes swap places, so one answer has to turn false and the other true within a
        // single frame.
        box->transform()->SetPosition({0, 0, -10});
        behind->transform()->SetPosition({0, 0, 10});
        Frames(1);
        EXPECT_FALSE(box->isVisible()) << "moved out of view: no longer visible";
        EXPECT_TRUE(behind->isVisible());
        // With no camera left nothing is tested in the next frame, and the earlier "visible" must
        // not survive it.
        GameObject::Find("Front")->SetActive(false);
        Frames(1);
        EXPECT_FALSE(behind->isVisible()) << "no camera drew it in the last frame";
        // Find looks objects up by name, so this pass's objects have to go before the next one
        // builds others with the same names.
        for (GameObject* r : roots) Engine::current()->DestroyImmediate(r);
        RenderSystem::Get()->SetBackend(nullptr);
    }
}

TEST_F(RenderTest, ParticlesFollowTheirRatesAndDieOut) {
    auto roots = Build(R"({"objects": [{"name": "Smoke", "components": [{"type": "ParticleSystem",
        "emissionRate": 30, "startLifetime": 0.5, "maxParticles": 1000, "burst": 5}]}]})");
    auto* ps = roots[0]->GetComponent<ParticleSystem>();
    Frames(1);
    EXPECT_TRUE(ps->isPlaying());
    // The opening burst of 5 has a life of 0.5 s too. After 60 frames it has died out, and what
    // remains is the steady 30 * 0.5 = 15, give or take one for where the steps fall.
    Frames(59);
    // 30 a second living half a second: about 15 alive at any time once running.
    EXPECT_NEAR(ps->particleCount(), 15, 1);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    // At 60 frames a second, 31 frames just outlast the half-second life of a particle emitted
    // right before Stop. Once the last is gone, isPlaying is false as well.
    Frames(31);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->maxParticles = 10;
    ps->Play();
    // The cap holds for emission by hand too: 100 asked for, 10 alive. This expects the quality
    // level in force to keep the full cap.
    ps->Emit(100);
    EXPECT_EQ(ps->particleCount(), 10);
}

// The graphics level keeps its share of every kind of emission and of the cap: by hand (one a call, the
// remainder carried on), continuous (a rate over steps) and a burst against `maxParticles`.
TEST_F(RenderTest, TheGraphicsLevelKeepsItsShareOfTheParticles) {
    // The levels keep a quarter, a half and the whole. Of 40 single particles that leaves 10, 20
    // and 40; of 50 continuous ones 12 (from 12.5), 25 and 50; of a cap of 300 it leaves 75, 150
    // and 300.
    struct Case {
        int level;
        int byHand, continuous, capped;
    } cases[] = {{0, 10, 12, 75}, {1, 20, 25, 150}, {2, 40, 50, 300}};
    // The level applies beyond this scene, so it is remembered here and set back at the end.
    const int before = QualitySettings::GetQualityLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(QualitySettings::names()[static_cast<size_t>(c.level)]);
        QualitySettings::SetQualityLevel(c.level, false);
        auto roots = Build(R"({"objects": [{"name": "Smoke", "components": [{"type": "ParticleSystem",
            "emissionRate": 0, "startLifetime": 100, "maxParticles": 300, "playOnAwake": false}]}]})");
        auto* ps = roots[0]->GetComponent<ParticleSystem>();
        EXPECT_EQ(ps->levelMaxParticles(), c.capped);
        // At the lowest level each call is worth 0.25 of a particle. Rounding per call would give
        // 0 or 40; carrying the remainder gives one particle every fourth call, 10 in all.
        for (int k = 0; k < 40; ++k) ps->Emit(1);
        EXPECT_EQ(ps->particleCount(), c.byHand) << "one a frame, as a slipping wheel emits";
        ps->Clear();
        ps->emissionRate = 100;
        ps->Play();
        // 100 a second over 0.02 s asks for 2 particles per step, 50 in 25 steps. None of them
        // dies on the way, as the lifetime is 100 s.
        for (int k = 0; k < 25; ++k) ps->Simulate(0.02f);  // 50 asked for
        EXPECT_EQ(ps->particleCount(), c.continuous);
        ps->Clear();
        // Even a quarter of 1000 is 250, well over the cap of 75, so the cap decides the count at
        // each level.
        ps->Emit(1000);
        EXPECT_EQ(ps->particleCount(), c.capped);
        for (GameObject* r : roots) Engine::current()->DestroyImmediate(r);
    }
    QualitySettings::SetQualityLevel(before, true);
}

// A change of level reaches systems already emitting: down, the oldest particles over the new cap go at
// the next step; up, the next emission is whole again.
TEST_F(RenderTest, AChangeOfLevelReachesLiveParticleSystems) {
    const int before = QualitySettings::GetQualityLevel();
    // Starts at the level with the whole share, so that each Emit(1) below really adds one
    // particle and the cap is the full 8.
    QualitySettings::SetQualityLevel(2, false);
    auto roots = Build(R"({"objects": [{"name": "Smoke", "components": [{"type": "ParticleSystem",
        "emissionRate": 0, "startLifetime": 100, "maxParticles": 8, "playOnAwake": false}]}]})");
    auto* ps = roots[0]->GetComponent<ParticleSystem>();
    ps->Play();
    for (int k = 0; k < 8; ++k) {
        ps->Emit(1);
        ps->Simulate(0.1f);  // each particle 0.1 s younger than the one before
    }
    ASSERT_EQ(ps->particleCount(), 8);
    QualitySettings::SetQualityLevel(0, false);
    // The trimming happens in a step, not in SetQualityLevel. After this one the ages run from 0.2
    // to 0.9 s, so the limit of 0.35 below lies between the second youngest and the third (0.4 s).
    ps->Simulate(0.1f);
    ASSERT_EQ(ps->particleCount(), 2) << "a quarter of 8";
    for (const auto& p : ps->particles()) EXPECT_LT(p.age, 0.35f) << "the two youngest (0.2 and 0.3 s) stay";
    QualitySettings::SetQualityLevel(2, false);
    // Two survivors and three new ones make 5. A share still reduced to a quarter would keep less
    // than one of the three and stop at a cap of 2.
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 5);
    for (GameObject* r : roots) Engine::current()->DestroyImmediate(r);
    QualitySettings::SetQualityLevel(before, true);
}

TEST_F(RenderTest, ParticleRandomnessLeavesTheGameSequenceAlone) {
    // Draws from a copy of the generator, so the next number is known without being used up.
    uint32_t before = Random(engine().random).NextU32();
    Build(R"({"objects": [{"name": "Sparks", "components": [{"type": "ParticleSystem", "emissionRate": 200}]}]})");
    Frames(30);
    // Had the particles taken a single number from the engine's generator in those 30 frames, its
    // next one would differ from the number seen beforehand.
    EXPECT_EQ(engine().random.NextU32(), before);
}

TEST_F(RenderTest, TextLaysOutAroundItsAnchor) {
    Font* f = Font::Default();
    if (!f) GTEST_SKIP() << "no DejaVu Sans on this machine (fonts-dejavu-core)";
    TextLayout mid = f->Layout("87\nKMH", 1.0f, TextAnchor::MiddleCenter);
    EXPECT_EQ(mid.lines, 2);
    // The extremes start far outside the text on the wrong side, so the first quad replaces all
    // four.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const GlyphQuad& g : mid.quads) {
        x0 = std::min(x0, g.x0), x1 = std::max(x1, g.x1), y0 = std::min(y0, g.y0), y1 = std::max(y1, g.y1);
    }
    EXPECT_NEAR((x0 + x1) / 2, 0, 0.1f) << "centred across";
    EXPECT_NEAR((y0 + y1) / 2, 0, 0.35f) << "and roughly up and down";
    EXPECT_EQ(mid.quads.size(), 5u) << "no quad for the line break";

    // The last arguments are the box's width and height and whether to wrap; 90 is too narrow for
    // the whole sentence at size 20.
    TextLayout wrapped = f->Layout("Top 3 Rank To Clear", 20, TextAnchor::UpperLeft, 90, 200, true);
    EXPECT_GT(wrapped.lines, 1);
    // A glyph may reach a little past the width it advances by, hence 5 units of slack over the
    // box of 90.
    for (const GlyphQuad& g : wrapped.quads) EXPECT_LE(g.x1, 95) << "inside the box";
    TextLayout right = f->Layout("x", 20, TextAnchor::LowerRight, 100, 50);
    // With a box, positions count from its lower left corner and y grows upwards: the lower right
    // anchor puts the right edge near 100 and the bottom near 0.
    EXPECT_NEAR(right.quads[0].x1, 100, 2);
    EXPECT_LT(right.quads[0].y0, 10);

    size_t i = 0;
    // The three bytes carry 2, 0x02 and 0x2C as payload: 0x2000 + 0x80 + 0x2C = 0x20AC. The index
    // moves past all three.
    EXPECT_EQ(NextCodepoint("\xE2\x82\xAC", i), 0x20ACu);
    EXPECT_EQ(i, 3u);
    i = 0;
    EXPECT_EQ(NextCodepoint("\xE2\x82", i), 0xFFFDu) << "cut short";
    // For a broken sequence the index moves on by one byte, so a caller's loop advances and picks
    // up again at the next byte.
    EXPECT_EQ(i, 1u);
}

// Wrapping: a line takes words while the whole line, measured as one string, fits the box; the first
// word of a line stays even when it alone is wider. Each case's lines are laid out as the wrapped text's
// rows, glyph for glyph, and a layout into a used TextLayout is the same as a new one.
TEST_F(RenderTest, WrappedTextBreaksWhereTheWholeLineNoLongerFits) {
    Font* f = Font::Default();
    if (!f) GTEST_SKIP() << "no DejaVu Sans on this machine (fonts-dejavu-core)";
    const float size = 20;
    const float one = f->MeasureWidth("Rank", size);
    // The boxes are measured with the font itself, so the breaks do not depend on fixed pixel
    // widths. A line exactly as wide as the box still fits; 0.01 less sends "Rank" to the next
    // line, which then takes "To" but not "Clear". A leading space is dropped, a double space
    // inside a line is kept, and an empty text still counts as one line.
    struct Case {
        std::string text;
        float box;
        std::vector<std::string> lines;
    } cases[] = {
        {"Top 3 Rank To Clear", f->MeasureWidth("Top 3 Rank", size), {"Top 3 Rank", "To Clear"}},
        {"Top 3 Rank To Clear", f->MeasureWidth("Top 3 Rank", size) - 0.01f, {"Top 3", "Rank To", "Clear"}},
        {"Unbreakable", one / 2, {"Unbreakable"}},
        {"a  b", f->MeasureWidth("a  b", size), {"a  b"}},
        {" lead", one * 10, {"lead"}},
        {"one\ntwo three", f->MeasureWidth("two", size), {"one", "two", "three"}},
        {"", one, {""}},
    };
    // Filled with a long text first, so that quads left over from an earlier layout would show in
    // the counts below.
    TextLayout reused = f->Layout("something long enough to leave quads behind", size, TextAnchor::UpperLeft);
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const TextLayout got = f->Layout(c.text, size, TextAnchor::UpperLeft, c.box, 500, true);
        ASSERT_EQ(got.lines, static_cast<int>(c.lines.size()));
        std::vector<GlyphQuad> expected;
        for (size_t li = 0; li < c.lines.size(); ++li)
            for (GlyphQuad g : f->Layout(c.lines[li], size, TextAnchor::UpperLeft, c.box, 500, false).quads) {
                // Each expected line is laid out alone and moved down by its row: rows are one
                // font size apart, so at size 20 the third row lies 40 lower. y grows upwards,
                // hence the minus.
                g.y0 -= static_cast<float>(li) * size;
                g.y1 -= static_cast<float>(li) * size;
                expected.push_back(g);
            }
        ASSERT_EQ(got.quads.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_FLOAT_EQ(got.quads[k].x0, expected[k].x0) << k;
            EXPECT_FLOAT_EQ(got.quads[k].y0, expected[k].y0) << k;
            // The texture coordinate tells which glyph it is, so a wrong letter in the right place
            // is found too.
            EXPECT_FLOAT_EQ(got.quads[k].u0, expected[k].u0) << k;
        }
        // This overload writes into the layout it is given. The same object goes through all the
        // cases, longer and shorter ones in turn, and must end up like a new one each time.
        f->Layout(reused, c.text, size, TextAnchor::UpperLeft, c.box, 500, true);
        EXPECT_EQ(reused.quads.size(), got.quads.size());
        EXPECT_EQ(reused.lines, got.lines);
        EXPECT_EQ(reused.width, got.width);
        EXPECT_EQ(reused.height, got.height);
    }
}

TEST_F(RenderTest, SharedMaterialsChangeEveryRendererThatUsesThem) {
    // Shared materials are kept by name outside the scene. Clearing them first keeps out a
    // "CarBody" from earlier, and clearing them at the end keeps this checker texture out of later
    // tests.
    Materials::Clear();
    auto roots = Build(R"({"objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "sharedMaterial": "CarBody"}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "sharedMaterial": "CarBody"}]},
        {"name": "C", "components": [{"type": "MeshRenderer", "color": "#ff0000"}]}]})");
    auto* a = roots[0]->GetComponent<MeshRenderer>();
    auto* b = roots[1]->GetComponent<MeshRenderer>();
    auto* c = roots[2]->GetComponent<MeshRenderer>();
    // Written through A's reference and read through B's, which works only if both names lead to
    // one object.
    a->GetMaterial().texture = "checker";
    EXPECT_EQ(b->GetMaterial().texture, "checker");
    EXPECT_EQ(&a->GetMaterial(), &b->GetMaterial());
    // C gives a colour of its own and no shared name, so it must have a material apart from the
    // other two.
    EXPECT_NE(&c->GetMaterial(), &a->GetMaterial());
    EXPECT_FLOAT_EQ(c->GetMaterial().color.g, 0);
    Material m;
    m.shader = "Transparent/Diffuse";
    // Only the shader has been set on this material, so its name alone makes it count as
    // transparent.
    EXPECT_TRUE(m.transparent());
    m.SetTexture("_ReflectionTex", "__MirrorReflection1");
    EXPECT_TRUE(m.HasProperty("_ReflectionTex"));
    Materials::Clear();
}

TEST_F(RenderTest, RenderTexturesAreReplacedAndReleasedByName) {
    RenderTexture* t = RenderTexture::Create("mirror", 256, 256);
    // A Ref does not keep the texture alive; it turns false once the texture is destroyed.
    Ref<RenderTexture> weak = t;
    EXPECT_TRUE(t->isPowerOfTwo());
    // Creating under a name in use destroys the texture that had it, so the pointer t must not be
    // used after this line.
    RenderTexture* bigger = RenderTexture::Create("mirror", 1024, 1024);
    EXPECT_FALSE(weak) << "the old texture is gone";
    EXPECT_EQ(RenderTexture::Get("mirror"), bigger);
    GameObject* go = GameObject::Create("Cam");
    auto* cam = go->AddComponent<Camera>();
    // The camera stores the name and looks the texture up when asked. It therefore gets the 1024
    // one now and falls back to the screen's 1280 once the name is released.
    cam->targetTexture = "mirror";
    EXPECT_FLOAT_EQ(cam->targetSize().x, 1024);
    RenderTexture::Release("mirror");
    EXPECT_EQ(RenderTexture::Get("mirror"), nullptr);
    EXPECT_FLOAT_EQ(cam->targetSize().x, 1280) << "back to the screen";
    // The width is clamped to 8192, and a negative height still gives a texture rather than null.
    EXPECT_EQ(RenderTexture::Create("huge", 100000, -5)->width(), 8192);
    RenderTexture::ReleaseAll();
}

TEST_F(RenderTest, AHeadlessCaptureFailsLoudly) {
    LogCapture log;
    // Without pixels there is no picture to write, so the caller gets false and the log an error,
    // not a silent success.
    EXPECT_FALSE(ScreenCapture::CaptureScreenshot("/tmp/never.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "headless"));
}

TEST_F(RenderTest, RibbonMeshBuildsFromItsPointsObjects) {
    auto roots = Build(R"({"objects": [
        {"name": "Route", "id": "route", "children": [{"name": "P0", "position": [0, 0, 0]}, {"name": "P1", "position": [0, 0, 50]},
                                                    {"name": "P2", "position": [30, 0, 80]}]},
        {"name": "Road", "components": [{"type": "MeshRenderer", "mesh": ""}, {"type": "RibbonMesh", "pointsParent": "route", "width": 8}]}]})");
    // The ribbon is built from the child objects of "route" when the frame runs, so the mesh is
    // looked at afterwards.
    Frames(1);
    auto* f = GameObject::Find("Road")->GetComponent<MeshFilter>();
    // The scene lists no MeshFilter for Road, so it has to have been added along with the ribbon.
    ASSERT_NE(f, nullptr);
    // Three points make two segments of two triangles each.
    EXPECT_EQ(f->sharedMesh()->triangleCount(), 4u);
    // The renderer has to draw the very mesh the filter holds, not a copy.
    EXPECT_EQ(GameObject::Find("Road")->GetComponent<MeshRenderer>()->GetMesh(), f->sharedMesh().get());
}

TEST(QualityLevels, EachLevelCapsReflectionsAndTheCurrentOneAnswersForItself) {
    // Low draws none; out-of-range levels are clamped as SetQualityLevel clamps them.
    const struct {
        int level;
        int cap;
    } cases[] = {{-3, 0}, {0, 0}, {1, 512}, {2, 1024}, {7, 1024}};
    // Level -3 answers as level 0 and level 7 as level 2, so an out-of-range level still gets a
    // usable cap.
    for (const auto& c : cases) EXPECT_EQ(QualitySettings::reflectionCap(c.level), c.cap) << c.level;
    const int before = QualitySettings::GetQualityLevel();
    for (int level = 0; level < 3; ++level) {
        QualitySettings::SetQualityLevel(level, false);
        // The form without an argument has to follow each change of the current level.
        EXPECT_EQ(QualitySettings::reflectionCap(), QualitySettings::reflectionCap(level)) << level;
    }
    QualitySettings::SetQualityLevel(before, true);
}
