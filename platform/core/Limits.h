#pragma once
// What the engine can afford for a number read from outside that sizes memory or work: a resolution, a
// count, an extent that a grid is built over. A data file that asks for more is refused when it loads,
// with the field, the value and the limit named, before anything is allocated, so no such number can
// make an allocation abort or an integer product overflow. Each limit is far above what the shipped data
// uses (noted beside it).
//
// A component's Fields name a limit as a third argument: v("heightmapResolution", res, Limits::kTerrainResolution).
struct FieldLimit {
    double lo, hi;
    const char* what;  // completes "... the limit of <what>"
};

namespace Limits {
// Samples per side of a terrain's height field (shipped: 129). 4097² heights is 64 MiB of floats.
inline constexpr FieldLimit kTerrainResolution{0, 4097, "a terrain's heightmap resolution"};
// Cells per side of a terrain's texture-weight map, and its layers (shipped: 64 and 4).
inline constexpr FieldLimit kAlphamapSide{0, 4096, "a terrain's alphamap side"};
inline constexpr FieldLimit kAlphamapLayers{0, 32, "a terrain's alphamap layers"};
// Metres, for each coordinate of a collider's size or centre and a terrain's size (shipped: 2 000). The
// physics grids are built over these extents.
inline constexpr FieldLimit kColliderExtent{-1e6, 1e6, "a collider extent in metres"};
// Particles one system keeps alive at once (shipped: 200).
inline constexpr FieldLimit kParticles{0, 100000, "particles of one system"};
}  // namespace Limits
