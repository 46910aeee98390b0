#pragma once
// A few threads that share out index ranges of one loop, for work inside a fixed step that reads what the
// last step left and writes only its own slots. `For` splits [0, n) into contiguous parts (a few per
// thread, the calling thread takes the first and then whatever nobody has claimed yet) and returns when
// every part is done, so what the loop writes is the same whatever the thread count; nothing is allocated
// per call. Idle workers watch for the next loop for a moment before they sleep, so a loop that follows
// within a physics step's serial work starts without a wake-up call. No more threads than the machine's
// cores take part, whatever the count asked for.
#include <cstddef>
#include <type_traits>

namespace Workers {
// The threads a loop may use, the caller's included: at least 1 (1 runs every loop on the caller).
// Threads are started on first use and kept until the count changes or the program ends.
void SetCount(int threads);
int count();
// The machine's cores (1 when unknown): the default count.
int cores();

using RangeFn = void (*)(void* context, size_t begin, size_t end);
void ForRanges(size_t n, RangeFn fn, void* context, size_t minPerThread);

// Calls f(i) for every i in [0, n), in parts of at least `minPerThread` indexes (fewer threads when n is
// small). A For called from inside f runs on its caller alone.
template <class F>
void For(size_t n, F&& f, size_t minPerThread = 1) {
    using Fn = std::remove_reference_t<F>;
    auto run = [](void* c, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) (*static_cast<Fn*>(c))(i);
    };
    ForRanges(n, run, const_cast<void*>(static_cast<const void*>(&f)), minPerThread);
}
}  // namespace Workers
