#include "engine/RealFFT.h"

#include <juce_core/juce_core.h>

#if CORVANE_USE_FFTW
    #include "engine/GenericVectors.h"
    #include "engine/VectorClones.h"

    #include <fftw3.h>

    #include <cmath>
    #include <cstring>
    #include <map>
    #include <mutex>
    #include <vector>

    // Eight-lane vectors pass between always-inlined helpers only (see GenericVectors.h).
    #pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
// The smallest size whose forward transform runs as a complex transform of half the size
// followed by the split below; FFTW's own real transforms of smaller sizes use kernels of
// their own.
constexpr int smallestSplitSize = 32;

// Turns Z, the complex transform of the size-point real signal read as size / 2 complex
// values (even samples real, odd ones imaginary), into the real signal's bins 0 .. size / 2,
// in place (size + 2 floats). With E and O the transforms of the even and odd samples, bin k
// is E + W^k·O and bin size / 2 − k is conj (E − W^k·O), where
// E = (Z[k] + conj Z[h − k]) / 2, O = −i·(Z[k] − conj Z[h − k]) / 2, h = size / 2 and
// W = exp (−2πi / size): the split FFTW's own real transforms make, in the same roundings.
// twiddles holds W^k for k = 0 .. size / 4 as (re, im) pairs.
CORVANE_AVX2_CLONES void splitHalfTransform (float* bins, const float* twiddles, int size) noexcept
{
    // Four bins per vector as (re, im) pairs; the mirrored bins are read and written in
    // reverse order.
    using genericvectors::Floats8;
    using genericvectors::load;
    namespace pairs = genericvectors::pairs;

    const int half = size / 2;
    const float dcRe = bins[0], dcIm = bins[1];

    int k = 1;
    for (; k + 3 <= half / 2 - 1; k += 4)
    {
        const Floats8 a = load<Floats8> (bins + 2 * k);
        const Floats8 b = pairs::conjugate (pairs::reverse (load<Floats8> (bins + 2 * (half - k - 3))));
        const Floats8 even = (a + b) * 0.5f;
        const Floats8 odd = pairs::conjugate (pairs::swap (a - b)) * 0.5f; // −i·(a − b) / 2
        const Floats8 t = pairs::multiply (load<Floats8> (twiddles + 2 * k), odd);
        genericvectors::store (bins + 2 * k, even + t);
        genericvectors::store (bins + 2 * (half - k - 3), pairs::reverse (pairs::conjugate (even - t)));
    }
    for (; k < half / 2; ++k)
    {
        const int j = half - k;
        const float ar = bins[2 * k], ai = bins[2 * k + 1], br = bins[2 * j], bi = -bins[2 * j + 1];
        const float evenRe = (ar + br) * 0.5f, evenIm = (ai + bi) * 0.5f;
        const float oddRe = (ai - bi) * 0.5f, oddIm = -(ar - br) * 0.5f;
        const float wr = twiddles[2 * k], wi = twiddles[2 * k + 1];
        const float tr = wr * oddRe - wi * oddIm, ti = wr * oddIm + wi * oddRe;
        bins[2 * k] = evenRe + tr;
        bins[2 * k + 1] = evenIm + ti;
        bins[2 * j] = evenRe - tr;
        bins[2 * j + 1] = -(evenIm - ti);
    }

    // Bin size / 4 is conj Z[size / 4]; bins 0 and size / 2 are real.
    bins[half + 1] = -bins[half + 1];
    bins[0] = dcRe + dcIm;
    bins[1] = 0.0f;
    bins[size] = dcRe - dcIm;
    bins[size + 1] = 0.0f;
}
} // namespace

// Plans are made once per size for the process. FFTW's planner is not thread-safe, and
// juce::dsp::FFT plans through the same library under a lock of its own, so the planner is
// made thread-safe for every caller before the first plan.
struct RealFFT::Engine
{
    struct Plans
    {
        fftwf_plan forward = nullptr, inverse = nullptr;
        // From size 32 on, the forward transform is a complex one of half the size and a
        // vectorised split: the arithmetic of FFTW's real transform, whose own split runs
        // two bins at a time with strided loads and costs as much as the complex part.
        fftwf_plan halfForward = nullptr;
        std::vector<float> twiddles;

        explicit Plans (int size)
        {
            // Plans bind to the alignment of the buffers they are made on; the callers' buffers
            // are at least as aligned as FFTW's own allocations.
            auto* time = fftwf_alloc_real ((size_t) size);
            auto* bins = fftwf_alloc_complex ((size_t) size / 2 + 1);
            if (size >= smallestSplitSize)
            {
                halfForward = fftwf_plan_dft_1d (size / 2, reinterpret_cast<fftwf_complex*> (time), bins, FFTW_FORWARD,
                                                 FFTW_ESTIMATE);
                for (int k = 0; k <= size / 4; ++k)
                {
                    const double angle = -2.0 * M_PI * (double) k / (double) size;
                    twiddles.push_back ((float) std::cos (angle));
                    twiddles.push_back ((float) std::sin (angle));
                }
            }
            else
            {
                forward = fftwf_plan_dft_r2c_1d (size, time, bins, FFTW_ESTIMATE);
            }
            inverse = fftwf_plan_dft_c2r_1d (size, bins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
            fftwf_free (bins);
            fftwf_free (time);
        }

        ~Plans()
        {
            for (auto* plan : { forward, halfForward, inverse })
                if (plan != nullptr)
                    fftwf_destroy_plan (plan);
        }

        Plans (const Plans&) = delete;
        Plans& operator= (const Plans&) = delete;
    };

    std::shared_ptr<const Plans> plans;
    int size;

    explicit Engine (int order) : plans (sharedPlans (1 << order)), size (1 << order) {}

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
        if (plans->halfForward == nullptr)
        {
            fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (time),
                                   reinterpret_cast<fftwf_complex*> (spectrum));
            return;
        }

        fftwf_execute_dft (plans->halfForward, reinterpret_cast<fftwf_complex*> (const_cast<float*> (time)),
                           reinterpret_cast<fftwf_complex*> (spectrum));
        splitHalfTransform (spectrum, plans->twiddles.data(), size);
    }

    void inverse (float* spectrum, float* time) const noexcept
    {
        fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (spectrum), time);
    }
};
#else
    #include "dsp/SharedFFTCache.h"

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
