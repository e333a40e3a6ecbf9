#pragma once

#include <benchmark/benchmark.h>

namespace benchutils
{
// Every benchmark runs at this rate and block size.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The real-time factor, under one name in every benchmark: seconds of audio processed (one
// block of `block` samples per iteration) per second of CPU time.
inline void reportRealtime (benchmark::State& state, int block = blockSize)
{
    state.counters["realtime_x"] =
        benchmark::Counter ((double) state.iterations() * block / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace benchutils
