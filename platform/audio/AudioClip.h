#pragma once
// A sound: 16-bit PCM from a WAV file under assets/sounds/, by name ("engine" -> assets/sounds/engine.wav,
// "music/track1" -> assets/sounds/music/track1.wav). Short clips are decoded into memory; long ones
// (music, over `kStreamSeconds`) are not decoded: the audio backend streams them from the file a piece at
// a time. Lengths and play clocks come from the header, so headless runs time clips exactly.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AudioClip {
public:
    static constexpr double kStreamSeconds = 8.0;

    // The clip of this name, loaded once and cached; nullptr with one error line when the file is missing
    // or not a PCM WAV file this engine reads (8/16-bit, mono/stereo).
    static std::shared_ptr<AudioClip> Load(std::string_view name);
    static void ClearCache();
    // Parses WAV bytes; false with a reason when they are not usable.
    static bool Parse(const std::vector<uint8_t>& bytes, AudioClip& out, std::string& error,
                      bool headerOnly = false);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int64_t samples() const { return frames_; }  // per channel
    double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
    bool streamed() const { return streamed_; }
    // Interleaved 16-bit samples (empty for streamed or header-only clips).
    const std::vector<int16_t>& data() const { return pcm_; }
    // Where the sample data starts in the file, and its format, for streaming.
    int64_t dataOffset() const { return dataOffset_; }
    int bitsPerSample() const { return bits_; }
    uint64_t id() const { return id_; }

private:
    std::string name_, path_;
    int frequency_ = 0, channels_ = 0, bits_ = 16;
    int64_t frames_ = 0, dataOffset_ = 0;
    bool streamed_ = false;
    std::vector<int16_t> pcm_;
    uint64_t id_ = 0;
};
