#pragma once
// Draws the frame after every LateUpdate: each enabled camera in depth order (culled by layer and view,
// opaque items, then transparent ones back to front, then particles and 3D text), then the overlays (UI
// canvases), then any queued screen capture. With the null backend the same work is done up to the
// backend call, so visibility callbacks and camera bookkeeping agree between headless and windowed runs.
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

private:
    void DrawCamera(Camera& camera, bool force);
    FrameLighting GatherLighting(const Vec3& viewPos) const;
    std::unique_ptr<RenderBackend> backend_;
    struct Overlay {
        int id, order;
        OverlayFn fn;
    };
    std::vector<Overlay> overlays_;
    int nextOverlay_ = 1;
    std::vector<std::string> captures_;
    Stats stats_;
    uint64_t frame_ = 0;
    int depthGuard_ = 0;
    OverlayDrawList overlayList_;
};
