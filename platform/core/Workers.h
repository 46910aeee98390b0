#pragma once
// A few threads that share out index ranges of one loop, for work inside a fixed step that reads what the
// last step left and writes only its own slots. `For` splits [0, n) into one contiguous range per thread
// (the calling thread takes the first) and returns when every range is done, so what the loop writes is
// the same whatever the thread count; nothing is allocated per call.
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

// Calls f(i) for every i in [0, n), giving each thread at least `minPerThread` indexes (fewer threads
// when n is small). f must not call For itself.
template <class F>
void For(size_t n, F&& f, size_t minPerThread = 1) {
    using Fn = std::remove_reference_t<F>;
    auto run = [](void* c, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) (*static_cast<Fn*>(c))(i);
    };
    ForRanges(n, run, const_cast<void*>(static_cast<const void*>(&f)), minPerThread);
}
}  // namespace Workers
