/*
 * Keeps the volume and pause flag as file-wide values, not per listener, and looks the current
 * listener up afresh on each call.
 */
#include "platform/audio/AudioListener.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"

RL_COMPONENT(AudioListener, "AudioListener");

namespace {
float g_volume = 1.0f;
bool g_pause = false;
}  // namespace

void AudioListener::Awake() { AudioSystem::Get(); }

AudioListener* AudioListener::current() { return Engine::current() ? FindObjectOfType<AudioListener>() : nullptr; }

float AudioListener::volume() { return g_volume; }
// NaN and infinities give 0, since clamping alone would not reliably catch NaN.
void AudioListener::SetVolume(float v) { g_volume = std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f; }
bool AudioListener::pause() { return g_pause; }
void AudioListener::SetPause(bool p) { g_pause = p; }
