// The OpenAL Soft backend: one AL source per voice, clips uploaded once into AL buffers, long clips
// streamed from their files through a small queue of buffers.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace {
// Four buffers of 0.25 s hold up to one second of sound, which is how long a stream can go without
// a Pump before it runs dry.
constexpr int kStreamBuffers = 4;
constexpr double kStreamChunkSeconds = 0.25;

// Reading state of one streamed voice. Each voice has its own file handle and position, so the
// same clip can stream several times at once.
struct Stream {
    std::shared_ptr<AudioClip> clip;
    std::ifstream file;
    int64_t nextFrame = 0;  // next frame of the clip to queue
    bool loop = false;
    bool finished = false;
    ALuint buffers[kStreamBuffers] = {};
};

struct Voice {
    ALuint source = 0;
    std::unique_ptr<Stream> stream;
    // The last pause state sent to OpenAL, so that Update acts only on a change.
    bool paused = false;
};

// Maps voice ids to OpenAL sources. Ids count up from 1 and are not reused, so a stale id finds
// nothing and is ignored. Decoded clips share one buffer per clip id, kept until the backend is
// destroyed, while a streamed voice owns its buffers.
class OpenALBackend : public AudioBackend {
public:
    bool Init() {
        device_ = alcOpenDevice(nullptr);
        if (!device_) return false;
        context_ = alcCreateContext(device_, nullptr);
        // Either failure undoes what was opened and nulls both pointers, so live() reports false
        // and the destructor has nothing left to close.
        if (!context_ || !alcMakeContextCurrent(context_)) {
            if (context_) alcDestroyContext(context_);
            alcCloseDevice(device_);
            device_ = nullptr;
            context_ = nullptr;
            return false;
        }
        // Distance falloff is computed by the audio system; OpenAL only pans.
        alDistanceModel(AL_NONE);
        return true;
    }
    ~OpenALBackend() override {
        // Order matters: OpenAL refuses to delete a buffer that a source still uses, and the
        // context must go before its device.
        for (auto& [id, v] : voices_) Release(v);
        voices_.clear();
        for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b);
        buffers_.clear();
        alcMakeContextCurrent(nullptr);
        if (context_) alcDestroyContext(context_);
        if (device_) alcCloseDevice(device_);
    }
    bool live() const override { return device_ != nullptr; }

    uint64_t Start(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p) override {
        if (!clip || clip->samples() == 0) return 0;
        Voice v;
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) return 0;
        // Positions arrive already in the listener's axes, so OpenAL must not apply a listener
        // position of its own.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        if (clip->streamed()) {
            v.stream = std::make_unique<Stream>();
            Stream& s = *v.stream;
            s.clip = clip;
            s.loop = p.loop;
            s.file.open(clip->path(), std::ios::binary);
            // Seconds become frames: 1.5 s at 44100 Hz starts at frame 66150.
            s.nextFrame = static_cast<int64_t>(p.position_s * clip->frequency());
            alGenBuffers(kStreamBuffers, s.buffers);
            // A short remainder leaves buffers unused: with 0.6 s left and no loop, three are
            // queued (0.25, 0.25 and 0.1 s) and the fourth Fill returns false.
            for (ALuint b : s.buffers)
                if (Fill(s, b)) alSourceQueueBuffers(v.source, 1, &b);
        } else {
            alSourcei(v.source, AL_BUFFER, static_cast<ALint>(BufferFor(*clip)));
            alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
            // The offset refers to the attached buffer, so it comes after AL_BUFFER is set.
            alSourcef(v.source, AL_SEC_OFFSET, static_cast<float>(p.position_s));
        }
        Apply(v, p);
        alSourcePlay(v.source);
        // Pausing has no effect on a source that has not been played, so it is started first and
        // then held; Update can later resume it with a plain play.
        if (p.paused) alSourcePause(v.source);
        v.paused = p.paused;
        uint64_t id = next_++;
        voices_.emplace(id, std::move(v));
        return id;
    }

    // Carries over gain, pitch, direction, loop and pause, but not position_s: once started, a
    // voice runs on OpenAL's own clock, and moving it takes a new Start.
    void Update(uint64_t id, const VoiceParams& p) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Voice& v = it->second;
        Apply(v, p);
        // Streams loop by rewinding the file in Fill. AL_LOOPING would repeat just the buffers in
        // the queue.
        if (v.stream) v.stream->loop = p.loop;
        else alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        if (p.paused != v.paused) {
            if (p.paused) alSourcePause(v.source);
            else alSourcePlay(v.source);
            v.paused = p.paused;
        }
    }

    void Stop(uint64_t id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Release(it->second);
        voices_.erase(it);
    }

    void SetListenerGain(float g) override { alListenerf(AL_GAIN, g); }

    void Pump() override {
        for (auto& [id, v] : voices_) {
            if (!v.stream) continue;
            Stream& s = *v.stream;
            ALint processed = 0;
            alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
            // A buffer can be refilled only after it has left the queue. At the end of a clip that
            // does not loop, Fill returns false and the buffer stays out, so the queue empties and
            // the voice falls silent.
            while (processed-- > 0) {
                ALuint b;
                alSourceUnqueueBuffers(v.source, 1, &b);
                if (Fill(s, b)) alSourceQueueBuffers(v.source, 1, &b);
            }
            // A starved stream stops by itself; restart it while data remains.
            ALint state = 0, queued = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
            // An empty queue means the clip is over, and a paused voice has to wait for Update, so
            // neither is restarted.
            if (state == AL_STOPPED && queued > 0 && !v.paused) alSourcePlay(v.source);
        }
    }

private:
    void Apply(Voice& v, const VoiceParams& p) {
        alSource3f(v.source, AL_POSITION, p.position.x, p.position.y, p.position.z);
        alSourcef(v.source, AL_GAIN, std::clamp(p.gain, 0.0f, 1.0f));
        alSourcef(v.source, AL_PITCH, std::clamp(p.pitch, 0.01f, 3.0f));
    }

    ALenum Format(const AudioClip& c) const { return c.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

    // Uploads a clip's samples at first use and returns the same buffer afterwards, so many voices
    // of one clip cost one copy.
    ALuint BufferFor(const AudioClip& c) {
        auto it = buffers_.find(c.id());
        if (it != buffers_.end()) return it->second;
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, Format(c), c.data().data(), static_cast<ALsizei>(c.data().size() * sizeof(int16_t)),
                     c.frequency());
        buffers_[c.id()] = b;
        return b;
    }

    // Reads the next chunk of a streamed clip into buffer b; false at the end of a clip that does not loop.
    bool Fill(Stream& s, ALuint b) {
        // A file that did not open gives no chunks at all.
        if (s.finished || !s.file) return false;
        const AudioClip& c = *s.clip;
        int64_t chunk = static_cast<int64_t>(kStreamChunkSeconds * c.frequency());
        if (s.nextFrame >= c.samples()) {
            if (!s.loop) {
                s.finished = true;
                return false;
            }
            s.nextFrame = 0;
        }
        // A chunk does not run across the loop point. At 44100 Hz a chunk is 11025 frames, so a
        // clip of 400000 frames ends with one of 3100, and the next starts at frame 0.
        int64_t frames = std::min(chunk, c.samples() - s.nextFrame);
        int bytesPerFrame = c.channels() * c.bitsPerSample() / 8;
        std::vector<uint8_t> raw(static_cast<size_t>(frames * bytesPerFrame));
        s.file.clear();
        // nextFrame counts frames, not bytes: with data at offset 44 and 4 bytes a frame, frame
        // 11025 is at byte 44144.
        s.file.seekg(c.dataOffset() + s.nextFrame * bytesPerFrame);
        s.file.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        std::vector<int16_t> pcm(static_cast<size_t>(frames * c.channels()));
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = c.bitsPerSample() == 16 ? static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8))
                                             : static_cast<int16_t>((static_cast<int>(raw[i]) - 128) << 8);
        s.nextFrame += frames;
        alBufferData(b, Format(c), pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), c.frequency());
        return true;
    }

    // Clearing AL_BUFFER on the stopped source detaches its whole queue, which lets the stream's
    // buffers be deleted. Shared clip buffers stay in buffers_. Zeroing the source makes a second
    // call do nothing.
    void Release(Voice& v) {
        if (!v.source) return;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        if (v.stream) alDeleteBuffers(kStreamBuffers, v.stream->buffers);
        v.source = 0;
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::map<uint64_t, Voice> voices_;
    std::map<uint64_t, ALuint> buffers_;
    uint64_t next_ = 1;
};
}  // namespace

// A nullptr result can go straight to SetBackend, which puts the silent backend in its place.
std::unique_ptr<AudioBackend> AudioSystem::CreateOpenAL() {
    auto b = std::make_unique<OpenALBackend>();
    if (!b->Init()) {
        Log::Warning("Audio: no sound device could be opened; the game runs silent");
        return nullptr;
    }
    return b;
}
