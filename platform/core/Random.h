#pragma once
// The one seeded random source of the game (xoshiro128**). Integer ranges exclude the upper bound, float
// ranges include both bounds.
#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    int Range(int minInclusive, int maxExclusive);          // min when max <= min
    float Range(float minInclusive, float maxInclusive);
    float value() { return Range(0.0f, 1.0f); }

    // The current engine's source.
    static Random& Global();

private:
    uint32_t s_[4];
};
