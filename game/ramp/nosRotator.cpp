/*
 * Scales the turn by the frame time, so the spin does not depend on the frame rate.
 */
#include "game/ramp/nosRotator.h"

RL_COMPONENT(nosRotator, "nosRotator");

void nosRotator::Update() { transform()->Rotate({0.0f, rotateSpeed * Time::deltaTime(), 0.0f}); }
