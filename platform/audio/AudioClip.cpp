/*
 * Turns WAV bytes into a clip and keeps one shared clip per name. Load asks the cache, then the
 * table of names that failed, and reads the file only when both miss. Parse walks the file's
 * chunks, needs the format before the samples, and leaves long clips undecoded. A loaded name ends
 * in one table or the other, and both last until ClearCache.
 */
#include "platform/audio/AudioClip.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

namespace {
// Counts from 1, so id 0 marks a clip that did not come through Load.
std::atomic<uint64_t> g_clipId{1};

// The top byte is widened before its shift, since a value of 128 or more moved up 24 bits does not
// fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> c;
    return c;
}
// Names that could not be loaded. Asking again returns nullptr without touching the disk or
// logging a second time.
std::map<std::string, bool, std::less<>>& Failed() {
    static std::map<std::string, bool, std::less<>> f;
    return f;
}
}  // namespace

bool AudioClip::Parse(const std::vector<uint8_t>& b, AudioClip& out, std::string& error, bool headerOnly) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* h = b.data() + pos;
        uint32_t size = U32(h + 4);
        size_t body = pos + 8;
        // Compared by subtraction, which cannot wrap: the loop condition guarantees that body is
        // at most b.size().
        if (size > b.size() - body) {
            // A truncated data chunk (a file cut short) still plays what is there.
            if (std::memcmp(h, "data", 4) != 0) {
                error = "chunk runs past the end of the file";
                return false;
            }
            size = static_cast<uint32_t>(b.size() - body);
        }
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "fmt chunk too short";
                return false;
            }
            uint16_t format = U16(b.data() + body);
            out.channels_ = U16(b.data() + body + 2);
            out.frequency_ = static_cast<int>(U32(b.data() + body + 4));
            out.bits_ = U16(b.data() + body + 14);
            if (format != 1) {
                error = "only uncompressed PCM is supported";
                return false;
            }
            if (out.channels_ < 1 || out.channels_ > 2) {
                error = "only mono and stereo are supported";
                return false;
            }
            if (out.bits_ != 8 && out.bits_ != 16) {
                error = "only 8- and 16-bit samples are supported";
                return false;
            }
            if (out.frequency_ < 1000 || out.frequency_ > 192000) {
                error = "sample rate out of range";
                return false;
            }
            haveFmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (!haveFmt) {
                error = "data chunk before the fmt chunk";
                return false;
            }
            int frameBytes = out.channels_ * out.bits_ / 8;
            // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
            // frame, give 2 frames.
            out.frames_ = size / frameBytes;
            out.dataOffset_ = static_cast<int64_t>(body);
            // length() divides frames_ by frequency_, so both must be set by now. The limit itself
            // still counts as short: 352800 frames at 44100 Hz are 8.0 s and get decoded.
            out.streamed_ = out.length() > kStreamSeconds;
            if (!headerOnly && !out.streamed_) {
                size_t n = static_cast<size_t>(out.frames_) * out.channels_;
                out.pcm_.resize(n);
                const uint8_t* d = b.data() + body;
                // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                for (size_t i = 0; i < n; ++i)
                    out.pcm_[i] = out.bits_ == 16 ? static_cast<int16_t>(U16(d + 2 * i))
                                                  : static_cast<int16_t>((static_cast<int>(d[i]) - 128) << 8);
            }
            return true;
        }
        // Chunks start on even offsets: a body at 20 with size 5 ends at 25, and the next header
        // is at 26.
        pos = body + size + (size & 1);
    }
    error = haveFmt ? "no data chunk" : "no fmt chunk";
    return false;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    if (Failed().count(name)) return nullptr;
    std::string rel = "sounds/" + std::string(name) + ".wav";
    auto path = Resources::Resolve(rel);
    std::vector<uint8_t> bytes;
    if (path) {
        // In one read: music files run to megabytes.
        std::ifstream in(*path, std::ios::binary | std::ios::ate);
        // The file was opened at its end, so the read position is its size; -1 stands for a file
        // that did not open.
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (size > 0) {
            bytes.resize(static_cast<size_t>(size));
            in.seekg(0);
            if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.resize(static_cast<size_t>(in.gcount()));
        }
    }
    auto clip = std::make_shared<AudioClip>();
    std::string error = bytes.empty() ? "missing or empty" : "";
    if (!bytes.empty() && Parse(bytes, *clip, error)) {
        clip->name_ = std::string(name);
        clip->path_ = *path;
        // A clip loaded again after ClearCache gets a new id, so a sample buffer kept under the
        // old id is not taken for it.
        clip->id_ = g_clipId++;
        cache.emplace(std::string(name), clip);
        return clip;
    }
    Failed()[std::string(name)] = true;
    Log::Error("AudioClip \"{}\": {} ({})", name, error, path.value_or(rel));
    return nullptr;
}

// Drops only the cache's own references: a clip that a source still holds lives on. Names that
// failed are tried again at the next Load.
void AudioClip::ClearCache() {
    Cache().clear();
    Failed().clear();
}
