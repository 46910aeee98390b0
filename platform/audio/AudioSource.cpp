/*
 * Keeps the play clocks of a source and its one-shots, apart from the backend that makes the
 * sound. Play, Stop and SetTime change only the clock state and playGeneration;
 * AudioSystem::Render calls Advance and then starts, updates or stops voices to match. Stop is the
 * exception that reaches for the audio system at once, to release the voices it holds.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

RL_COMPONENT(AudioSource, "AudioSource");

void AudioSource::Awake() {
    AudioSystem::Get();
    AudioSystem::Register(this);
}

void AudioSource::OnEnable() {
    // Disabling stops and rewinds the source, so each enable with playOnAwake starts the clip from
    // the beginning.
    if (playOnAwake && !clipName_.empty()) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    AudioSystem::Unregister(this);
}

// Clamped on reading as well, because Fields hands the raw member to its visitor without passing
// through SetVolume.
float AudioSource::volume() const { return Mathf::Clamp01(std::isfinite(volume_) ? volume_ : 0.0f); }
void AudioSource::SetVolume(float v) { volume_ = Mathf::Clamp01(std::isfinite(v) ? v : 0.0f); }
float AudioSource::pitch() const { return Mathf::Clamp(std::isfinite(pitch_) ? pitch_ : 1.0f, 0.01f, 3.0f); }
void AudioSource::SetPitch(float p) { pitch_ = Mathf::Clamp(std::isfinite(p) ? p : 1.0f, 0.01f, 3.0f); }

// One counter serves all sources, and a new source draws a number too, so equal stamps mean the
// same source with the same clip.
uint32_t AudioSource::NextClipStamp() {
    static uint32_t next = 0;
    return ++next;
}

void AudioSource::SetClip(const std::string& name) {
    if (name == clipName_) return;
    Stop();
    clipName_ = name;
    clipChanges_ = NextClipStamp();
    clip_.reset();
    loadedName_.clear();
}

void AudioSource::LoadClip() {
    // The name is compared because Fields can change clipName_ without SetClip. A named clip that
    // failed earlier is asked for again.
    if (loadedName_ == clipName_ && (clip_ || clipName_.empty())) return;
    loadedName_ = clipName_;
    clip_ = clipName_.empty() ? nullptr : AudioClip::Load(clipName_);
}

std::shared_ptr<AudioClip> AudioSource::clipData() const {
    const_cast<AudioSource*>(this)->LoadClip();
    return clip_;
}

void AudioSource::Play() {
    LoadClip();
    if (!clip_) {
        playing_ = false;
        return;
    }
    playing_ = true;
    paused_ = false;
    position_ = 0;
    delay_ = 0;
    ++playGeneration;
}

void AudioSource::PlayDelayed(float seconds) {
    Play();
    // Set after Play, which zeroes the delay.
    if (playing_) delay_ = std::max(0.0f, seconds);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
    delay_ = 0;
    // Without an engine or audio system there is no voice to stop, and only the clocks are reset.
    if (Engine::current())
        if (auto* sys = Engine::current()->GetSystem<AudioSystem>()) {
            sys->StopVoice(voice);
            for (auto& o : oneShots_) sys->StopVoice(o.voice);
        }
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }


void AudioSource::SetTime(float seconds) {
    LoadClip();
    double len = clip_ ? clip_->length() : 0.0;
    position_ = std::clamp(static_cast<double>(seconds), 0.0, len);
    ++playGeneration;  // the voice restarts from the new position
}

void AudioSource::PlayOneShot(const std::string& clip, float volumeScale) {
    auto c = AudioClip::Load(clip);
    if (!c) return;
    // Voice 0 makes the next Render start it.
    oneShots_.push_back({c, 0.0, Mathf::Clamp01(volumeScale), 0});
}

AudioSource* AudioSource::PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume, float minDistance) {
    auto c = AudioClip::Load(clip);
    if (!c || !Engine::current()) return nullptr;
    GameObject* go = GameObject::Create("One shot audio");
    go->transform()->SetPosition(position);
    auto* src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->spatialBlend = 1.0f;
    src->minDistance = minDistance;
    src->SetVolume(volume);
    src->SetClip(clip);
    src->Play();
    float scale = std::max(0.01f, Time::timeScale());
    // Clips run on unscaled time, so the delay is scaled to match: a 2 s clip at time scale 0.5
    // gets a delay of 1.
    Destroy(go, static_cast<float>(c->length()) * scale);
    return src;
}

void AudioSource::Advance(double dt) {
    if (!playing_ && oneShots_.empty()) return;  // nothing whose clock runs (most skid sources, most frames)
    bool held = AudioListener::pause() && !ignoreListenerPause;
    if (held || dt <= 0) return;
    double rate = dt * pitch();
    if (playing_ && !paused_) {
        if (delay_ > 0) {
            delay_ -= dt;
            if (delay_ < 0) {
                // The overshoot goes into the clip: with 0.1 s of delay left, a step of 0.25 s and
                // pitch 2, play begins at 0.3 s. The delay itself ignores pitch.
                position_ = -delay_ * pitch();
                delay_ = 0;
            }
        } else {
            position_ += rate;
        }
        double len = clip_ ? clip_->length() : 0.0;
        if (position_ >= len) {
            if (loop && len > 0) {
                // Keeps the remainder so a loop does not drift: 2.1 s into a 2 s clip becomes 0.1
                // s.
                position_ = std::fmod(position_, len);
            } else {
                playing_ = false;
                position_ = 0;
            }
        }
    }
    // One-shots share the source's pitch but run on while the source itself is paused. Render
    // removes those that have ended.
    for (auto& o : oneShots_) o.position += rate;
}
