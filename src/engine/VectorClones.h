#pragma once

// Marks a hot loop function to be compiled twice, for AVX2 and for the x86-64 baseline the
// build targets, with the loader picking the one the CPU runs. AVX2 without FMA keeps every
// rounding of the baseline: the two versions give the same bits. Elsewhere it marks nothing.
// Sanitizer builds keep the baseline only: the loader runs a clone's resolver before the
// sanitizer's runtime is set up, and an instrumented resolver crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_ADDRESS__) &&             \
    ! defined(__SANITIZE_THREAD__)
    #define CORVANE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define CORVANE_AVX2_CLONES
#endif
