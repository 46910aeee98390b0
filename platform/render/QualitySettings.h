#pragma once
// Graphics quality levels: "Low" (no shadows, no anti-aliasing), "Medium" (hard shadows at 1024),
// "High" (soft shadows at 2048, 4x anti-aliasing where the window supports it). Default "High".
#include <string>
#include <vector>

namespace QualitySettings {
const std::vector<std::string>& names();
int GetQualityLevel();
// Out-of-range levels are clamped. Shadows change at the next frame; the anti-aliasing of the level is
// recorded only with `applyExpensiveChanges` and takes effect the next time the window opens.
void SetQualityLevel(int level, bool applyExpensiveChanges = true);
bool shadows();
int shadowMapSize();
int antiAliasing();  // samples, 0 = off
int pixelLightCount();
void SetPixelLightCount(int count);
}  // namespace QualitySettings
