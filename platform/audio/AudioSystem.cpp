/*
 * Matches backend voices to the play clocks once a frame. Sources register themselves in a list
 * shared by the whole process, and Render walks a copy of it, advances each active source, then
 * works out gain and direction and starts, updates or stops its voices. Clocks run even when the
 * backend is not live, so clips end on time in silence. A voice id of 0 means none throughout.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace {
// Holds plain pointers without owning them; AudioSource::OnDestroy takes each one out. The list
// outlives any one AudioSystem.
std::vector<AudioSource*>& Sources() {
    static std::vector<AudioSource*> s;
    return s;
}

// Gain from distance: full inside minDistance, minDistance / d beyond it, silent past maxDistance.
float Falloff(float d, float minD, float maxD) {
    // The floor keeps a zero or negative minDistance from giving a zero or negative gain. With 2
    // as the minimum, a source 8 away plays at 0.25.
    minD = std::max(minD, 0.01f);
    if (d <= minD) return 1.0f;
    if (d >= maxD) return 0.0f;
    return minD / d;
}
}  // namespace

AudioSystem::AudioSystem() : backend_(std::make_unique<AudioBackend>()) {
    // Pause and volume are kept outside the system, so a new system must reset what an earlier one
    // left behind.
    AudioListener::SetPause(false);
    AudioListener::SetVolume(1.0f);
}

AudioSystem::~AudioSystem() {
    // The backend goes away with this object, and sources that live longer must not keep ids that
    // belonged to it.
    for (AudioSource* s : Sources()) {
        s->voice = 0;
        for (auto& o : s->oneShots()) o.voice = 0;
    }
}

AudioSystem* AudioSystem::Get() {
    Engine* e = Engine::current();
    return e ? e->GetOrAddSystem<AudioSystem>() : nullptr;
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> b) {
    // Ids mean something only to the backend that issued them, so they are given back before the
    // swap. With their ids at 0, sources still playing get a voice in the new backend at their
    // current clock.
    for (AudioSource* s : Sources()) {
        StopVoice(s->voice);
        for (auto& o : s->oneShots()) StopVoice(o.voice);
    }
    backend_ = b ? std::move(b) : std::make_unique<AudioBackend>();
}

void AudioSystem::Register(AudioSource* s) {
    auto& v = Sources();
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}
void AudioSystem::Unregister(AudioSource* s) {
    auto& v = Sources();
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

void AudioSystem::StopVoice(uint64_t& voice) {
    if (voice) backend_->Stop(voice);
    voice = 0;
}

void AudioSystem::ApplicationPause(bool) {}

void AudioSystem::Render() {
    double dt = Time::unscaledDeltaTime();
    bool live = backend_->live();
    AudioListener* listener = live ? AudioListener::current() : nullptr;
    Transform* lt = listener ? listener->transform() : nullptr;
    bool globalPause = AudioListener::pause();
    if (live) backend_->SetListenerGain(AudioListener::volume());
    // A copy (finishing a clip may destroy objects), kept for its room: a frame allocates nothing here.
    std::vector<AudioSource*>& sources = renderScratch_;
    sources.assign(Sources().begin(), Sources().end());
    for (AudioSource* s : sources) {
        if (!s->isActiveAndEnabled()) continue;
        // Advancing first means a clip that ends in this frame also loses its voice in this frame.
        s->Advance(dt);
        if (!live) {
            // Without a device the one-shots only need their clocks.
            auto& os = s->oneShots();
            os.erase(std::remove_if(os.begin(), os.end(),
                                    [](const AudioSource::OneShot& o) { return o.position >= o.clip->length(); }),
                     os.end());
            continue;
        }
        VoiceParams p;
        Vec3 world = s->transform()->position();
        // With no listener, world coordinates are used, as if one stood at the origin.
        Vec3 rel = lt ? lt->InverseTransformPoint(world) : world;
        float blend = Mathf::Clamp01(s->spatialBlend);
        float d = rel.Magnitude();
        float fall = Falloff(d, s->minDistance, s->maxDistance);
        // Panning comes from the direction only; the distance falloff is ours, blended with 2D.
        p.position = d > 1e-4f ? rel / d * blend : Vec3{};
        // Example: volume 0.8, falloff 0.25 and blend 0.5 give 0.8 x 0.625 = 0.5.
        p.gain = s->mute ? 0.0f : s->volume() * Mathf::LerpUnclamped(1.0f, fall, blend);
        p.pitch = s->pitch();
        p.loop = s->loop;
        p.paused = s->isPaused() || (globalPause && !s->ignoreListenerPause);
        p.position_s = s->time();
        // A paused source keeps its voice so it can resume in place; a delayed one gets none until
        // the delay has run out.
        bool wantVoice = (s->isPlaying() || s->isPaused()) && !s->delayed();
        // Play and SetTime raise playGeneration, which forces a restart at the new position even
        // when a voice exists.
        if (wantVoice && (s->voice == 0 || s->voiceGeneration != s->playGeneration)) {
            StopVoice(s->voice);
            if (auto clip = s->clipData()) s->voice = backend_->Start(clip, p);
            s->voiceGeneration = s->playGeneration;
        } else if (!wantVoice) {
            StopVoice(s->voice);
        }
        if (s->voice) backend_->Update(s->voice, p);
        for (auto& o : s->oneShots()) {
            VoiceParams q = p;
            q.loop = false;
            q.gain = p.gain * o.volume;
            // Replaces the copied flag: Pause on the source does not hold its one-shots, only the
            // global pause does.
            q.paused = globalPause && !s->ignoreListenerPause;
            q.position_s = o.position;
            if (!o.voice && o.position < o.clip->length()) o.voice = backend_->Start(o.clip, q);
            else if (o.voice) backend_->Update(o.voice, q);
        }
        auto& os = s->oneShots();
        // Voices are stopped before the entries go, because the entry holds the only copy of the
        // id.
        for (auto& o : os)
            if (o.position >= o.clip->length()) StopVoice(o.voice);
        os.erase(std::remove_if(os.begin(), os.end(),
                                [](const AudioSource::OneShot& o) { return o.position >= o.clip->length(); }),
                 os.end());
    }
    if (live) backend_->Pump();
}
