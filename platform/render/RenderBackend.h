#pragma once
// What the render system hands to a backend each frame. The null backend (headless runs, tests) ignores
// it all; the OpenGL backend draws it. Everything here is plain data, valid for the duration of the call.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Camera.h"

class Mesh;
class Font;
class RenderTexture;
struct Material;

// A texture by name (asset image, generated texture, render texture), or a font's glyph atlas.
struct TextureRef {
    std::string name;
    const Font* font = nullptr;
    bool operator==(const TextureRef&) const = default;
};

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Mat4 model;
    bool castShadows = true;
    bool receiveShadows = true;
    float viewDepth = 0;  // distance along the view axis, for sorting transparent items
};

struct QuadVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// Camera-facing particles and 3D text, already expanded into world-space quads (four vertices each).
struct QuadBatch {
    std::string shader;  // "Particles/Alpha", "Particles/Additive", "Text"
    TextureRef texture;
    std::vector<QuadVertex> vertices;
    float viewDepth = 0;
};

struct PointLightData {
    Vec3 position;
    Color color;
    float range;
};

struct FrameLighting {
    bool hasSun = false;
    Vec3 sunDirection{0.3f, -0.8f, 0.5f};  // direction the light travels
    Color sunColor = Color::white();
    float sunIntensity = 1.0f;
    bool shadows = false;
    bool softShadows = false;
    float shadowStrength = 0.7f;
    int shadowMapSize = 2048;
    Color skyColor, horizonColor, groundColor;
    Color ambientSky, ambientGround;
    float ambientIntensity = 1.0f;
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 1;
    bool sunDisc = true;
    std::vector<PointLightData> pointLights;  // nearest first, at most 4
};

struct CameraView {
    Mat4 view;
    Mat4 projection;
    Rect pixelRect;          // in the target, pixels
    int targetWidth = 0, targetHeight = 0;
    const RenderTexture* target = nullptr;  // nullptr = the screen
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color background;
    Vec3 position;
    float nearClip = 0.3f, farClip = 1000;
    bool invertCulling = false;  // mirror cameras flip the triangle winding
    // The part of the view that is drawn, normalised in the view's rect ({} = all of it): a mirror
    // image is looked up only where its surface shows, so only that part is cleared and drawn.
    Rect area;
    bool mergeDraws = false;  // Camera::mergeDraws
};

// The 2D overlay (UI canvases), in screen pixels from the bottom-left corner.
struct OverlayVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};
struct OverlayCommand {
    TextureRef texture;  // empty name and no font = plain colour
    uint32_t first = 0, count = 0;  // vertex range, triangles
    bool clip = false;
    Rect clipRect;       // pixels
    bool alphaOnlyTexture = false;  // font atlas: texture is coverage
};
struct OverlayDrawList {
    std::vector<OverlayVertex> vertices;
    std::vector<OverlayCommand> commands;
    void Clear() {
        vertices.clear();
        commands.clear();
    }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // False for the null backend: there are no pixels to read or show.
    virtual bool hasPixels() const { return false; }
    virtual void BeginFrame(int screenWidth, int screenHeight) {}
    // The graphics level's multisampling (samples, 0 = off), told before the first frame and whenever
    // it changes. A screen made without samples cannot gain them until the window opens again.
    virtual void SetMultisampling(int samples) {}
    virtual void DrawView(const CameraView& view, const std::vector<DrawItem>& opaque,
                          const std::vector<DrawItem>& transparent, const std::vector<QuadBatch>& quads,
                          const FrameLighting& lighting) {}
    virtual void DrawOverlay(const OverlayDrawList& list) {}
    // The screen as drawn so far, RGBA, bottom row first.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) { return false; }
    virtual void EndFrame() {}
    // Releases GPU copies of textures/render textures that no longer exist.
    virtual void ForgetRenderTexture(uint64_t id) {}
};
