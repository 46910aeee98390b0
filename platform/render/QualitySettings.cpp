/*
 * Holds the graphics level and the pixel light count for the whole process and answers what they
 * allow. The shadow, reflection and particle answers are worked out from the level on each call,
 * so they follow a change at once. Anti-aliasing has a current and a pending value, so that a
 * change of it can wait for ApplyPendingChanges.
 */
#include "platform/render/QualitySettings.h"

#include <algorithm>

namespace {
int g_level = 2;
int g_pixelLights = 4;
int g_antiAliasing = 4;
int g_pendingAntiAliasing = 4;  // the level's, until a scene load or an expensive change makes it current
}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n = {"Low", "Medium", "High"};
    return n;
}
int QualitySettings::GetQualityLevel() { return g_level; }
void QualitySettings::SetQualityLevel(int level, bool applyExpensive) {
    g_level = std::clamp(level, 0, static_cast<int>(names().size()) - 1);
    g_pendingAntiAliasing = g_level == 2 ? 4 : 0;
    if (applyExpensive) g_antiAliasing = g_pendingAntiAliasing;
}
void QualitySettings::ApplyPendingChanges() { g_antiAliasing = g_pendingAntiAliasing; }
bool QualitySettings::shadows() { return g_level >= 1; }
bool QualitySettings::softShadows() { return g_level >= 2; }
int QualitySettings::shadowMapSize() { return g_level >= 2 ? 2048 : 1024; }
int QualitySettings::antiAliasing() { return g_antiAliasing; }
int QualitySettings::pixelLightCount() { return g_pixelLights; }
void QualitySettings::SetPixelLightCount(int c) { g_pixelLights = std::max(0, c); }
int QualitySettings::reflectionCap(int level) {
    // One entry per name in names(): the clamp takes its limit from that list, so a name added
    // there needs an entry here and in kShares.
    constexpr int kCaps[] = {0, 512, 1024};
    return kCaps[std::clamp(level, 0, static_cast<int>(names().size()) - 1)];
}
int QualitySettings::reflectionCap() { return reflectionCap(g_level); }
float QualitySettings::particleShare(int level) {
    constexpr float kShares[] = {0.25f, 0.5f, 1.0f};
    return kShares[std::clamp(level, 0, static_cast<int>(names().size()) - 1)];
}
float QualitySettings::particleShare() { return particleShare(g_level); }
