/*
 * Looks up the live RenderSettings afresh on each call, falling back to one static default
 * instance.
 */
#include "platform/render/RenderSettings.h"

#include "platform/core/Engine.h"

RL_COMPONENT(RenderSettings, "RenderSettings");

const RenderSettings& RenderSettings::Current() {
    static RenderSettings defaults;
    if (Engine::current())
        if (RenderSettings* s = FindObjectOfType<RenderSettings>()) return *s;
    return defaults;
}
