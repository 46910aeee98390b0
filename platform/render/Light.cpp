/*
 * Finds the scene's sun by searching the lights anew on each call, so nothing is cached when one
 * is switched off.
 */
#include "platform/render/Light.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderSystem.h"

RL_COMPONENT(Light, "Light");

void Light::Awake() { RenderSystem::Get(); }

Light* Light::sun() {
    for (Light* l : FindObjectsOfType<Light>())
        if (l->isActiveAndEnabled() && l->lightType == LightType::Directional) return l;
    return nullptr;
}

Vec3 Light::direction() const { return transform()->forward(); }
