#pragma once

// The game's own trigonometry, the same bits on every build.
//
// The desktop's C library and the browser's round sin, cos, atan2 and their kin differently in the last bit,
// and a race fed by both drifts apart within seconds. Trigonometry.cpp therefore defines these functions
// itself, both under the names below and under the C library's own names (sin, sinf, sincosf, atan2f, ...):
// the executable's definitions are the ones every caller binds to, Bullet's shared libraries on the desktop
// and its static build in the browser included, so the physics and the game see one set of answers.
//
// Each function is built from additions, multiplications, divisions and square roots of doubles only, in a
// fixed order, with contraction into fused multiply-adds switched off, which IEEE 754 defines to the bit.
// The float forms evaluate in double and round once, so they are almost always the correctly rounded result;
// the double forms are within a few units in the last place. Arguments beyond about 2^20 radians are reduced
// with less care (still the same bits everywhere); the game's angles never come near.
//
// exp, log, pow, sqrt and fmod are left to the C library: both builds' libraries give the same bits for the
// forms the game and Bullet call (expf, exp2f, logf, log2f, powf are correctly rounded in both; sqrt and
// fmod are exact operations).
namespace rl::trig {

double Sin(double x);
double Cos(double x);
void SinCos(double x, double& s, double& c);
double Tan(double x);
double Atan(double x);
double Atan2(double y, double x);
double Asin(double x);
double Acos(double x);

}  // namespace rl::trig
