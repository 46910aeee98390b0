// Preference store costs: a read (served from memory), a write into the open transaction, a commit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace {
// Measures the preference store through the process-wide Prefs interface, with the setup kept out
// of the timed loops. Fresh clears a folder named after the process id, fills a new store with 200
// integer keys and commits them. Each benchmark then runs its loop, closes the store and removes
// the folder that Fresh returned, so the next one starts from the same contents.
std::string Fresh() {
    auto dir = std::filesystem::temp_directory_path() / ("rl-prefs-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Log::SetQuiet(true);
    Prefs::Open((dir / "prefs.db").string());
    for (int i = 0; i < 200; ++i) Prefs::SetInt("key" + std::to_string(i), i);
    Prefs::Flush();
    return dir.string();
}

void BM_PrefsRead(benchmark::State& state) {
    auto dir = Fresh();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Prefs::GetInt("key" + std::to_string(i++ % 200), 0));
    Prefs::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsRead);

void BM_PrefsWrite(benchmark::State& state) {
    auto dir = Fresh();
    int i = 0;
    for (auto _ : state) {
        ++i;
        // No flush in the loop, so commits stay out of this figure. Iteration 200 writes 200 over
        // key0's initial 0.
        Prefs::SetInt("key" + std::to_string(i % 200), i);
    }
    Prefs::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsWrite);

// One write and the commit that makes it durable.
void BM_PrefsWriteAndFlush(benchmark::State& state) {
    auto dir = Fresh();
    int i = 0;
    for (auto _ : state) {
        Prefs::SetInt("Currency", ++i);
        Prefs::Flush();
    }
    Prefs::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsWriteAndFlush)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
