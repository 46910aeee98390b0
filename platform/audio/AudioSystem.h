#pragma once
// Runs the audio each frame (after rendering): advances every source's play clock, ends one-shots and
// clips that finished, and hands positions and gains to the backend. The null backend (headless runs,
// tests) plays nothing and opens no device; the OpenAL backend is chosen by the window.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

class AudioClip;
class AudioSource;

// One playing sound as the backend sees it.
struct VoiceParams {
    Vec3 position;         // relative to the listener, in the listener's axes
    float gain = 1;        // volume x distance falloff x global volume, 0..1
    float pitch = 1;
    float pan2D = 0;       // unused by OpenAL: spatial blend is applied through the relative position
    bool loop = false;
    bool paused = false;
    double position_s = 0; // where the play clock is
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool live() const { return false; }
    // Starts a voice for a clip at a position in seconds; returns its id (0 = could not).
    virtual uint64_t Start(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p) { return 0; }
    virtual void Update(uint64_t voice, const VoiceParams& p) {}
    virtual void Stop(uint64_t voice) {}
    virtual void SetListenerGain(float g) {}
    virtual void Pump() {}  // refills streamed voices
};

class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;
    // The current engine's audio system, added on first use.
    static AudioSystem* Get();
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // OpenAL on the default device; nullptr (with one warning) when no device opens.
    static std::unique_ptr<AudioBackend> CreateOpenAL();

    void Render() override;  // after the frame's updates: clocks and voices
    void ApplicationPause(bool paused) override;

    static void Register(AudioSource* s);
    static void Unregister(AudioSource* s);
    void StopVoice(uint64_t& voice);

private:
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> renderScratch_;  // the sources a frame walks
};
