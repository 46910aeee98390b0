#pragma once
// An emitter on a scene object: plays its clip at the object's position. Playback clocks run on the
// audio system's own timing (unscaled time x pitch), the same in headless and windowed runs, so isPlaying
// turns false when a clip that does not loop has played to its end.
//   - Assigning the clip that is already set changes nothing (a playing engine sound keeps playing);
//     assigning another clip stops the source.
//   - volume is kept within 0..1; pitch within 0.01..3 (negative pitch is not supported).
//   - spatialBlend 0 = plain 2D, 1 = fully positioned; full volume within minDistance, then falling off
//     as minDistance / distance, silent beyond maxDistance.
//   - While AudioListener::pause() is set every source is paused (unless ignoreListenerPause); one-shots
//     too.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

class AudioClip;

class AudioSource : public Component {
public:
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    bool ignoreListenerPause = false;

    template <class V> void Fields(V& v) {
        v("clip", clipName_);
        v("loop", loop);
        v("volume", volume_);
        v("pitch", pitch_);
        v("playOnAwake", playOnAwake);
        v("mute", mute);
        v("spatialBlend", spatialBlend);
        v("minDistance", minDistance);
        v("maxDistance", maxDistance);
        v("ignoreListenerPause", ignoreListenerPause);
    }
    static void Methods(MethodTable<AudioSource>& m) {
        m("Play", &AudioSource::Play);
        m("Stop", &AudioSource::Stop);
        m("Pause", &AudioSource::Pause);
        m("UnPause", &AudioSource::UnPause);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    const std::string& clip() const { return clipName_; }
    // Sets the clip by name; the same name keeps the playback as it is.
    void SetClip(const std::string& name);
    // A number that changes whenever SetClip changes the clip, and that no other source shares: a caller
    // that saw the same source with the same number knows the clip is still the one it saw.
    uint32_t clipChanges() const { return clipChanges_; }
    float volume() const;
    void SetVolume(float v);
    float pitch() const;
    void SetPitch(float p);

    void Play();
    void PlayDelayed(float seconds);
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    float time() const { return static_cast<float>(position_); }  // seconds into the clip
    void SetTime(float seconds);
    // Plays a clip once over whatever this source plays, at volume x volumeScale, following the source.
    void PlayOneShot(const std::string& clip, float volumeScale = 1.0f);
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    // Creates "One shot audio" at `position` with a fully 3D source playing `clip` once, destroyed after
    // the clip's length. Returns the source (nullptr when the clip cannot be loaded).
    static AudioSource* PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume = 1.0f,
                                        float minDistance = 1.0f);

    // The audio system advances the clocks (seconds of unscaled time) and tells the backend.
    void Advance(double dt);
    std::shared_ptr<AudioClip> clipData() const;
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double position = 0;
        float volume = 1;
        uint64_t voice = 0;  // backend voice
    };
    std::vector<OneShot>& oneShots() { return oneShots_; }
    uint64_t voice = 0;            // backend voice of the main clip, 0 = none
    uint64_t playGeneration = 0;   // bumped by every Play, so the backend restarts its voice
    uint64_t voiceGeneration = 0;  // the Play the current voice belongs to
    bool delayed() const { return delay_ > 0; }

private:
    void LoadClip();
    std::string clipName_;
    uint32_t clipChanges_ = NextClipStamp();
    static uint32_t NextClipStamp();
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    mutable std::shared_ptr<AudioClip> clip_;
    mutable std::string loadedName_;
    bool playing_ = false, paused_ = false;
    double position_ = 0, delay_ = 0;
    std::vector<OneShot> oneShots_;
};
