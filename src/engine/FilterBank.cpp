#include "engine/FilterBank.h"

#include "dsp/FiniteSignal.h"
#include "engine/GenericVectors.h"
#include "engine/VectorClones.h"

#include <cmath>
#include <cstring>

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
    airTargetDistance.fill (-1.0f);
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

void FilterBank::updateDesign (const Settings& p, bool enabled, int numSamples)
{
    takeRequestedJump();
    bypassed = ! enabled;

    constexpr float frequencyThreshold = 0.01f;
    constexpr float qThreshold = 0.0001f;

    // The glide ends on the parameter value itself, so a steady setting always gets the same
    // design, however it was reached (a host's session and an offline render of the same state
    // then sound identical).
    designGlide.update (designGlideMs, numSamples / sampleRate);
    const float step = designGlide.step();
    glide (smoothed.lowPassHz, p.lowPassHz, step, frequencyThreshold);
    glide (smoothed.highPassHz, p.highPassHz, step, frequencyThreshold);
    glide (smoothed.lowPassQ, p.lowPassQ, step, qThreshold);
    glide (smoothed.highPassQ, p.highPassQ, step, qThreshold);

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
// Eight-lane vectors pass between always-inlined helpers only (see GenericVectors.h).
    #pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
// Eight objects and four objects side by side, one per lane: objects 0..7 and 8..11.
using Lanes8 = genericvectors::Floats8;
using Lanes4 = genericvectors::Floats;
static_assert (FilterBank::numObjects == 12, "the lanes hold twelve objects");

// One second-order section over lanes: the arithmetic of FilterBank::Section::process, lane
// by lane.
template <typename Lanes>
struct SectionLanes
{
    Lanes s1, s2;

    // x in, the section's output out. (Vectors pass by reference: AVX-sized vectors by value
    // would have another calling convention in each build.)
    void process (const Lanes* c, Lanes& x) noexcept
    {
        const Lanes y = c[0] * x + s1;
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        x = y;
    }
};

template <typename Lanes>
struct ObjectSections
{
    SectionLanes<Lanes> air, low, high;
    Lanes airCoefficients[5];
};

// The filter memories (air, low-pass, high-pass; s1 then s2) of the twelve objects, and the
// air designs' five coefficients, each a row of twelve lanes.
struct LaneState
{
    float memories[3][2][FilterBank::numObjects];
    float airCoefficients[5][FilterBank::numObjects];
};

template <typename Lanes, size_t first>
void loadSections (const LaneState& state, ObjectSections<Lanes>& s) noexcept
{
    SectionLanes<Lanes>* sections[] = { &s.air, &s.low, &s.high };
    for (size_t k = 0; k < 3; ++k)
    {
        std::memcpy (&sections[k]->s1, state.memories[k][0] + first, sizeof (Lanes));
        std::memcpy (&sections[k]->s2, state.memories[k][1] + first, sizeof (Lanes));
    }
    for (size_t k = 0; k < 5; ++k)
        std::memcpy (&s.airCoefficients[k], state.airCoefficients[k] + first, sizeof (Lanes));
}

template <typename Lanes, size_t first>
void storeSections (LaneState& state, const ObjectSections<Lanes>& s) noexcept
{
    const SectionLanes<Lanes>* sections[] = { &s.air, &s.low, &s.high };
    for (size_t k = 0; k < 3; ++k)
    {
        std::memcpy (state.memories[k][0] + first, &sections[k]->s1, sizeof (Lanes));
        std::memcpy (state.memories[k][1] + first, &sections[k]->s2, sizeof (Lanes));
    }
}

// The first `whole` samples (a multiple of four) of the twelve signals through their sections,
// in place. Four samples of four objects are loaded and transposed, so every load and store is
// a whole vector; all twelve objects advance together, so one section's recursion, which waits
// on its previous sample, leaves the others to fill the wait. Built for AVX2 and the baseline.
CORVANE_AVX2_CLONES void runLanes (float* const* signals, int whole, bool air, bool tone, LaneState& state,
                                   const float* lowPass, const float* highPass) noexcept
{
    Lanes8 lp8[5], hp8[5];
    Lanes4 lp4[5], hp4[5];
    for (size_t k = 0; k < 5; ++k)
    {
        lp4[k] = Lanes4 {} + lowPass[k];
        hp4[k] = Lanes4 {} + highPass[k];
        lp8[k] = Lanes8 {} + lowPass[k];
        hp8[k] = Lanes8 {} + highPass[k];
    }
    ObjectSections<Lanes8> a;
    ObjectSections<Lanes4> b;
    loadSections<Lanes8, 0> (state, a);
    loadSections<Lanes4, 8> (state, b);

    for (int n = 0; n < whole; n += 4)
    {
        __m128 v[12];
        for (size_t i = 0; i < 12; ++i)
            v[i] = _mm_loadu_ps (signals[i] + n);
        _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
        _MM_TRANSPOSE4_PS (v[4], v[5], v[6], v[7]);
        _MM_TRANSPOSE4_PS (v[8], v[9], v[10], v[11]);

        for (size_t t = 0; t < 4; ++t)
        {
            Lanes8 x = genericvectors::join (v[t], v[4 + t]);
            Lanes4 y = v[8 + t];
            if (air)
            {
                a.air.process (a.airCoefficients, x);
                b.air.process (b.airCoefficients, y);
            }
            if (tone)
            {
                a.low.process (lp8, x);
                a.high.process (hp8, x);
                b.low.process (lp4, y);
                b.high.process (hp4, y);
            }
            v[t] = genericvectors::lowHalf (x);
            v[4 + t] = genericvectors::highHalf (x);
            v[8 + t] = y;
        }

        _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
        _MM_TRANSPOSE4_PS (v[4], v[5], v[6], v[7]);
        _MM_TRANSPOSE4_PS (v[8], v[9], v[10], v[11]);
        for (size_t i = 0; i < 12; ++i)
            _mm_storeu_ps (signals[i] + n, v[i]);
    }

    storeSections<Lanes8, 0> (state, a);
    storeSections<Lanes4, 8> (state, b);
}
} // namespace

template <bool air, bool tone>
void FilterBank::runObjectsBlock (float* const* signals, int numSamples) noexcept
{
    LaneState state;
    std::array<Section, numObjects>* sections[] = { &objectAir, &objectLowPass, &objectHighPass };
    for (size_t i = 0; i < (size_t) numObjects; ++i)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            state.memories[k][0][i] = (*sections[k])[i].s1;
            state.memories[k][1][i] = (*sections[k])[i].s2;
        }
        for (size_t k = 0; k < 5; ++k)
            state.airCoefficients[k][i] = airCoefficientValues[i][k];
    }

    const int whole = numSamples & ~3;
    runLanes (signals, whole, air, tone, state, lowPassValues, highPassValues);

    for (size_t i = 0; i < (size_t) numObjects; ++i)
        for (size_t k = 0; k < 3; ++k)
            (*sections[k])[i] = { state.memories[k][0][i], state.memories[k][1][i] };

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

void FilterBank::stepAirTowards (int object, float distance, int numSamples) noexcept
{
    // A settled cutoff (a still object, once there) keeps its design.
    const auto i = (size_t) object;
    if (distance != airTargetDistance[i])
    {
        airTargetDistance[i] = distance;
        airTarget[i] = airTargetHz (distance);
    }
    const float target = airTarget[i];
    if (airCutoff[i] == target)
        return;

    constexpr float threshold = 0.01f; // Hz
    airGlide.update (airGlideMs, numSamples / sampleRate);
    glide (airCutoff[i], target, airGlide.step(), threshold);
    *air[i] =
        juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitToNyquist (airCutoff[i]), butterworthQ);
}

void FilterBank::restoreDefaultAir (int object) noexcept
{
    airCutoff[(size_t) object] = defaultCutoffHz;
    const auto& from = defaultCoefficients->coefficients;
    auto& to = air[(size_t) object]->coefficients;
    std::copy (from.begin(), from.end(), to.begin());
}
