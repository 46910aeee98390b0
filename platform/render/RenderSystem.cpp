/*
 * Draws a frame by turning cameras, renderers, particles, texts and lights into plain lists for
 * the backend. Render is the main path: cameras in order, then overlays, queued captures and the
 * end of the frame. Each camera goes through DrawCamera, which culls, calls the will-render
 * handlers, sorts and submits; a handler may render another camera from there, so the working
 * lists are kept per nesting depth. Without pixels the same walk still culls, records views and
 * runs the handlers, but builds no draw items. The camera list and the culling flag are shared by
 * the whole process.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Sort.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/TextMesh.h"

namespace render_detail {
// DrawCamera sets the current camera on entry and puts the previous one back at its end, so nested
// renders unwind in order.
void SetCurrentCamera(Camera* c);
}

namespace {
// The pointers are not owned: a camera has to be unregistered before it is destroyed. The list is
// built on first use, so it exists however early a camera registers.
std::vector<Camera*>& CameraList() {
    static std::vector<Camera*> list;
    return list;
}
// Copied into each view as it is drawn, and it stays as set until SetInvertCulling is called
// again.
bool g_invertCulling = false;

// Must stay four plain floats: DrawCamera copies six of these bytewise into View::planes, and
// SeenByLastViews reads them back through a cast.
struct Plane {
    float a, b, c, d;
};
// The six clip planes of a view-projection matrix (left, right, bottom, top, near, far), pointing inwards.
void FrustumPlanes(const Mat4& m, Plane out[6]) {
    // A point is inside when -w <= x <= w, and likewise for y and z. The left plane is therefore w
    // + x >= 0, row 3 plus row 0, and the right one row 3 minus row 0. The normals are not brought
    // to unit length, which is enough for BoxVisible as it looks only at the sign.
    auto row = [&](int r) { return Plane{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Plane p, Plane q, float s) { return Plane{p.a + s * q.a, p.b + s * q.b, p.c + s * q.c, p.d + s * q.d}; };
    out[0] = add(r3, r0, 1);
    out[1] = add(r3, r0, -1);
    out[2] = add(r3, r1, 1);
    out[3] = add(r3, r1, -1);
    out[4] = add(r3, r2, 1);
    out[5] = add(r3, r2, -1);
}
// `s` is the box centre against the plane and `r` the box's reach along the normal; the box is
// rejected once it lies wholly behind one plane. With the plane x + 1 >= 0, a centre at x = -3 and
// an extent of 1 give s = -2, r = 1 and a rejection; a centre at -2 gives 0 and is kept. A box
// outside near a corner of the frustum can still pass, so the test may keep too much but does not
// drop a visible box.
bool BoxVisible(const Plane planes[6], const Bounds& b) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes[i];
        float r = std::fabs(p.a) * b.extents.x + std::fabs(p.b) * b.extents.y + std::fabs(p.c) * b.extents.z;
        float s = p.a * b.center.x + p.b * b.center.y + p.c * b.center.z + p.d;
        if (s + r < 0) return false;
    }
    return true;
}
}  // namespace

// The working lists of one nesting depth, kept from frame to frame so that their capacity is
// reused.
struct RenderSystem::ViewScratch {
    std::vector<DrawItem> opaque, transparent;
    std::vector<QuadBatch> quads;
    std::vector<QuadBatch> spareQuads;  // batches not needed this frame, vertex capacity kept
    std::vector<ParticleSystem*> particles;
    std::vector<TextMesh*> texts;
    std::vector<Light*> lights, pointLights;
    TextLayout layout;
    FrameLighting lighting;
    // Every batch's vertex room: the most the largest particle system or text has needed. Batches go
    // to whichever system needs one next, so all get the same room and none grows again.
    size_t batchRoom = 0;

    // Makes `batches` spare batches with room for `vertices` each, before a view takes any: what the
    // scene's particle systems and texts could need at most, so that no batch grows in a steady frame.
    void Prepare(size_t batches, size_t vertices) {
        // Only the spares are enlarged, so the last view's batches must have been given back with
        // RecycleQuads first.
        if (vertices > batchRoom) {
            batchRoom = vertices;
            for (QuadBatch& b : spareQuads) b.vertices.reserve(batchRoom);
        }
        while (spareQuads.size() < batches) {
            QuadBatch& b = spareQuads.emplace_back();
            b.shader.reserve(32);
            b.vertices.reserve(batchRoom);
        }
        quads.reserve(batches);  // the view's list takes them all without growing
    }
    // The next batch of the view: a spare one (its arrays keep their capacity), else a new one.
    QuadBatch& NextQuads() {
        if (spareQuads.empty()) {
            quads.emplace_back().shader.reserve(32);
        } else {
            quads.push_back(std::move(spareQuads.back()));
            spareQuads.pop_back();
        }
        // Only the vertices are emptied. The shader and texture are still those of the batch's
        // last use, so the caller has to set the shader, the texture name and the font each time.
        QuadBatch& b = quads.back();
        b.vertices.clear();
        return b;
    }
    // Every batch of the last view goes back to the spares.
    void RecycleQuads() {
        while (!quads.empty()) {
            spareQuads.push_back(std::move(quads.back()));
            quads.pop_back();
        }
    }
};

// The base RenderBackend, whose methods do nothing, stands in until SetBackend is called, so
// backend_ can be used without a null check.
RenderSystem::RenderSystem() : backend_(std::make_unique<RenderBackend>()) {}
// Defined here because ViewScratch is complete only in this file, and destroying the scratch list
// needs the full type.
RenderSystem::~RenderSystem() = default;

// Null when no engine is current; otherwise the system is added to the engine on the first
// request.
RenderSystem* RenderSystem::Get() {
    Engine* e = Engine::current();
    return e ? e->GetOrAddSystem<RenderSystem>() : nullptr;
}

// Passing null goes back to the backend that draws nothing.
void RenderSystem::SetBackend(std::unique_ptr<RenderBackend> b) {
    backend_ = b ? std::move(b) : std::make_unique<RenderBackend>();
}

void RenderSystem::SetInvertCulling(bool invert) { g_invertCulling = invert; }
bool RenderSystem::invertCulling() { return g_invertCulling; }

// Registering a camera twice leaves one entry, and unregistering an unknown one does nothing.
void RenderSystem::Register(Camera* c) {
    auto& l = CameraList();
    if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
}
void RenderSystem::Unregister(Camera* c) {
    auto& l = CameraList();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
}

std::vector<Camera*> RenderSystem::cameras() {
    std::vector<Camera*> out;
    cameras(out);
    return out;
}

// Every registered camera, disabled ones included, in order of registration; cameras() filters and
// sorts.
const std::vector<Camera*>& RenderSystem::registeredCameras() { return CameraList(); }

void RenderSystem::cameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : CameraList())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // Lower depth draws first, and cameras of equal depth go by order(), so the sequence does not
    // hang on when they registered.
    StableInsertionSort(out, [](Camera* a, Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->order() < b->order();
    });
}

// Overlays are called in ascending `order`; the stable sort leaves equal ones in the order they
// were added. The returned id is what RemoveOverlay takes.
int RenderSystem::AddOverlay(int order, OverlayFn fn) {
    overlays_.push_back({nextOverlay_, order, std::move(fn)});
    std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return nextOverlay_++;
}

void RenderSystem::RemoveOverlay(int id) {
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; }),
                    overlays_.end());
}

// The file is written near the end of the next Render to get there, after the overlay is drawn, so
// the picture includes the UI. False means nothing was queued, as there are no pixels to read.
bool RenderSystem::QueueCapture(const std::string& path) {
    if (!hasPixels()) return false;
    captures_.push_back(path);
    return true;
}

bool RenderSystem::CaptureNow(const std::string& path) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!backend_->ReadPixels(px, w, h)) {
        Log::Error("ScreenCapture: no pixels to write to {}", path);
        return false;
    }
    return ScreenCapture::WritePng(path, w, h, px.data());
}

void RenderSystem::SceneLoaded() {
    // A multisampling change made in the settings waits for a scene load (the menu's level applies
    // from the race it starts).
    QualitySettings::ApplyPendingChanges();
}

void RenderSystem::Render() {
    // Counted up before any camera draws, since MarkSeen and renderedFrame are stamped with this
    // number.
    ++frame_;
    stats_ = {};
    // Views gather from here until the next Render, including those of RenderCamera calls made in
    // between.
    views_.clear();
    // Without pixels multisampling_ is left alone, so the difference remains and a backend that
    // has pixels is still told.
    if (const int samples = QualitySettings::antiAliasing(); samples != multisampling_ && backend_->hasPixels()) {
        multisampling_ = samples;
        backend_->SetMultisampling(samples);
    }
    backend_->BeginFrame(Screen::width(), Screen::height());
    // Cameras that fill render textures go first, so screen cameras see this frame's images.
    cameras(frameCameras_);
    // Each camera with a target texture moves forward past the screen cameras before it. Screen A,
    // texture B, screen C, texture D become B, D, A, C: both groups keep their own depth order.
    for (size_t i = 1; i < frameCameras_.size(); ++i)  // stable, without a scratch buffer
        for (size_t j = i; j > 0 && !frameCameras_[j]->targetTexture.empty() && frameCameras_[j - 1]->targetTexture.empty(); --j)
            std::swap(frameCameras_[j], frameCameras_[j - 1]);
    for (size_t i = 0; i < frameCameras_.size(); ++i) DrawCamera(*frameCameras_[i], false);
    if (backend_->hasPixels()) {
        overlayList_.Clear();
        overlayIds_.clear();
        // The ids are noted first and each one is looked up again, because a callback may add or
        // remove overlays. One removed by an earlier callback is passed over, and one added
        // meanwhile waits for the next frame.
        for (const Overlay& o : overlays_) overlayIds_.push_back(o.id);
        for (int id : overlayIds_)
            for (size_t k = 0; k < overlays_.size(); ++k)
                if (overlays_[k].id == id) {
                    overlays_[k].fn(overlayList_);
                    break;
                }
        backend_->DrawOverlay(overlayList_);
    }
    // Taken out of the member first, so a path queued while these are written is kept for the next
    // frame. The writing has to come before EndFrame, while the finished screen can still be read.
    auto caps = std::move(captures_);
    captures_.clear();
    for (auto& p : caps) CaptureNow(p);
    backend_->EndFrame();
}

// Draws one camera at once, whether or not it is enabled. Called from a will-render handler it
// runs one level deeper and uses the renderers already collected.
void RenderSystem::RenderCamera(Camera& camera) { DrawCamera(camera, true); }

void RenderSystem::GatherLighting(const Vec3& viewPos, ViewScratch& scratch) const {
    // Reset to the defaults, keeping the point light array's capacity.
    FrameLighting& L = scratch.lighting;
    std::vector<PointLightData> keep = std::move(L.pointLights);
    L = FrameLighting{};
    keep.clear();
    L.pointLights = std::move(keep);
    const RenderSettings& s = RenderSettings::Current();
    L.skyColor = s.skyColor;
    L.horizonColor = s.horizonColor;
    L.groundColor = s.groundColor;
    L.ambientSky = s.ambientSkyColor;
    L.ambientGround = s.ambientGroundColor;
    L.ambientIntensity = s.ambientIntensity;
    L.fog = s.fog;
    L.fogColor = s.fogColor;
    L.fogStart = s.fogStart;
    // Keeps the fog range at least one unit long, so it cannot be zero or negative: a start of 150
    // with an end of 100 gives 151.
    L.fogEnd = std::max(s.fogEnd, s.fogStart + 1);
    L.sunDisc = s.sunDisc;
    std::vector<Light*>& points = scratch.pointLights;
    points.clear();
    Light* sun = nullptr;
    Engine::current()->FindObjectsOfType(scratch.lights);
    for (Light* l : scratch.lights) {
        if (!l->isActiveAndEnabled()) continue;
        if (l->lightType == LightType::Directional) {
            // The first active directional light found is the sun and further ones are ignored;
            // every other type of light is treated as a point light.
            if (!sun) sun = l;
        } else {
            points.push_back(l);
        }
    }
    if (sun) {
        L.hasSun = true;
        L.sunDirection = sun->direction();
        L.sunColor = sun->color;
        L.sunIntensity = sun->intensity;
        L.shadows = sun->shadows != LightShadows::None && QualitySettings::shadows();
        // The filter is the level's too: a soft light's shadows are hard below the top level.
        L.softShadows = sun->shadows == LightShadows::Soft && QualitySettings::softShadows();
        L.shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
        L.shadowMapSize = QualitySettings::shadowMapSize();
    }
    // Nearest to the camera first, so the cut below drops the farthest. Squared distances give the
    // same order without a square root.
    std::sort(points.begin(), points.end(), [&](Light* a, Light* b) {
        return (a->transform()->position() - viewPos).SqrMagnitude() < (b->transform()->position() - viewPos).SqrMagnitude();
    });
    // Four is the most a view takes, whatever the setting: 8 gives 4, 2 gives 2 and 0 leaves out
    // all point lights.
    int maxPoints = std::min(4, QualitySettings::pixelLightCount());
    for (Light* l : points) {
        if (static_cast<int>(L.pointLights.size()) >= maxPoints) break;
        // PointLightData has no intensity of its own, so it is multiplied into the colour here;
        // alpha is left as it is.
        Color c = l->color;
        c.r *= l->intensity;
        c.g *= l->intensity;
        c.b *= l->intensity;
        L.pointLights.push_back({l->transform()->position(), c, std::max(0.01f, l->range)});
    }
}

// Needed only for runs without pixels, where CollectRenderers would otherwise leave this renderer
// out.
void RenderSystem::Watch(MeshRenderer* r) { watched_.emplace_back(r); }

// Tests the renderer's present bounds against the planes stored since the last Render began, so it
// works without pixels too. It ignores a camera's hiddenRenderers and cullSmallerThan, and is
// false when no view has been drawn.
bool RenderSystem::SeenByLastViews(const MeshRenderer& r) const {
    if (!r.isActiveAndEnabled() || !r.visible) return false;
    const Mesh* mesh = r.GetMesh();
    if (!mesh || mesh->triangles.empty()) return false;
    Bounds b = r.worldBounds(r.transform()->localToWorldMatrix());
    for (const View& v : views_)
        if (v.mask.Contains(r.gameObject()->layer()) && BoxVisible(reinterpret_cast<const Plane*>(v.planes), b))
            return true;
    return false;
}

// With pixels every renderer is a candidate; without, only the ones whose visibility someone follows.
void RenderSystem::CollectRenderers() {
    Engine* e = Engine::current();
    if (backend_->hasPixels()) {
        e->FindObjectsOfType(renderers_);
        return;
    }
    renderers_.clear();
    // Drops the references whose renderer is gone, so that get() below yields live ones.
    std::erase_if(watched_, [](const Ref<MeshRenderer>& r) { return !r; });
    for (const Ref<MeshRenderer>& r : watched_) renderers_.push_back(r.get());
    // Objects with a will-render handler are needed as well: DrawCamera calls a handler only for a
    // renderer it finds visible, so without them the callbacks would not come in a run without
    // pixels.
    e->FindObjectsOfType(handlers_);
    for (WillRenderHandler* h : handlers_)
        if (auto* c = dynamic_cast<Component*>(h)) c->gameObject()->GetComponents(renderers_);
    // A renderer can be both watched and beside a handler. Sorting puts its entries next to each
    // other for std::unique, which removes only adjacent duplicates, and gives a steady order of
    // creation.
    std::sort(renderers_.begin(), renderers_.end(),
              [](MeshRenderer* a, MeshRenderer* b) { return a->creationOrder() < b->creationOrder(); });
    renderers_.erase(std::unique(renderers_.begin(), renderers_.end()), renderers_.end());
}

// Culls and draws one view, and may be entered again from a handler in the renderer loop. What it
// changes on the way in, the depth count and the current camera, is undone in its last lines, so
// an early return added in between must undo both.
void RenderSystem::DrawCamera(Camera& cam, bool force) {
    if (depthGuard_ >= 4) return;  // a render inside a render inside ... stops here
    // The outermost camera collects the renderers; cameras rendered from callbacks reuse the list.
    if (depthGuard_ == 0) CollectRenderers();
    while (scratch_.size() <= static_cast<size_t>(depthGuard_)) scratch_.push_back(std::make_unique<ViewScratch>());
    // Each depth has its own scratch, so a nested camera does not overwrite the half-filled lists
    // of the one that caused it. The scratches sit behind unique_ptr, which keeps this reference
    // valid when scratch_ grows.
    ViewScratch& scratch = *scratch_[static_cast<size_t>(depthGuard_)];
    ++depthGuard_;
    Camera* previous = Camera::current();
    render_detail::SetCurrentCamera(&cam);
    const bool pixels = backend_->hasPixels();

    CameraView v;
    v.view = cam.worldToCameraMatrix();
    v.projection = cam.projectionMatrix();
    RenderTexture* rt = cam.targetTexture.empty() ? nullptr : RenderTexture::Get(cam.targetTexture);
    if (!cam.targetTexture.empty() && !rt) {
        // Remembers the last name warned about, so one missing texture is logged once and not
        // every frame.
        static std::string warned;
        if (warned != cam.targetTexture) {
            Log::Warning("Camera \"{}\": no render texture \"{}\"; drawing to the screen", cam.gameObject()->name,
                         cam.targetTexture);
            warned = cam.targetTexture;
        }
    }
    Vec3 camRight, camUp;
    if (pixels) {
        v.pixelRect = cam.pixelRect();
        Vec2 size = cam.targetSize();
        v.targetWidth = static_cast<int>(size.x);
        v.targetHeight = static_cast<int>(size.y);
        v.target = rt;
        v.clearFlags = cam.clearFlags;
        v.background = cam.backgroundColor;
        // The inverse of the view matrix takes camera space to the world: its fourth column is the
        // camera's position, and its first two are the right and up axes the particle quads are
        // spread along.
        Mat4 inv = v.view.Inverse();
        v.position = {inv.at(0, 3), inv.at(1, 3), inv.at(2, 3)};
        camRight = {inv.at(0, 0), inv.at(1, 0), inv.at(2, 0)};
        camUp = {inv.at(0, 1), inv.at(1, 1), inv.at(2, 1)};
        v.nearClip = cam.nearClipPlane;
        v.farClip = cam.farClipPlane;
        v.invertCulling = g_invertCulling;
        v.area = cam.cullRect;
        v.mergeDraws = cam.mergeDraws;
    }

    Plane planes[6];
    if (cam.cullRect == Rect{}) {
        FrustumPlanes(v.projection * v.view, planes);
    } else {
        // Cull against the frustum of the sub-rectangle: clip x and y rescaled so that it spans -1..1.
        const Rect& c = cam.cullRect;
        // The lower limit avoids a division by zero for an empty side. For the right half, x = 0.5
        // and width = 0.5, hx is 0.5 and cx is 0.5, so clip x 0 maps to -1 and 1 stays 1. The
        // offsets go in the fourth column, where they are multiplied by w, as clip coordinates
        // need before the perspective divide.
        const float hx = std::max(c.width, 1e-4f), hy = std::max(c.height, 1e-4f);
        const float cx = 2.0f * c.x + hx - 1.0f, cy = 2.0f * c.y + hy - 1.0f;
        Mat4 crop;
        crop.at(0, 0) = 1.0f / hx;
        crop.at(0, 3) = -cx / hx;
        crop.at(1, 1) = 1.0f / hy;
        crop.at(1, 3) = -cy / hy;
        FrustumPlanes(crop * v.projection * v.view, planes);
    }
    LayerMask mask = cam.cullingMask;
    // Recorded without pixels too, for SeenByLastViews. It is filled in full before the renderer
    // loop, because a nested camera adds to views_ and could move this entry.
    View& recorded = views_.emplace_back();
    static_assert(sizeof(recorded.planes) == sizeof(planes));
    std::memcpy(recorded.planes, planes, sizeof(planes));
    recorded.mask = mask;
    std::vector<DrawItem>& opaque = scratch.opaque;
    std::vector<DrawItem>& transparent = scratch.transparent;
    std::vector<QuadBatch>& quads = scratch.quads;
    opaque.clear();
    transparent.clear();
    scratch.RecycleQuads();

    // By index: a callback may render another camera, which walks the same list.
    for (size_t i = 0; i < renderers_.size(); ++i) {
        MeshRenderer* r = renderers_[i];
        if (!r->isActiveAndEnabled() || !r->visible) continue;
        if (!mask.Contains(r->gameObject()->layer())) continue;
        if (!cam.hiddenRenderers.empty() &&
            std::find(cam.hiddenRenderers.begin(), cam.hiddenRenderers.end(), r) != cam.hiddenRenderers.end())
            continue;
        const Mesh* mesh = r->GetMesh();
        if (!mesh || mesh->triangles.empty()) continue;
        Mat4 model = r->transform()->localToWorldMatrix();
        Bounds b = r->worldBounds(model);
        if (!BoxVisible(planes, b)) continue;
        // Skips what looks too small, by the box's diagonal over its distance: with 0.01, a box
        // 200 units away needs a diagonal of at least 2. v.position is only filled in with pixels,
        // hence the second condition.
        if (cam.cullSmallerThan > 0.0f && pixels) {
            const float size = 2.0f * b.extents.Magnitude();
            if (size < cam.cullSmallerThan * Vec3::Distance(b.center, v.position)) continue;
        }
        // Comes before the check for pixels, so a run that draws nothing still follows which
        // renderers are in view.
        r->MarkSeen(frame_);
        const auto& comps = r->gameObject()->components();
        // By index with the size read again each turn, as a callback may add components to the
        // object.
        for (size_t k = 0; k < comps.size(); ++k) {
            Component* c = comps[k].get();
            if (component_types::Is<WillRenderHandler>(c) && c->isActiveAndEnabled())
                component_types::Cast<WillRenderHandler>(c)->OnWillRenderObject(cam);
        }
        if (!pixels) continue;
        DrawItem item;
        // The mesh is asked for again because a handler may have changed or removed it since the
        // test above; the null check below covers that.
        item.mesh = r->GetMesh();
        item.material = &r->GetMaterial();
        item.model = model;
        item.castShadows = r->castShadows;
        item.receiveShadows = r->receiveShadows;
        item.viewDepth = v.view.MultiplyPoint3x4(b.center).z;
        if (!item.mesh) continue;
        (item.material->transparent() ? transparent : opaque).push_back(item);
        stats_.triangles += static_cast<int>(item.mesh->triangleCount());
    }
    // Farthest first, so that nearer surfaces blend over the ones behind them. Opaque items stay
    // in the order they were collected.
    StableInsertionSort(transparent, [](const DrawItem& a, const DrawItem& b) { return a.viewDepth > b.viewDepth; });

    if (pixels) {
        Engine::current()->FindObjectsOfType(scratch.particles);
        Engine::current()->FindObjectsOfType(scratch.texts);
        size_t room = 0;  // four vertices a particle or glyph (a text has no more glyphs than bytes)
        // A negative maximum is raised to 0 before the cast, which would otherwise make it
        // enormous. The default of 300 particles asks for 1200 vertices. The full maximum is used
        // and not the level's share, so raising the graphics level does not make the batches grow.
        for (ParticleSystem* ps : scratch.particles) room = std::max(room, 4 * static_cast<size_t>(std::max(ps->maxParticles, 0)));
        for (TextMesh* tm : scratch.texts) room = std::max(room, 4 * tm->text.size());
        scratch.Prepare(scratch.particles.size() + scratch.texts.size(), room);
        for (ParticleSystem* ps : scratch.particles) {
            if (!ps->isActiveAndEnabled() || ps->particles().empty()) continue;
            if (!mask.Contains(ps->gameObject()->layer())) continue;
            QuadBatch& qb = scratch.NextQuads();
            qb.shader = ps->shader;
            qb.texture.font = nullptr;
            qb.texture.name = ps->texture;
            Mat4 toWorld = ps->worldSpace ? Mat4::Identity() : ps->transform()->localToWorldMatrix();
            for (const auto& p : ps->particles()) {
                // At age 0.5 of a lifetime of 2, t is 0.25: a size going from 0.5 to 1 is then
                // 0.625, and half of that is the reach from the centre to each side.
                float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
                float half = 0.5f * Mathf::LerpUnclamped(ps->startSize, ps->endSize, t);
                Color c = Color::Lerp(ps->startColor, ps->endColor, t);
                Vec3 centre = toWorld.MultiplyPoint3x4(p.position);
                Vec3 rx = camRight * half, uy = camUp * half;
                qb.vertices.push_back({centre - rx - uy, {0, 0}, c});
                qb.vertices.push_back({centre - rx + uy, {0, 1}, c});
                qb.vertices.push_back({centre + rx + uy, {1, 1}, c});
                qb.vertices.push_back({centre + rx - uy, {1, 0}, c});
            }
            // The whole system sorts by its object's position, even when world-space particles
            // have been left behind, and its particles are not sorted among themselves.
            qb.viewDepth = v.view.MultiplyPoint3x4(ps->transform()->position()).z;
        }
        for (TextMesh* tm : scratch.texts) {
            if (!tm->isActiveAndEnabled() || tm->text.empty()) continue;
            if (!mask.Contains(tm->gameObject()->layer())) continue;
            Font* font = Font::Default(tm->fontStyle);
            if (!font) continue;
            // Lines line up by `alignment` inside the block; the block sits on its anchor point.
            float blockW = font->MeasureWidth(tm->text, tm->lineHeight());
            // Anchors count three to a row: 5 is row 1, column 2. The row goes to the layout
            // together with the text's own alignment, while the column becomes the shift below:
            // none, half or all of the block's width to the left.
            int row = static_cast<int>(tm->anchor) / 3, col = static_cast<int>(tm->anchor) % 3;
            auto lineAnchor = static_cast<TextAnchor>(row * 3 + static_cast<int>(tm->alignment));
            TextLayout& lay = scratch.layout;
            font->Layout(lay, tm->text, tm->lineHeight(), lineAnchor, blockW, 0, false, tm->lineSpacing);
            float shift = -blockW * static_cast<float>(col) * 0.5f;
            for (GlyphQuad& g : lay.quads) {
                g.x0 += shift;
                g.x1 += shift;
            }
            QuadBatch& qb = scratch.NextQuads();
            qb.shader = "Text";
            qb.texture.name.clear();
            qb.texture.font = font;
            Mat4 w = tm->transform()->localToWorldMatrix();
            // Text corners go through the object's own matrix, so unlike particles a text keeps
            // its orientation and does not turn to the camera.
            for (const GlyphQuad& g : lay.quads) {
                qb.vertices.push_back({w.MultiplyPoint3x4({g.x0, g.y0, 0}), {g.u0, g.v0}, tm->color});
                qb.vertices.push_back({w.MultiplyPoint3x4({g.x0, g.y1, 0}), {g.u0, g.v1}, tm->color});
                qb.vertices.push_back({w.MultiplyPoint3x4({g.x1, g.y1, 0}), {g.u1, g.v1}, tm->color});
                qb.vertices.push_back({w.MultiplyPoint3x4({g.x1, g.y0, 0}), {g.u1, g.v0}, tm->color});
            }
            qb.viewDepth = v.view.MultiplyPoint3x4(tm->transform()->position()).z;
        }
        // Particle systems and texts are sorted together, farthest first, but apart from the
        // transparent meshes, which the backend gets as a separate list.
        StableInsertionSort(quads, [](const QuadBatch& a, const QuadBatch& b) { return a.viewDepth > b.viewDepth; });
    }

    if (pixels) {
        GatherLighting(v.position, scratch);
        FrameLighting& lighting = scratch.lighting;
        // Switches shadows off for this view alone, since the lighting is gathered afresh for each
        // camera.
        if (!cam.renderShadows) lighting.shadows = false;
        backend_->DrawView(v, opaque, transparent, quads, lighting);
    }
    // Stamped without pixels as well, so it tells that the camera ran this frame and not that an
    // image was drawn.
    if (rt) rt->renderedFrame = frame_;
    ++stats_.cameras;
    stats_.drawItems += static_cast<int>(opaque.size() + transparent.size());
    stats_.quadBatches += static_cast<int>(quads.size());
    (void)force;

    render_detail::SetCurrentCamera(previous);
    --depthGuard_;
}
