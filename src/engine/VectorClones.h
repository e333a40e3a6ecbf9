#pragma once

// Marks a hot loop function to be compiled twice, for AVX2 and for the x86-64 baseline the
// build targets, with the loader picking the one the CPU runs. AVX2 without FMA keeps every
// rounding of the baseline: the two versions give the same bits. Elsewhere it marks nothing.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
    #define CORVANE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define CORVANE_AVX2_CLONES
#endif
