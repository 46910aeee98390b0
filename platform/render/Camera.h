#pragma once
// A camera renders the layers in its culling mask from its object's pose into its viewport `rect` of the
// screen (or into the render texture `targetTexture`). Cameras draw in increasing `depth`; a camera with
// clear flags Depth or Nothing draws over the ones before it.
//
// View space follows the game's axes: the camera looks along its own +Z, +X is right, +Y is up. The
// projection maps that into OpenGL clip space. Screen coordinates are pixels from the bottom-left corner.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Codec.h"
#include "platform/data/Registry.h"

enum class CameraClearFlags { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };
RL_ENUM_NAMES(CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing");

// A rectangle in normalised viewport units (0..1 of the screen) or in pixels, origin bottom-left.
struct Rect {
    float x = 0, y = 0, width = 1, height = 1;
    template <class V> void Fields(V& v) {
        v("x", x);
        v("y", y);
        v("width", width);
        v("height", height);
    }
    bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

// A ray from the camera through a screen point, in world space (direction is unit length).
struct ScreenRay {
    Vec3 origin;
    Vec3 direction;
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class MeshRenderer;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    Rect rect;                  // viewport, normalised
    LayerMask cullingMask;      // all layers by default
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    std::string targetTexture;  // render texture name; empty = the screen
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    // Renderers this camera leaves out while every other camera draws them (a view from inside a vehicle
    // does not draw the body around its eye; a mirror still shows it). Set by code, not saved.
    std::vector<Ref<MeshRenderer>> hiddenRenderers;
    // Set by code, for cheap off-screen passes (a mirror image): no shadow map, and renderers whose
    // bounds' size over their distance from the camera is below `cullSmallerThan` left out (0: none).
    bool renderShadows = true;
    float cullSmallerThan = 0.0f;
    // The part of the viewport (normalised) whose contents are drawn; renderers seen only outside it are
    // culled, and only that part is cleared and drawn. A mirror image only shows where its surface does.
    Rect cullRect;
    // Small opaque meshes that look alike (same texture and shading) go into the view in one draw,
    // moved into world space on the CPU: a pass of many small parts (the cars in a mirror) costs the
    // driver's price per draw for each of them otherwise. Set by code.
    bool mergeDraws = false;

    template <class V> void Fields(V& v) {
        v("fieldOfView", fieldOfView);
        v("nearClipPlane", nearClipPlane);
        v("farClipPlane", farClipPlane);
        v("depth", depth);
        v("rect", rect);
        v("cullingMask", cullingMask);
        v("clearFlags", clearFlags);
        v("backgroundColor", backgroundColor);
        v("targetTexture", targetTexture);
        v("orthographic", orthographic);
        v("orthographicSize", orthographicSize);
    }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* main();
    // The camera being rendered right now (inside OnWillRenderObject), else nullptr.
    static Camera* current();
    // Enabled cameras on active objects, in drawing order (depth, then creation).
    static std::vector<Camera*> allCameras();

    // Size in pixels of what the camera draws into (the screen or its target texture).
    Vec2 targetSize() const;
    Rect pixelRect() const;
    float aspect() const;

    Mat4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Mat4& m) { viewOverride_ = m; }
    void ResetWorldToCameraMatrix() { viewOverride_.reset(); }
    Mat4 projectionMatrix() const;
    void SetProjectionMatrix(const Mat4& m) { projOverride_ = m; }
    void ResetProjectionMatrix() { projOverride_.reset(); }
    // The projection made oblique so that its near plane is `clipPlane` (a, b, c, d in view space,
    // a*x + b*y + c*z + d = 0, the visible side positive); see reflection::ObliqueProjection, which keeps
    // the ordinary projection for a camera that is not behind the plane.
    Mat4 CalculateObliqueMatrix(const Vec4& clipPlane) const;

    // Points: screen (pixels, z = distance along the view axis), viewport (0..1), world.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    ScreenRay ScreenPointToRay(const Vec2& screen) const;
    ScreenRay ViewportPointToRay(const Vec2& viewport) const;

    // Renders this camera now, also when it is disabled (a mirror camera rendering into a texture).
    void Render();

    uint64_t order() const { return order_; }

private:
    std::optional<Mat4> viewOverride_;
    std::optional<Mat4> projOverride_;
    uint64_t order_ = 0;
};
