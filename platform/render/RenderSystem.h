#pragma once
// Draws the frame after every LateUpdate: each enabled camera in depth order (culled by layer and view,
// opaque items, then transparent ones back to front, then particles and 3D text), then the overlays (UI
// canvases), then any queued screen capture.
//
// Without pixels (the null backend: headless runs, tests) nothing is prepared for drawing. Each camera
// still becomes Camera::current() in turn and fills its render texture's frame count, and the visibility
// pass runs for the renderers that ask for it: those whose object has a WillRenderHandler and those whose
// isVisible() has been read. They go through the same culling as in a windowed frame, so callbacks and
// visibility agree between headless and windowed runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/RenderBackend.h"

class Camera;
class MeshRenderer;
class TextMesh;
class ParticleSystem;
class Light;
class WillRenderHandler;

class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    // The current engine's render system, added on first use.
    static RenderSystem* Get();

    void SetBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() { return *backend_; }
    bool hasPixels() const { return backend_->hasPixels(); }

    void Render() override;
    void SceneLoaded() override;
    // Renders one camera at once (Camera::Render).
    void RenderCamera(Camera& camera);

    // Overlays are drawn over every camera in increasing order; the UI registers one.
    using OverlayFn = std::function<void(OverlayDrawList&)>;
    int AddOverlay(int order, OverlayFn fn);
    void RemoveOverlay(int id);

    bool QueueCapture(const std::string& path);
    // Reads the frame as drawn so far into a PNG. False without pixels.
    bool CaptureNow(const std::string& path);

    // Mirror cameras render with the winding flipped.
    static void SetInvertCulling(bool invert);
    static bool invertCulling();

    struct Stats {
        int cameras = 0;
        int drawItems = 0;
        int triangles = 0;
        int quadBatches = 0;
    };
    const Stats& stats() const { return stats_; }
    uint64_t frame() const { return frame_; }

    // Cameras register from their enable and disable hooks.
    static void Register(Camera* c);
    static void Unregister(Camera* c);
    static std::vector<Camera*> cameras();  // enabled ones, drawing order
    static void cameras(std::vector<Camera*>& out);
    static const std::vector<Camera*>& registeredCameras();  // every enabled one, in no particular order

    // Visibility for MeshRenderer::isVisible: from the first read on, the renderer is culled every frame;
    // the first read itself tests it where it stands against the views of the last rendered frame.
    void Watch(MeshRenderer* r);
    bool SeenByLastViews(const MeshRenderer& r) const;

private:
    struct View {
        float planes[6][4];  // clip planes, pointing inwards
        LayerMask mask;
    };
    // What one camera's preparation fills, kept from frame to frame so that a steady frame allocates
    // nothing; one per render depth, since a camera may be rendered from inside another's culling.
    struct ViewScratch;
    void DrawCamera(Camera& camera, bool force);
    void CollectRenderers();
    void GatherLighting(const Vec3& viewPos, ViewScratch& scratch) const;
    std::unique_ptr<RenderBackend> backend_;
    struct Overlay {
        int id, order;
        OverlayFn fn;
    };
    std::vector<Overlay> overlays_;
    std::vector<int> overlayIds_;  // Render's snapshot: an overlay may add or remove overlays
    int nextOverlay_ = 1;
    std::vector<std::string> captures_;
    Stats stats_;
    uint64_t frame_ = 0;
    int depthGuard_ = 0;
    int multisampling_ = -1;  // the samples last handed to the backend
    OverlayDrawList overlayList_;
    std::vector<Camera*> frameCameras_;
    std::vector<MeshRenderer*> renderers_;  // what this frame's cameras cull, creation order
    std::vector<Ref<MeshRenderer>> watched_;
    std::vector<WillRenderHandler*> handlers_;
    std::vector<View> views_;  // the views drawn since the last Render began
    std::vector<std::unique_ptr<ViewScratch>> scratch_;  // by render depth
};
