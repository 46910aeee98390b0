#pragma once
// A flat mirror: a wet road, a water plane, a polished floor. Sits on the surface's object, whose up axis
// is the surface's normal. Just before a main view draws the surface, it renders the scene from that
// view mirrored in the surface's plane into a square render texture, with the near plane moved onto the
// surface (nothing below it is drawn), and hands the texture to the surface's lit material as its
// "_ReflectionTex"; the lit shader blends it in by the material's reflectivity at the pixel's screen
// position.
//
// The mirrored render is the costly part: one extra scene render per viewing camera and frame, at the
// texture's size, without per-pixel lights or the sun's shadows, the small objects or the far ones, only
// in the part of the screen the surface covers, its many small parts merged into few draws. So only
// main views reflect (perspective cameras drawing to the whole screen: the race's player, grid and
// cinematic cameras, the garage's cameras); the minimap, render-texture cameras and viewports drawn
// over a part of the screen do not. The graphics level caps the quality (ReflectionSize): no reflection
// at Low, at most 512 pixels at Medium. The texture is made once per size and reused; it and the mirror
// cameras go when the component is disabled or destroyed. Headless runs draw nothing, so they render no
// reflection either.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/data/Codec.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

class Camera;
class RenderTexture;

namespace Brumo {

class Reflection : public Component, public WillRenderHandler {
public:
    // Sizes of the square texture: 256, 512, 1024 pixels.
    enum class ReflectionQuality { Low = 0, Medium = 1, High = 2 };

    ReflectionQuality reflectionQuality = ReflectionQuality::Low;
    bool m_DisablePixelLights = true;  // render the mirror image without point and spot lights
    bool m_DisableShadows = true;      // ... and without the sun's shadow map
    float m_CullSmallerThan = 0.05f;   // objects whose size over distance is below this are left out
    float m_ReflectDistance = 250.0f;  // metres from the viewer beyond which nothing is reflected (the sky is)
    int m_TextureSize = 256;           // the texture's size, set from the quality on every render
    float m_ClipPlaneOffset = 0.02f;   // metres the mirror plane sits above the surface
    LayerMask m_ReflectLayers;         // layers drawn into the mirror image (the "Water" layer never is)

    template <class V> void Fields(V& v) {
        v("reflectionQuality", reflectionQuality);
        v("m_DisablePixelLights", m_DisablePixelLights);
        v("m_DisableShadows", m_DisableShadows);
        v("m_CullSmallerThan", m_CullSmallerThan);
        v("m_ReflectDistance", m_ReflectDistance);
        v("m_ClipPlaneOffset", m_ClipPlaneOffset);
        v("m_ReflectLayers", m_ReflectLayers);
    }

    // The texture's side for a quality at a graphics level (QualitySettings: 0 Low, 1 Medium, 2 High):
    // 0 (no reflection) at Low, at most 512 at Medium, the quality's own size at High and above.
    static int ReflectionSize(ReflectionQuality quality, int graphicLevel);
    // Whether a camera is a main view, the only kind that gets a mirror image.
    static bool Reflects(const Camera& camera);
    // The part of the viewer's viewport (normalised) the surface's bounds cover, cut at the viewer's near
    // plane; nothing when they are off the screen or wholly behind the near plane.
    static std::optional<Rect> ScreenRect(const Camera& viewer, const MeshRenderer& surface);
    // True while a mirror image is being rendered (a reflective surface seen in it renders none).
    static bool insideRendering() { return s_InsideRendering; }

    void OnWillRenderObject(Camera& camera) override;
    void OnDisable() override;
    void OnDestroy() override;

    // What exists now: the texture (nullptr before the first render and after release), how many
    // textures were made so far, and the mirror cameras, one per viewing camera.
    RenderTexture* reflectionTexture() const;
    int texturesMade() const { return texturesMade_; }
    size_t reflectionCameraCount() const { return m_ReflectionCameras.size(); }
    Camera* reflectionCameraFor(const Camera& viewer) const;

private:
    void CreateMirrorObjects(Camera& current, Camera*& reflectionCamera);
    void Release();

    static inline bool s_InsideRendering = false;
    std::vector<std::pair<Ref<Camera>, Ref<Camera>>> m_ReflectionCameras;  // viewing camera -> mirror camera
    std::string textureName_;
    int m_OldReflectionTextureSize = 0;
    int texturesMade_ = 0;
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::Reflection::ReflectionQuality, "Low", "Medium", "High");
