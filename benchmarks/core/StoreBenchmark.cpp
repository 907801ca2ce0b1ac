// The INI file of the configuration store with many entries (not part of the
// test suite):
//
//   build/bin/store_benchmark
//
//   Save/N   a new file of N keys set in four sections filled in turns, as the
//            configuration store writes its cells, slots and facades, to text
//   Load/N   that text read back and every key looked up
//
// Both grow linearly with N: a key is found and placed in constant time.
#include <benchmark/benchmark.h>

#include <string>

#include "common/InitialFile.h"

namespace {

const char* const kSections[] = {"Cell", "Server", "View", "Facade"};

std::string StoreText(int keys)
{
    CInitialFile file;
    for (int i = 0; i < keys; ++i)
        file.SetInt("Key" + std::to_string(i), i, kSections[i % 4]);
    return file.Text();
}

void Save(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StoreText(keys));
    state.SetComplexityN(keys);
}

void Load(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    const std::string text = StoreText(keys);
    for (auto _ : state) {
        CInitialFile file;
        file.LoadText(text);
        for (int i = 0; i < keys; ++i)
            benchmark::DoNotOptimize(file.GetValue("Key" + std::to_string(i), kSections[i % 4]));
    }
    state.SetComplexityN(keys);
}

} // namespace

BENCHMARK(Save)->RangeMultiplier(4)->Range(256, 16384)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(Load)->RangeMultiplier(4)->Range(256, 16384)->Complexity()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
