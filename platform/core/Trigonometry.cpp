#include "platform/core/Trigonometry.h"

// This file is compiled with -fno-builtin and -ffp-contract=off (see CMakeLists.txt): the compiler must not
// turn a sine and a cosine into a call to the library's sincos, nor fuse a multiply and an add on one build
// and not on another. It includes no maths header of the C library, whose functions it defines below.

namespace rl::trig {
namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;  // pi - kPi
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in four parts, the first three of 33 significant bits, so k * part is exact for |k| < 2^20 and the
// reduction x - k * pi/2 keeps its low bits.
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e000000p-69;
constexpr double kHalfPi4 = 8.4784276603689e-32;

bool IsNan(double x) { return x != x; }
bool IsInf(double x) { return x - x != 0.0 && !IsNan(x); }

// Taylor polynomials on |r| <= pi/4, where the first omitted term is below 1e-19 of the result.
double SinPoly(double r) {
    double z = r * r;
    double p = -1.0 / 121645100408832000.0;
    p = p * z + 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}

double CosPoly(double r) {
    double z = r * r;
    double p = 1.0 / 2432902008176640000.0;
    p = p * z - 1.0 / 6402373705728000.0;
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    // 1 - z/2 + z^2 p, with the large terms added last.
    return 1.0 + (z * z * p - 0.5 * z);
}

// x = k * pi/2 + r with |r| <= about pi/4; returns k mod 4 (0 to 3).
int Reduce(double x, double& r) {
    if (__builtin_fabs(x) <= kQuarterPi) {
        r = x;
        return 0;
    }
    double t = x * kTwoOverPi;
    // Round to nearest with the 1.5 * 2^52 trick; beyond 2^51 every double is a whole number already.
    double k = __builtin_fabs(t) < 0x1p51 ? (t + 0x1.8p52) - 0x1.8p52 : t;
    r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3 - k * kHalfPi4;
    double q = __builtin_fmod(k, 4.0);
    if (q < 0) q += 4.0;
    return static_cast<int>(q);
}

// atan on [0, ~0.2]: the odd series, first omitted term below 1e-19 of the result.
double AtanPoly(double t) {
    double z = t * t;
    double p = -1.0 / 25.0;
    p = p * z + 1.0 / 23.0;
    p = p * z - 1.0 / 21.0;
    p = p * z + 1.0 / 19.0;
    p = p * z - 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z - 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z - 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z - 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    return t - t * z * p;
}

}  // namespace

void SinCos(double x, double& s, double& c) {
    if (IsNan(x) || IsInf(x)) {
        s = c = x - x;  // NaN, as the C library answers
        return;
    }
    if (x == 0.0) {  // keeps the sign of a zero, as the polynomial would not
        s = x;
        c = 1.0;
        return;
    }
    double r;
    int q = Reduce(x, r);
    double sr = SinPoly(r), cr = CosPoly(r);
    switch (q) {
        case 0: s = sr; c = cr; break;
        case 1: s = cr; c = -sr; break;
        case 2: s = -sr; c = -cr; break;
        default: s = -cr; c = sr; break;
    }
}

double Sin(double x) {
    double s, c;
    SinCos(x, s, c);
    return s;
}

double Cos(double x) {
    double s, c;
    SinCos(x, s, c);
    return c;
}

double Tan(double x) {
    if (IsNan(x) || IsInf(x)) return x - x;
    if (x == 0.0) return x;
    double r;
    int q = Reduce(x, r);
    double sr = SinPoly(r), cr = CosPoly(r);
    return (q & 1) ? -cr / sr : sr / cr;
}

double Atan(double x) {
    if (IsNan(x)) return x;
    double a = __builtin_fabs(x);
    bool inverted = a > 1.0;
    if (inverted) a = 1.0 / a;  // atan(a) = pi/2 - atan(1/a); infinity becomes 0
    // Two halvings, atan(a) = 2 atan(a / (1 + sqrt(1 + a^2))), bring a from [0, 1] into [0, tan(pi/16)].
    a = a / (1.0 + __builtin_sqrt(1.0 + a * a));
    a = a / (1.0 + __builtin_sqrt(1.0 + a * a));
    double r = 4.0 * AtanPoly(a);
    if (inverted) r = (kHalfPi - r) + kHalfPiLo;
    return __builtin_copysign(r, x);
}

double Atan2(double y, double x) {
    if (IsNan(x) || IsNan(y)) return x + y;
    if (y == 0.0) return __builtin_copysign(1.0, x) < 0 ? __builtin_copysign(kPi, y) : y;  // x < 0 or x = -0
    if (x == 0.0) return __builtin_copysign(kHalfPi, y);
    if (IsInf(x)) {
        if (IsInf(y)) return __builtin_copysign(x > 0 ? kQuarterPi : 3.0 * kQuarterPi, y);
        return x > 0 ? __builtin_copysign(0.0, y) : __builtin_copysign(kPi, y);
    }
    if (IsInf(y)) return __builtin_copysign(kHalfPi, y);
    double a = Atan(__builtin_fabs(y / x));
    if (x < 0) a = (kPi - a) + kPiLo;
    return __builtin_copysign(a, y);
}

double Asin(double x) {
    if (IsNan(x)) return x;
    if (__builtin_fabs(x) > 1.0) return (x - x) / (x - x);
    return Atan2(x, __builtin_sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x) {
    if (IsNan(x)) return x;
    if (__builtin_fabs(x) > 1.0) return (x - x) / (x - x);
    return Atan2(__builtin_sqrt((1.0 - x) * (1.0 + x)), x);
}

}  // namespace rl::trig

// The C library's names. Every caller in the process, the physics library included, binds to these.
extern "C" {

double sin(double x) { return rl::trig::Sin(x); }
double cos(double x) { return rl::trig::Cos(x); }
void sincos(double x, double* s, double* c) { rl::trig::SinCos(x, *s, *c); }
double tan(double x) { return rl::trig::Tan(x); }
double atan(double x) { return rl::trig::Atan(x); }
double atan2(double y, double x) { return rl::trig::Atan2(y, x); }
double asin(double x) { return rl::trig::Asin(x); }
double acos(double x) { return rl::trig::Acos(x); }

float sinf(float x) { return static_cast<float>(rl::trig::Sin(x)); }
float cosf(float x) { return static_cast<float>(rl::trig::Cos(x)); }
void sincosf(float x, float* s, float* c) {
    double sd, cd;
    rl::trig::SinCos(x, sd, cd);
    *s = static_cast<float>(sd);
    *c = static_cast<float>(cd);
}
float tanf(float x) { return static_cast<float>(rl::trig::Tan(x)); }
float atanf(float x) { return static_cast<float>(rl::trig::Atan(x)); }
float atan2f(float y, float x) { return static_cast<float>(rl::trig::Atan2(y, x)); }
float asinf(float x) { return static_cast<float>(rl::trig::Asin(x)); }
float acosf(float x) { return static_cast<float>(rl::trig::Acos(x)); }

}  // extern "C"
