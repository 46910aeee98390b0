#include "platform/core/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// How long an idle worker keeps watching for the next loop before it sleeps. A physics step is a few
// dozen microseconds of serial work between two loops, so a worker that spins a little longer than that
// is awake for the next loop without a wake-up call; one that sleeps costs a futex wake (several
// microseconds, more on a busy machine) when the next loop begins.
constexpr auto kSpin = std::chrono::microseconds(150);

constexpr size_t kMaxParts = 32;  // what the claim word holds; more threads help with those parts

// Set while a thread runs a part of a loop: a loop started from inside one runs on its caller alone.
thread_local bool tInLoop = false;

class Pool {
public:
    ~Pool() { Stop(); }

    void SetCount(int threads) {
        threads = std::max(1, threads);
        std::lock_guard<std::mutex> lock(control_);
        if (threads == count_) return;
        Stop();
        count_ = threads;
    }
    int count() const { return count_; }
    // The threads that take part: no more than the cores, since more cannot run at once and would only
    // queue for them (a loaded machine, a count from a faster one); the results are the same either way.
    int Running() const { return std::min(count_, Workers::cores()); }

    void Run(size_t n, Workers::RangeFn fn, void* context, size_t minPerThread) {
        const size_t per = std::max<size_t>(1, minPerThread);
        const size_t parts = tInLoop ? 1 : std::min({n / per, static_cast<size_t>(Running()), kMaxParts});
        if (parts <= 1) {
            if (n > 0) fn(context, 0, n);
            return;
        }
        Start();
        fn_ = fn;
        context_ = context;
        n_ = n;
        pending_.store(parts, std::memory_order_relaxed);
        const uint64_t loop = generation_.load(std::memory_order_relaxed) + 1;
        // The release publishes the loop: a thread that claims a part of it sees all of it.
        claim_.store(Claim(loop, parts), std::memory_order_release);
        generation_.store(loop, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) generation_.notify_all();
        tInLoop = true;
        // Part 0 is the caller's own; then it takes whatever part nobody has claimed yet, so that a worker
        // slow to wake (or kept waiting by the system) does not hold the loop up.
        TakeParts(loop, 0);
        tInLoop = false;
        WaitDone();
    }

private:
    // The claim word: the loop's number, its part count and one bit per part claimed, in one atomic, so
    // that a thread reads all of the same loop and a thread that comes late from an earlier loop claims
    // nothing of the next one by mistake.
    static constexpr int kPartBits = 32;
    static uint64_t Claim(uint64_t loop, size_t parts) {
        return (loop & 0x3ffffffu) << 38 | static_cast<uint64_t>(parts) << kPartBits;
    }
    // Runs part `own` of loop `loop` if nobody has claimed it, then every other part nobody has. Parts
    // stay with their thread from loop to loop (thread t's is part t) while nothing keeps it waiting, so
    // a racer's data stays in one core's cache from one step to the next.
    void TakeParts(uint64_t loop, size_t own) {
        uint64_t c = claim_.load(std::memory_order_acquire);
        size_t next = own;
        for (;;) {
            if (c >> 38 != (loop & 0x3ffffffu)) return;
            const size_t parts = static_cast<size_t>(c >> kPartBits & 0x3fu);
            const uint64_t claimed = c & 0xffffffffu;
            size_t part = next < parts && !(claimed >> next & 1u) ? next : parts;
            if (part == parts)
                for (size_t p = 0; p < parts; ++p)
                    if (!(claimed >> p & 1u)) {
                        part = p;
                        break;
                    }
            if (part == parts) return;
            if (!claim_.compare_exchange_weak(c, c | uint64_t{1} << part, std::memory_order_acq_rel,
                                              std::memory_order_acquire))
                continue;
            fn_(context_, n_ * part / parts, n_ * (part + 1) / parts);
            pending_.fetch_sub(1, std::memory_order_acq_rel);
            next = parts;
            c = claim_.load(std::memory_order_acquire);
        }
    }

    void WaitDone() {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (unsigned i = 0; pending_.load(std::memory_order_acquire) != 0; ++i) {
            CpuRelax();
            if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
                // Over-subscribed: let the workers that still hold parts have the core.
                while (pending_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
                return;
            }
        }
    }

    void Start() {
        if (!threads_.empty()) return;
        stopping_.store(false, std::memory_order_relaxed);
        // Each thread starts from the generation before the loop that starts it, so that it takes part in
        // that loop however late it gets going.
        const uint64_t seen = generation_.load(std::memory_order_relaxed);
        for (int t = 1; t < Running(); ++t)
            threads_.emplace_back([this, t, seen] { Loop(static_cast<size_t>(t), seen); });
    }

    void Stop() {
        if (threads_.empty()) return;
        stopping_.store(true, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_seq_cst);
        generation_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

    // Waits for a generation other than `seen`: spinning for a while, then asleep.
    uint64_t Await(uint64_t seen) {
        {
            const auto until = std::chrono::steady_clock::now() + kSpin;
            for (unsigned i = 0;; ++i) {
                const uint64_t g = generation_.load(std::memory_order_acquire);
                if (g != seen) return g;
                CpuRelax();
                if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) break;
            }
        }
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        for (;;) {
            const uint64_t g = generation_.load(std::memory_order_seq_cst);
            if (g != seen) {
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
                return g;
            }
            generation_.wait(seen, std::memory_order_seq_cst);
        }
    }

    void Loop(size_t index, uint64_t seen) {
        tInLoop = true;
        for (;;) {
            seen = Await(seen);
            if (stopping_.load(std::memory_order_relaxed)) return;
            TakeParts(seen, index);
        }
    }

    // What idle workers watch has a cache line of its own, and so has what they write while a loop runs:
    // a spinning worker then never slows down the caller's writes to anything else.
    static constexpr size_t kLine = 64;
    std::mutex control_;  // SetCount against itself
    int count_ = 1;
    std::vector<std::thread> threads_;
    alignas(kLine) std::atomic<uint64_t> generation_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stopping_{false};
    // The loop being run; written by the caller before the generation moves on.
    Workers::RangeFn fn_ = nullptr;
    void* context_ = nullptr;
    size_t n_ = 0;
    alignas(kLine) std::atomic<uint64_t> claim_{0};  // see Claim
    std::atomic<size_t> pending_{0};                 // parts not yet done
    alignas(kLine) char end_ = 0;                    // nothing else shares the line above
};

Pool& ThePool() {
    alignas(64) static Pool pool;
    return pool;
}

}  // namespace

void Workers::SetCount(int threads) { ThePool().SetCount(threads); }
int Workers::count() { return ThePool().count(); }
int Workers::cores() { return std::max(1u, std::thread::hardware_concurrency()); }
void Workers::ForRanges(size_t n, RangeFn fn, void* context, size_t minPerThread) {
    ThePool().Run(n, fn, context, minPerThread);
}
