#pragma once
// Graphics quality levels: "Low" (no shadows, no anti-aliasing, no mirror images, a quarter of the
// particles), "Medium" (hard shadows at 1024, half the particles), "High" (shadows at 2048, filtered
// where the light asks for soft ones, 4x anti-aliasing where the window supports it, every particle).
// Default "High".
//
// A change of level reaches what it governs at once, since each reader asks every frame: the render
// system for shadows and their filter, each mirror for the size of its image (none: its texture goes),
// each particle system at its next emission. Multisampling waits for the next scene load unless the
// change is made with `applyExpensiveChanges`.
#include <string>
#include <vector>

namespace QualitySettings {
const std::vector<std::string>& names();
int GetQualityLevel();
// Out-of-range levels are clamped. The level's anti-aliasing is what antiAliasing() reports from now on
// with `applyExpensiveChanges`, else from the next ApplyPendingChanges().
void SetQualityLevel(int level, bool applyExpensiveChanges = true);
// Makes a deferred anti-aliasing change current; the render system calls it when a scene has loaded.
void ApplyPendingChanges();
bool shadows();
bool softShadows();  // the 3x3 filter, for a light that asks for soft shadows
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
