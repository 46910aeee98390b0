/*
 * Measures the game's trigonometric functions against the long double forms and checks which
 * definitions the process really calls. A table of functions is swept over ranges with every error
 * expressed in units in the last place; atan2, the exact special values and the combined sine and
 * cosine have tests of their own. Float results come through the standard names and double results
 * mostly through the rl::trig ones, so both routes are covered. The last test asks the dynamic
 * linker where the C names lead.
 */
#include "platform/core/Trigonometry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The reference is the C library's long double forms, which the game does not replace.
namespace {

using namespace rl::trig;

// Distance in units in the last place between two floats of the same sign region.
int64_t UlpsApart(float a, float b) {
    // Turns the bit pattern into an integer that rises with the float's value. Positive patterns
    // already do; negative ones grow with magnitude, so they are mirrored below zero. -0.0 has the
    // pattern INT32_MIN and maps to 0, the same key as +0.0, and the smallest negative float maps
    // to -1.
    auto key = [](float f) {
        int32_t i = std::bit_cast<int32_t>(f);
        return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
    };
    return std::llabs(key(a) - key(b));
}

// Same mapping in 64 bits, where the difference has no wider type to go to: the keys of 2.0 and
// -2.0 already lie 2^63 apart. Operands must therefore share a sign or be small.
int64_t UlpsApart(double a, double b) {
    auto key = [](double d) {
        int64_t i = std::bit_cast<int64_t>(d);
        return i < 0 ? INT64_MIN - i : i;
    };
    int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

struct Function {
    const char* name;
    float (*f)(float);
    double (*d)(double);
    long double (*reference)(long double);
    // Both ends are swept too, so they must be valid arguments. The tangent stops at 1.55, short
    // of its pole near 1.5708.
    double lo, hi;  // the domain swept
};

// The lambdas pick the float overload of each standard function, which a plain function pointer in
// the table can then hold.
const Function kFunctions[] = {
    {"sin", [](float x) { return std::sin(x); }, Sin, sinl, -40.0, 40.0},
    {"cos", [](float x) { return std::cos(x); }, Cos, cosl, -40.0, 40.0},
    {"tan", [](float x) { return std::tan(x); }, Tan, tanl, -1.55, 1.55},
    {"atan", [](float x) { return std::atan(x); }, Atan, atanl, -50.0, 50.0},
    {"asin", [](float x) { return std::asin(x); }, Asin, asinl, -1.0, 1.0},
    {"acos", [](float x) { return std::acos(x); }, Acos, acosl, -1.0, 1.0},
};

TEST(TrigonometryTest, AgreesWithTheLongDoubleReferenceAcrossTheGamesRanges) {
    for (const Function& fn : kFunctions) {
        // Only the worst distance is kept, so a bad function gives one failure for each precision
        // instead of up to 100001.
        int64_t worstFloat = 0, worstDouble = 0;
        const int steps = 100000;
        for (int i = 0; i <= steps; ++i) {
            // The product is a double before the division, so no step is lost to integer rounding:
            // for sin, i = 50000 gives -40 + 80 * 50000 / 100000 = 0.
            double x = fn.lo + (fn.hi - fn.lo) * i / steps;
            float xf = static_cast<float>(x);
            // The reference gets the rounded xf, not x; otherwise the error of rounding the
            // argument would be charged to the function.
            long double ref = fn.reference(static_cast<long double>(xf));
            worstFloat = std::max(worstFloat, UlpsApart(fn.f(xf), static_cast<float>(ref)));
            long double refD = fn.reference(static_cast<long double>(x));
            // Near a zero of the function the relative error means nothing; compare against the step.
            if (std::fabs(static_cast<double>(refD)) > 1e-3)
                worstDouble = std::max(worstDouble, UlpsApart(fn.d(x), static_cast<double>(refD)));
        }
        // The float forms are what the game and the physics call: within one unit of the rounded reference.
        EXPECT_LE(worstFloat, 1) << fn.name << " (float)";
        EXPECT_LE(worstDouble, 8) << fn.name << " (double)";
    }
}

TEST(TrigonometryTest, Atan2CoversEveryQuadrantAndTheSmallAngles) {
    const double angles[] = {0.0, 1e-30, 1e-8, 0.3, 1.0, 1.5707, 2.0, 3.0, 3.14159, -1e-8, -0.7, -2.5, -3.14159};
    const double radii[] = {1e-20, 1.0, 3.7, 1e12};
    for (double a : angles)
        for (double r : radii) {
            // Only builds a point in the wanted direction. Rounding y and x to double can move it,
            // so the reference below is the angle of the rounded point and not a itself.
            long double y = r * sinl(a), x = r * cosl(a);
            double got = Atan2(static_cast<double>(y), static_cast<double>(x));
            long double ref = atan2l(static_cast<double>(y), static_cast<double>(x));
            EXPECT_LE(UlpsApart(got, static_cast<double>(ref)), 4) << "angle " << a << " radius " << r;
            // At the smallest radius and angle y is 1e-50, which becomes 0 as a float. The
            // reference receives the same rounded arguments, so the comparison still holds.
            float gotF = std::atan2(static_cast<float>(y), static_cast<float>(x));
            float refF = static_cast<float>(atan2l(static_cast<float>(y), static_cast<float>(x)));
            EXPECT_LE(UlpsApart(gotF, refF), 1) << "angle " << a << " radius " << r;
        }
}

TEST(TrigonometryTest, SpecialValuesAreTheCLibrarysAnswers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = 3.141592653589793;
    struct Case {
        const char* what;
        double got, want;
    } cases[] = {
        {"sin(-0)", Sin(-0.0), -0.0},
        {"tan(-0)", Tan(-0.0), -0.0},
        {"atan(-0)", Atan(-0.0), -0.0},
        {"asin(-0)", Asin(-0.0), -0.0},
        {"cos(0)", Cos(0.0), 1.0},
        {"atan(inf)", Atan(inf), pi / 2},
        {"atan(-inf)", Atan(-inf), -pi / 2},
        {"asin(1)", Asin(1.0), pi / 2},
        {"acos(1)", Acos(1.0), 0.0},
        {"acos(-1)", Acos(-1.0), pi},
        {"atan2(+0,+0)", Atan2(0.0, 0.0), 0.0},
        {"atan2(-0,+0)", Atan2(-0.0, 0.0), -0.0},
        {"atan2(+0,-0)", Atan2(0.0, -0.0), pi},
        {"atan2(-0,-0)", Atan2(-0.0, -0.0), -pi},
        {"atan2(+0,-1)", Atan2(0.0, -1.0), pi},
        {"atan2(1,0)", Atan2(1.0, 0.0), pi / 2},
        {"atan2(-1,-0)", Atan2(-1.0, -0.0), -pi / 2},
        {"atan2(inf,inf)", Atan2(inf, inf), pi / 4},
        {"atan2(-inf,-inf)", Atan2(-inf, -inf), -3 * pi / 4},
        {"atan2(1,-inf)", Atan2(1.0, -inf), pi},
        {"atan2(-1,inf)", Atan2(-1.0, inf), -0.0},
        {"atan2(inf,5)", Atan2(inf, 5.0), pi / 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
        // 0.0 == -0.0 is true, so the equality above would accept a zero of the wrong sign.
        EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what;
    }
    for (double bad : {nan, inf, -inf}) {
        EXPECT_TRUE(std::isnan(Sin(bad))) << bad;
        EXPECT_TRUE(std::isnan(Cos(bad))) << bad;
        EXPECT_TRUE(std::isnan(Tan(bad))) << bad;
    }
    // 1.0000001 lies just outside the domain: clamping it to 1 would return an ordinary angle
    // instead of NaN.
    for (double bad : {nan, 1.0000001, -2.0, inf}) {
        EXPECT_TRUE(std::isnan(Asin(bad))) << bad;
        EXPECT_TRUE(std::isnan(Acos(bad))) << bad;
    }
    EXPECT_TRUE(std::isnan(Atan(nan)));
    EXPECT_TRUE(std::isnan(Atan2(nan, 1.0)));
    EXPECT_TRUE(std::isnan(Atan2(1.0, nan)));
}

TEST(TrigonometryTest, SinCosAgreesWithSinAndCosAndTheQuadrantsAreRight) {
    // The reduction's quadrant: sin and cos of x + k * pi/2 rotate through (s, c), (c, -s), (-s, -c), (-c, s).
    for (int k = -9; k <= 9; ++k) {
        // k runs through negative and positive values, so x spans about -13.7 to 14.5 and every
        // quadrant comes up on both sides of zero. For k = 1, x is about 1.97, its sine is
        // cos(0.4) = 0.921 and its cosine is -sin(0.4) = -0.389.
        double x = 0.4 + k * 1.5707963267948966;
        double s, c;
        SinCos(x, s, c);
        // Exact equality, not a tolerance: a caller may swap two separate calls for the combined
        // one without changing its results.
        EXPECT_EQ(s, Sin(x));
        EXPECT_EQ(c, Cos(x));
        EXPECT_LE(UlpsApart(s, static_cast<double>(sinl(x))), 4) << k;
        EXPECT_LE(UlpsApart(c, static_cast<double>(cosl(x))), 4) << k;
    }
    float sf, cf;
    sincosf(2.5f, &sf, &cf);
    EXPECT_EQ(sf, std::sin(2.5f));
    EXPECT_EQ(cf, std::cos(2.5f));
}

TEST(TrigonometryTest, EveryCallerInTheProcessBindsToTheGamesOwnFunctions) {
    // The dynamic linker answers a global lookup as it binds the physics library's calls: the executable's
    // definitions must come first, or the desktop and the browser builds would disagree again.
    for (const char* name : {"sinf", "cosf", "sincosf", "tanf", "asinf", "acosf", "atan2f", "sin", "cos", "atan2"}) {
        void* bound = dlsym(RTLD_DEFAULT, name);
        Dl_info info{};
        ASSERT_NE(bound, nullptr) << name;
        // dladdr returns 0 on failure, and the file name is only usable after success, so the test
        // stops here before reading it.
        ASSERT_NE(dladdr(bound, &info), 0) << name;
        EXPECT_EQ(std::string(info.dli_fname).find("libm"), std::string::npos)
            << name << " binds to " << info.dli_fname;
    }
    // volatile keeps the compiler from working out the sine at build time, which would bypass the
    // function bound at run time.
    volatile float x = 0.7f;
    // Compares bits: the float form must equal the double form rounded to float.
    EXPECT_EQ(std::bit_cast<uint32_t>(std::sin(float(x))), std::bit_cast<uint32_t>(static_cast<float>(Sin(0.7f))));
}

}  // namespace
