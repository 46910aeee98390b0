#include "platform/core/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class Pool {
public:
    ~Pool() { Stop(); }

    void SetCount(int threads) {
        threads = std::max(1, threads);
        if (threads == count_) return;
        Stop();
        count_ = threads;
    }
    int count() const { return count_; }

    void Run(size_t n, Workers::RangeFn fn, void* context, size_t minPerThread) {
        const size_t parts = std::min(n / std::max<size_t>(1, minPerThread), static_cast<size_t>(count_));
        if (parts <= 1) {
            if (n > 0) fn(context, 0, n);
            return;
        }
        Start();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fn_ = fn;
            context_ = context;
            n_ = n;
            parts_ = parts;
            pending_ = parts - 1;
            ++generation_;
        }
        wake_.notify_all();
        fn(context, 0, n / parts);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Start() {
        if (!threads_.empty()) return;
        stopping_ = false;
        // Each thread starts from the generation before the loop that starts it, so that it takes part in
        // that loop however late it gets going.
        const uint64_t seen = generation_;
        for (int t = 1; t < count_; ++t)
            threads_.emplace_back([this, t, seen] { Loop(static_cast<size_t>(t), seen); });
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            ++generation_;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }
    void Loop(size_t index, uint64_t seen) {
        for (;;) {
            Workers::RangeFn fn;
            void* context;
            size_t begin, end;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
                if (stopping_) return;
                if (index >= parts_) continue;
                fn = fn_;
                context = context_;
                begin = n_ * index / parts_;
                end = n_ * (index + 1) / parts_;
            }
            fn(context, begin, end);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    int count_ = 1;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    Workers::RangeFn fn_ = nullptr;
    void* context_ = nullptr;
    size_t n_ = 0, parts_ = 0, pending_ = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

void Workers::SetCount(int threads) { ThePool().SetCount(threads); }
int Workers::count() { return ThePool().count(); }
int Workers::cores() { return std::max(1u, std::thread::hardware_concurrency()); }
void Workers::ForRanges(size_t n, RangeFn fn, void* context, size_t minPerThread) {
    ThePool().Run(n, fn, context, minPerThread);
}
