#include "engine/RealFFT.h"

#include <juce_core/juce_core.h>

#if CORVANE_USE_FFTW
    #include <fftw3.h>

    #include <map>
    #include <mutex>

// Plans are made once per size for the process. FFTW's planner is not thread-safe, and
// juce::dsp::FFT plans through the same library under a lock of its own, so the planner is
// made thread-safe for every caller before the first plan.
struct RealFFT::Engine
{
    struct Plans
    {
        fftwf_plan forward = nullptr, inverse = nullptr;

        explicit Plans (int size)
        {
            // Plans bind to the alignment of the buffers they are made on; the callers' buffers
            // are at least as aligned as FFTW's own allocations.
            auto* time = fftwf_alloc_real ((size_t) size);
            auto* bins = fftwf_alloc_complex ((size_t) size / 2 + 1);
            forward = fftwf_plan_dft_r2c_1d (size, time, bins, FFTW_ESTIMATE);
            inverse = fftwf_plan_dft_c2r_1d (size, bins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
            fftwf_free (bins);
            fftwf_free (time);
        }

        ~Plans()
        {
            fftwf_destroy_plan (forward);
            fftwf_destroy_plan (inverse);
        }

        Plans (const Plans&) = delete;
        Plans& operator= (const Plans&) = delete;
    };

    std::shared_ptr<const Plans> plans;

    explicit Engine (int order) : plans (sharedPlans (1 << order)) {}

    static std::shared_ptr<const Plans> sharedPlans (int size)
    {
        static std::once_flag threadSafePlanner;
        std::call_once (threadSafePlanner, [] { fftwf_make_planner_thread_safe(); });

        static std::mutex lock;
        static std::map<int, std::shared_ptr<const Plans>> cache;
        const std::lock_guard<std::mutex> guard (lock);
        auto& entry = cache[size];
        if (entry == nullptr)
            entry = std::make_shared<const Plans> (size);
        return entry;
    }

    void forward (const float* time, float* spectrum) const noexcept
    {
        fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (spectrum));
    }

    void inverse (float* spectrum, float* time) const noexcept
    {
        fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), time);
    }
};
#else
    #include "spatial/SharedFFTCache.h"

    #include <algorithm>
    #include <vector>

struct RealFFT::Engine
{
    std::shared_ptr<juce::dsp::FFT> fft;
    std::vector<float> scratch; // juce::dsp::FFT works in place on twice the size

    explicit Engine (int order) : fft (SharedFFTCache::getOrCreate (order)), scratch ((size_t) (2 << order)) {}

    void forward (const float* time, float* spectrum) noexcept
    {
        const int size = fft->getSize();
        std::copy (time, time + size, scratch.begin());
        fft->performRealOnlyForwardTransform (scratch.data(), true);
        std::copy (scratch.begin(), scratch.begin() + size + 2, spectrum);
    }

    void inverse (float* spectrum, float* time) noexcept
    {
        const int size = fft->getSize();
        std::fill (std::copy (spectrum, spectrum + size + 2, scratch.begin()), scratch.end(), 0.0f);
        fft->performRealOnlyInverseTransform (scratch.data());
        // juce::dsp::FFT normalises; the FFTW convention this class keeps does not.
        for (int n = 0; n < size; ++n)
            time[n] = scratch[(size_t) n] * (float) size;
    }
};
#endif

RealFFT::RealFFT (int order) : size (1 << order), engine (std::make_unique<Engine> (order)) {}

RealFFT::~RealFFT() = default;

void RealFFT::forward (const float* time, float* spectrum) noexcept
{
    jassert (reinterpret_cast<std::uintptr_t> (time) % alignment == 0);
    jassert (reinterpret_cast<std::uintptr_t> (spectrum) % alignment == 0);
    engine->forward (time, spectrum);
}

void RealFFT::inverse (float* spectrum, float* time) noexcept
{
    jassert (reinterpret_cast<std::uintptr_t> (time) % alignment == 0);
    jassert (reinterpret_cast<std::uintptr_t> (spectrum) % alignment == 0);
    engine->inverse (spectrum, time);
}
