/*
 * Expands one 64-bit seed into four words of state and steps them once per draw; both ranges scale
 * a NextU32 draw, so the same seed and order of calls repeat the same values.
 */
#include "platform/core/Random.h"

#include "platform/core/Engine.h"

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    // Each call advances seed, so a and b differ and the state can't start as all zeros, from
    // which NextU32 would return 0 forever.
    uint64_t a = SplitMix(seed), b = SplitMix(seed);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextU32() {
    uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first, since hi - lo can overflow an int. For 3..7 the span is 4, and a draw of
    // 0x80000000 gives 3 + 2 = 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

float Random::Range(float lo, float hi) {
    double u = NextU32() / 4294967295.0;  // 0..1 inclusive
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * u);
}

Random& Random::Global() {
    // Shared by callers while no engine is current; starts from seed 1.
    static Random fallback;
    Engine* e = Engine::current();
    return e ? e->random : fallback;
}
