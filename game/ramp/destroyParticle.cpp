/*
 * Schedules the removal of the whole object, not just this component, from Start.
 */
#include "game/ramp/destroyParticle.h"

RL_COMPONENT(destroyParticle, "destroyParticle");

void destroyParticle::Start() { Destroy(gameObject(), kLifetime); }
