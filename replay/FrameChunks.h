#pragma once
// Frames by value in fixed-size chunks: a recording grows one chunk at a time (kChunkFrames frames, about
// 20 s at 50 steps per second), so appending a step never moves what is already recorded, never
// allocates until a chunk is full, and a long race has no reallocation spikes. Clear() keeps the chunks
// for the next lap; copies hold their own frames.
//
// At(step) answers the frame of that step; past the end it answers the last frame (a racer whose
// recording ended early holds its last pose), before the start the first; nullptr when empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Brumo {

template <class Frame>
class FrameChunks {
public:
    static constexpr int32_t kChunkFrames = 1024;

    FrameChunks() = default;
    FrameChunks(const FrameChunks& o) { *this = o; }
    FrameChunks(FrameChunks&& o) noexcept : chunks_(std::move(o.chunks_)), size_(std::exchange(o.size_, 0)) {}
    FrameChunks& operator=(FrameChunks&& o) noexcept {
        chunks_ = std::move(o.chunks_);
        size_ = std::exchange(o.size_, 0);
        return *this;
    }
    FrameChunks& operator=(const FrameChunks& o) {
        if (this == &o) return *this;
        size_ = 0;
        Reserve(o.size_);
        for (size_t c = 0; c * kChunkFrames < static_cast<size_t>(o.size_); ++c) {
            const int32_t n = std::min<int32_t>(kChunkFrames, o.size_ - static_cast<int32_t>(c) * kChunkFrames);
            std::copy(o.chunks_[c].get(), o.chunks_[c].get() + n, chunks_[c].get());
        }
        size_ = o.size_;
        return *this;
    }

    int32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Frames that fit without allocating.
    int32_t capacity() const { return static_cast<int32_t>(chunks_.size()) * kChunkFrames; }
    // Chunks allocated; what a test or benchmark watches to see that appending does not allocate.
    size_t chunkCount() const { return chunks_.size(); }

    // Makes room for `frames` frames up front (a recording that knows its cap can take every chunk now).
    void Reserve(int32_t frames) {
        if (frames <= capacity()) return;
        const size_t need = (static_cast<size_t>(frames) + kChunkFrames - 1) / kChunkFrames;
        chunks_.reserve(need);
        while (chunks_.size() < need) chunks_.push_back(std::make_unique<Frame[]>(kChunkFrames));
    }

    void Append(const Frame& f) {
        if (size_ == capacity()) chunks_.push_back(std::make_unique<Frame[]>(kChunkFrames));
        chunks_[static_cast<size_t>(size_ / kChunkFrames)][static_cast<size_t>(size_ % kChunkFrames)] = f;
        ++size_;
    }

    const Frame* At(int32_t step) const {
        if (size_ == 0) return nullptr;
        if (step < 0) step = 0;
        if (step >= size_) step = size_ - 1;
        return &chunks_[static_cast<size_t>(step / kChunkFrames)][static_cast<size_t>(step % kChunkFrames)];
    }
    const Frame* Last() const { return At(size_ - 1); }

    // Forgets the frames and keeps the chunks.
    void Clear() { size_ = 0; }
    // Forgets the frames and gives the memory back.
    void Release() {
        size_ = 0;
        chunks_.clear();
        chunks_.shrink_to_fit();
    }

private:
    std::vector<std::unique_ptr<Frame[]>> chunks_;
    int32_t size_ = 0;
};

}  // namespace Brumo
