#include "engine/FilterBank.h"

#include "dsp/FiniteSignal.h"

#include <cmath>

#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

FilterBank::FilterBank()
{
    airCutoff.fill (defaultCutoffHz);
    // Usable before the engine prepares it; only the rate matters to the filters.
    prepare ({ sampleRate, 1, 2 });
}

void FilterBank::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate;
    defaultCoefficients = Coefficients::makeLowPass (sampleRate, limitToNyquist (defaultCutoffHz), butterworthQ);

    // Until the first design the tone filters use the default low-pass; the first block
    // always designs, because the last designed settings are unset.
    lowPass = reservedCopyOfDefault();
    highPass = reservedCopyOfDefault();
    lowPassValues = lowPass->getRawCoefficients();
    highPassValues = highPass->getRawCoefficients();

    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        air[i] = reservedCopyOfDefault();
        airCoefficientValues[i] = air[i]->getRawCoefficients();
    }

    airCutoff.fill (defaultCutoffHz);
    lastDesigned = neverDesigned;
    resetState();
}

FilterBank::Coefficients::Ptr FilterBank::reservedCopyOfDefault() const
{
    Coefficients::Ptr copy = new Coefficients (*defaultCoefficients);
    // Assigning a design reserves 8 values; reserved here, a redesign on the audio thread
    // writes into this storage and never allocates.
    copy->coefficients.ensureStorageAllocated (8);
    return copy;
}

void FilterBank::resetState() noexcept
{
    feedbackLowPass = feedbackHighPass = {};
    objectLowPass.fill ({});
    objectHighPass.fill ({});
    objectAir.fill ({});
}

void FilterBank::clearNonFinite() noexcept
{
    const auto clearIfPoisoned = [] (Section& s) {
        if (! (FiniteSignal::isFinite (s.s1) && FiniteSignal::isFinite (s.s2)))
            s = {};
    };
    clearIfPoisoned (feedbackLowPass);
    clearIfPoisoned (feedbackHighPass);
    for (auto* bank : { &objectLowPass, &objectHighPass, &objectAir })
        for (auto& s : *bank)
            clearIfPoisoned (s);
}

void FilterBank::requestJump (const Settings& s) noexcept
{
    requestedJump.publish ({ s, ++jumpsRequested });
}

bool FilterBank::takeRequestedJump() noexcept
{
    Jump jump;
    if (! requestedJump.tryRead (jump) || jump.number == jumpTaken)
        return false;

    jumpTaken = jump.number;
    smoothed = jump.settings;
    lastDesigned = neverDesigned;
    return true;
}

void FilterBank::updateDesign (const Settings& p, bool enabled)
{
    takeRequestedJump();
    bypassed = ! enabled;

    constexpr float frequencyThreshold = 0.01f;
    constexpr float qThreshold = 0.0001f;

    // The glide ends on the parameter value itself, so a steady setting always gets the same
    // design, however it was reached (a host's session and an offline render of the same state
    // then sound identical).
    const auto approach = [] (float& value, float target, float threshold) {
        constexpr float step = 0.3f;
        value += (target - value) * step;
        if (std::abs (target - value) <= threshold)
            value = target;
    };
    approach (smoothed.lowPassHz, p.lowPassHz, frequencyThreshold);
    approach (smoothed.highPassHz, p.highPassHz, frequencyThreshold);
    approach (smoothed.lowPassQ, p.lowPassQ, qThreshold);
    approach (smoothed.highPassQ, p.highPassQ, qThreshold);

    const auto moved = [] (float value, float designed, float threshold, float target) {
        return std::abs (value - designed) > threshold || (value == target && designed != target);
    };
    if (moved (smoothed.lowPassHz, lastDesigned.lowPassHz, frequencyThreshold, p.lowPassHz) ||
        moved (smoothed.lowPassQ, lastDesigned.lowPassQ, qThreshold, p.lowPassQ))
        designLowPass();

    if (moved (smoothed.highPassHz, lastDesigned.highPassHz, frequencyThreshold, p.highPassHz) ||
        moved (smoothed.highPassQ, lastDesigned.highPassQ, qThreshold, p.highPassQ))
        designHighPass();
}

float FilterBank::limitToNyquist (float hz) const noexcept
{
    // Below 40 kHz sample rates a 20 kHz setting would sit above Nyquist, where the bilinear
    // design turns unstable.
    return std::min (hz, (float) (sampleRate * 0.49));
}

void FilterBank::designLowPass()
{
    *lowPass = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitToNyquist (smoothed.lowPassHz),
                                                                      smoothed.lowPassQ);
    lastDesigned.lowPassHz = smoothed.lowPassHz;
    lastDesigned.lowPassQ = smoothed.lowPassQ;
}

void FilterBank::designHighPass()
{
    *highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, limitToNyquist (smoothed.highPassHz), smoothed.highPassQ);
    lastDesigned.highPassHz = smoothed.highPassHz;
    lastDesigned.highPassQ = smoothed.highPassQ;
}

void FilterBank::processObjectsBlock (float* const* signals, int numSamples) noexcept
{
    if (airEnabled && ! bypassed)
        runObjectsBlock<true, true> (signals, numSamples);
    else if (airEnabled)
        runObjectsBlock<true, false> (signals, numSamples);
    else if (! bypassed)
        runObjectsBlock<false, true> (signals, numSamples);
}

#if defined(__SSE2__)
namespace
{
// One second-order section for four objects, one per lane: the arithmetic of
// FilterBank::Section::process, lane by lane.
struct SectionVector
{
    __m128 s1, s2;

    __m128 process (const __m128* c, __m128 x) noexcept
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (c[0], x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c[1], x), _mm_mul_ps (c[3], y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (c[2], x), _mm_mul_ps (c[4], y));
        return y;
    }
};
} // namespace

template <bool air, bool tone>
void FilterBank::runObjectsBlock (float* const* signals, int numSamples) noexcept
{
    static_assert (numObjects % 4 == 0, "objects go four to a vector");
    // Four objects side by side; four samples of each are loaded and turned into one vector per
    // sample, so every load and store is a whole vector.
    const int whole = numSamples & ~3;
    __m128 lp[5], hp[5], airC[5];
    for (size_t k = 0; k < 5; ++k)
    {
        lp[k] = _mm_set1_ps (lowPassValues[k]);
        hp[k] = _mm_set1_ps (highPassValues[k]);
    }

    for (size_t g = 0; g < (size_t) numObjects; g += 4)
    {
        const auto lanes = [g] (const auto& sections, float Section::*memory) {
            return _mm_setr_ps (sections[g].*memory, sections[g + 1].*memory, sections[g + 2].*memory,
                                sections[g + 3].*memory);
        };
        const auto load = [&lanes] (const auto& sections) {
            return SectionVector { lanes (sections, &Section::s1), lanes (sections, &Section::s2) };
        };
        SectionVector airV = load (objectAir), lowV = load (objectLowPass), highV = load (objectHighPass);
        for (size_t k = 0; k < 5; ++k)
            airC[k] = _mm_setr_ps (airCoefficientValues[g][k], airCoefficientValues[g + 1][k],
                                   airCoefficientValues[g + 2][k], airCoefficientValues[g + 3][k]);

        float* x0 = signals[g];
        float* x1 = signals[g + 1];
        float* x2 = signals[g + 2];
        float* x3 = signals[g + 3];
        for (int n = 0; n < whole; n += 4)
        {
            __m128 v[4] { _mm_loadu_ps (x0 + n), _mm_loadu_ps (x1 + n), _mm_loadu_ps (x2 + n), _mm_loadu_ps (x3 + n) };
            _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
            for (auto& x : v)
            {
                if constexpr (air)
                    x = airV.process (airC, x);
                if constexpr (tone)
                    x = highV.process (hp, lowV.process (lp, x));
            }
            _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
            _mm_storeu_ps (x0 + n, v[0]);
            _mm_storeu_ps (x1 + n, v[1]);
            _mm_storeu_ps (x2 + n, v[2]);
            _mm_storeu_ps (x3 + n, v[3]);
        }

        const auto store = [g] (const SectionVector& v, auto& sections) {
            alignas (16) float s1[4], s2[4];
            _mm_store_ps (s1, v.s1);
            _mm_store_ps (s2, v.s2);
            for (size_t i = 0; i < 4; ++i)
                sections[g + i] = { s1[i], s2[i] };
        };
        store (airV, objectAir);
        store (lowV, objectLowPass);
        store (highV, objectHighPass);
    }

    // The last samples of a block that is not a multiple of four, object by object.
    for (int i = 0; i < numObjects; ++i)
        for (int n = whole; n < numSamples; ++n)
            signals[i][n] = processObject (i, signals[i][n]);
}
#else
template <bool air, bool tone>
void FilterBank::runObjectsBlock (float* const* signals, int numSamples) noexcept
{
    constexpr auto count = (size_t) numObjects;
    // One lane per object: each section's memories, and the air designs' coefficients.
    using Lanes = std::array<float, count>;
    struct SectionLanes
    {
        alignas (16) Lanes s1 {}, s2 {};
    };
    SectionLanes airLanes, lowLanes, highLanes;
    alignas (16) std::array<Lanes, 5> airCoefficients {};
    for (size_t i = 0; i < count; ++i)
    {
        airLanes.s1[i] = objectAir[i].s1, airLanes.s2[i] = objectAir[i].s2;
        lowLanes.s1[i] = objectLowPass[i].s1, lowLanes.s2[i] = objectLowPass[i].s2;
        highLanes.s1[i] = objectHighPass[i].s1, highLanes.s2[i] = objectHighPass[i].s2;
        for (size_t k = 0; k < 5; ++k)
            airCoefficients[k][i] = airCoefficientValues[i][k];
    }

    const auto* lp = lowPassValues;
    const auto* hp = highPassValues;
    alignas (16) Lanes x {};
    for (int n = 0; n < numSamples; ++n)
    {
        for (size_t i = 0; i < count; ++i)
            x[i] = signals[i][n];

        // The arithmetic of Section::process, lane by lane.
        if constexpr (air)
            for (size_t i = 0; i < count; ++i)
            {
                const float y = airCoefficients[0][i] * x[i] + airLanes.s1[i];
                airLanes.s1[i] = airCoefficients[1][i] * x[i] - airCoefficients[3][i] * y + airLanes.s2[i];
                airLanes.s2[i] = airCoefficients[2][i] * x[i] - airCoefficients[4][i] * y;
                x[i] = y;
            }
        if constexpr (tone)
            for (size_t i = 0; i < count; ++i)
            {
                const float low = lp[0] * x[i] + lowLanes.s1[i];
                lowLanes.s1[i] = lp[1] * x[i] - lp[3] * low + lowLanes.s2[i];
                lowLanes.s2[i] = lp[2] * x[i] - lp[4] * low;
                const float high = hp[0] * low + highLanes.s1[i];
                highLanes.s1[i] = hp[1] * low - hp[3] * high + highLanes.s2[i];
                highLanes.s2[i] = hp[2] * low - hp[4] * high;
                x[i] = high;
            }

        for (size_t i = 0; i < count; ++i)
            signals[i][n] = x[i];
    }

    for (size_t i = 0; i < count; ++i)
    {
        objectAir[i] = { airLanes.s1[i], airLanes.s2[i] };
        objectLowPass[i] = { lowLanes.s1[i], lowLanes.s2[i] };
        objectHighPass[i] = { highLanes.s1[i], highLanes.s2[i] };
    }
}

#endif

float FilterBank::airTargetHz (float distance) noexcept
{
    return juce::jlimit (airMinHz, defaultCutoffHz, defaultCutoffHz * std::exp (-3.1f * distance * distance));
}

void FilterBank::stepAirTowards (int object, float distance) noexcept
{
    const auto i = (size_t) object;
    airCutoff[i] += 0.2f * (airTargetHz (distance) - airCutoff[i]);
    *air[i] =
        juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitToNyquist (airCutoff[i]), butterworthQ);
}

void FilterBank::restoreDefaultAir (int object) noexcept
{
    const auto& from = defaultCoefficients->coefficients;
    auto& to = air[(size_t) object]->coefficients;
    std::copy (from.begin(), from.end(), to.begin());
}
