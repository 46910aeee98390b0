#pragma once
// Graphics quality levels: "Low" (no shadows, no anti-aliasing, a quarter of the particles), "Medium"
// (hard shadows at 1024, half the particles), "High" (soft shadows at 2048, 4x anti-aliasing where the
// window supports it, every particle). Default "High".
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
// The largest reflection a level allows, in texels per side of its map; 0 = no reflections. Clamped
// like SetQualityLevel; without an argument, for the current level.
int reflectionCap(int level);
int reflectionCap();
// The share of particles a level keeps, of every emission and of each system's cap: Low 1/4, Medium 1/2,
// High all. Clamped like SetQualityLevel; without an argument, for the current level.
float particleShare(int level);
float particleShare();
// The preference the settings menu stores the player's level under. The app reads it before the
// window opens, so the level's multisampling and everything else apply from the first frame.
inline constexpr const char* kStoredLevelKey = "GraphicLevel";
}  // namespace QualitySettings
