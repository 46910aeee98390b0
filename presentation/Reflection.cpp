#include "presentation/Reflection.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/ReflectionMath.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"

namespace Brumo {

RL_COMPONENT(Reflection, "Reflection");

namespace {
constexpr int kWaterLayer = 4;

int QualitySize(Reflection::ReflectionQuality q) {
    switch (q) {
    case Reflection::ReflectionQuality::Medium: return 512;
    case Reflection::ReflectionQuality::High: return 1024;
    case Reflection::ReflectionQuality::Low: break;
    }
    return 256;
}
}  // namespace

std::optional<Rect> Reflection::ScreenRect(const Camera& viewer, const MeshRenderer& surface) {
    const Bounds b = surface.worldBounds();
    const Mat4 view = viewer.worldToCameraMatrix();
    const Mat4 projection = viewer.projectionMatrix();
    // The bounds' corners in the viewer's space (z ahead); a perspective view sees only what lies
    // beyond its near plane, so the box is cut there: what shows is spanned by the corners in front of
    // it and the points where the box's edges cross it.
    const float nearZ = viewer.orthographic ? -std::numeric_limits<float>::infinity() : std::max(viewer.nearClipPlane, 1e-4f);
    Vec3 corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] = view.MultiplyPoint3x4(b.center + Vec3{k & 1 ? b.extents.x : -b.extents.x,
                                                           k & 2 ? b.extents.y : -b.extents.y,
                                                           k & 4 ? b.extents.z : -b.extents.z});
    float x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool any = false;
    auto add = [&](const Vec3& p) {
        const Vec3 ndc = projection.MultiplyPoint(p);
        const float x = (ndc.x + 1) * 0.5f, y = (ndc.y + 1) * 0.5f;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        any = true;
    };
    for (int k = 0; k < 8; ++k) {
        const Vec3& p = corners[k];
        if (p.z >= nearZ) add(p);
        // The three edges from this corner to the corners with one more axis at its maximum.
        for (int axis = 1; axis < 8; axis <<= 1) {
            if (k & axis) continue;
            const Vec3& q = corners[k | axis];
            if ((p.z >= nearZ) == (q.z >= nearZ)) continue;
            const float t = (nearZ - p.z) / (q.z - p.z);
            add(p + (q - p) * t);
        }
    }
    if (!any) return std::nullopt;  // wholly behind the near plane
    x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f), x1 = std::min(x1, 1.0f), y1 = std::min(y1, 1.0f);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    if (x0 <= 0.0f && y0 <= 0.0f && x1 >= 1.0f && y1 >= 1.0f) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

int Reflection::ReflectionSize(ReflectionQuality quality, int graphicLevel) {
    // The level's cap is the engine's answer ("GraphicLevel" governs every graphics cost there); a surface
    // asks for its own size below it.
    return std::min(QualitySize(quality), QualitySettings::reflectionCap(graphicLevel));
}

bool Reflection::Reflects(const Camera& c) {
    if (c.orthographic || !c.targetTexture.empty()) return false;
    const Rect& r = c.rect;
    return r.x <= 0.0f && r.y <= 0.0f && r.x + r.width >= 1.0f && r.y + r.height >= 1.0f;
}

RenderTexture* Reflection::reflectionTexture() const {
    return textureName_.empty() ? nullptr : RenderTexture::Get(textureName_);
}

Camera* Reflection::reflectionCameraFor(const Camera& viewer) const {
    for (const auto& [view, mirror] : m_ReflectionCameras)
        if (view.get() == &viewer) return mirror.get();
    return nullptr;
}

void Reflection::CreateMirrorObjects(Camera& current, Camera*& reflectionCamera) {
    // The texture is made again only when its size changes, never on every render.
    RenderTexture* texture = reflectionTexture();
    if (!texture || m_OldReflectionTextureSize != m_TextureSize) {
        if (!textureName_.empty()) RenderTexture::Release(textureName_);
        textureName_ = "__MirrorReflection" + std::to_string(gameObject()->slot());
        RenderTexture::Create(textureName_, m_TextureSize, m_TextureSize, 16, false);
        m_OldReflectionTextureSize = m_TextureSize;
        ++texturesMade_;
    }
    // Mirror cameras of viewers that are gone are dropped first.
    for (auto it = m_ReflectionCameras.begin(); it != m_ReflectionCameras.end();) {
        if (it->first && it->second) {
            ++it;
            continue;
        }
        if (Camera* orphan = it->second.get()) Engine::current()->Destroy(orphan->gameObject());
        it = m_ReflectionCameras.erase(it);
    }
    reflectionCamera = reflectionCameraFor(current);
    if (reflectionCamera) return;
    GameObject* go = GameObject::Create("Mirror Refl Camera id" + std::to_string(gameObject()->slot()) + " for " +
                                        std::to_string(current.gameObject()->slot()));
    go->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    reflectionCamera = go->AddComponent<Camera>();
    reflectionCamera->SetEnabled(false);  // renders only when asked
    m_ReflectionCameras.emplace_back(Ref<Camera>(&current), Ref<Camera>(reflectionCamera));
}

void Reflection::OnWillRenderObject(Camera& current) {
    if (!isActiveAndEnabled() || s_InsideRendering || !Reflects(current)) return;
    RenderSystem* rs = RenderSystem::Get();
    if (!rs || !rs->hasPixels()) return;
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (!renderer || !renderer->isActiveAndEnabled()) return;
    m_TextureSize = ReflectionSize(reflectionQuality, QualitySettings::GetQualityLevel());
    // Where the surface shows on the viewer's screen: only what is mirrored into that part is drawn.
    std::optional<Rect> shown = ScreenRect(current, *renderer);
    if (!shown) return;
    Material& material = renderer->GetMaterial();
    if (m_TextureSize <= 0) {
        // Off at this graphics level (or turned off since the last frame): the texture and the mirror
        // cameras go, and the surface shows no stale image either.
        Release();
        return;
    }
    s_InsideRendering = true;

    Camera* mirror = nullptr;
    CreateMirrorObjects(current, mirror);

    const int oldPixelLights = QualitySettings::pixelLightCount();
    if (m_DisablePixelLights) QualitySettings::SetPixelLightCount(0);

    // The viewer's modes.
    mirror->clearFlags = current.clearFlags;
    mirror->backgroundColor = current.backgroundColor;
    mirror->farClipPlane = std::min(current.farClipPlane, std::max(current.nearClipPlane + 1.0f, m_ReflectDistance));
    mirror->nearClipPlane = current.nearClipPlane;
    mirror->orthographic = current.orthographic;
    mirror->fieldOfView = current.fieldOfView;
    mirror->orthographicSize = current.orthographicSize;
    mirror->renderShadows = !m_DisableShadows;
    mirror->cullSmallerThan = m_CullSmallerThan;
    mirror->cullRect = *shown;
    mirror->mergeDraws = true;

    // The mirror plane, a little above the surface so that its own edge does not show.
    const Vec3 normal = transform()->up();
    const Vec3 pos = transform()->position();
    const Mat4 r = reflection::ReflectionMatrix(reflection::PlaneThrough(pos, normal, m_ClipPlaneOffset));
    const Mat4 view = current.worldToCameraMatrix() * r;
    mirror->SetWorldToCameraMatrix(view);
    // The viewer's projection (its aspect: the image is looked up at the screen position), with the near
    // plane on the surface so that nothing below it is drawn.
    const Vec4 clip = reflection::CameraSpacePlane(view, pos, normal, 1.0f, m_ClipPlaneOffset);
    // (Its far plane is the mirror's own, nearer than the viewer's: the mirror camera's projection is
    // the viewer's with that far plane.)
    const float viewerFar = current.farClipPlane;
    current.farClipPlane = mirror->farClipPlane;
    const Mat4 projection = current.projectionMatrix();
    current.farClipPlane = viewerFar;
    mirror->SetProjectionMatrix(reflection::ObliqueProjection(projection, clip));
    LayerMask mask = m_ReflectLayers;
    mask.value &= ~(1u << kWaterLayer);
    mirror->cullingMask = mask;
    mirror->targetTexture = textureName_;

    // The mirrored camera's pose (what lighting and sorting read); its view matrix is set above.
    const Vec3 camPos = current.transform()->position();
    const Vec3 euler = current.transform()->rotation().EulerAngles();
    RenderSystem::SetInvertCulling(true);
    mirror->transform()->SetPositionAndRotation(r.MultiplyPoint3x4(camPos), Quat::Euler(0.0f, euler.y, euler.z));
    mirror->Render();
    mirror->transform()->SetPosition(camPos);
    RenderSystem::SetInvertCulling(false);

    material.SetTexture("_ReflectionTex", textureName_);

    if (m_DisablePixelLights) QualitySettings::SetPixelLightCount(oldPixelLights);
    s_InsideRendering = false;
}

void Reflection::Release() {
    if (!textureName_.empty()) RenderTexture::Release(textureName_);
    textureName_.clear();
    m_OldReflectionTextureSize = 0;
    Engine* e = Engine::current();
    for (auto& [view, mirror] : m_ReflectionCameras)
        if (Camera* c = mirror.get(); c && e) e->Destroy(c->gameObject());
    m_ReflectionCameras.clear();
    if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) renderer->GetMaterial().textures.erase("_ReflectionTex");
}

void Reflection::OnDisable() { Release(); }
void Reflection::OnDestroy() { Release(); }

}  // namespace Brumo
