#pragma once

// How one object's pair of head-related responses is aligned before convolution: each ear's
// response is moved earlier by its shift (samples), and the interaural delay lines then delay
// each ear by its delay (samples).
struct OnsetAlignment
{
    int shiftL = 0, shiftR = 0;
    float delayL = 0.0f, delayR = 0.0f;

    // Sets whose stored delays are non-zero already hold their responses with the delay
    // removed, so they are delayed by the stored amounts without shifting. Otherwise each
    // ear's onset (first tap reaching a tenth of its peak; 0 past the first half) is
    // estimated, the later ear is moved to the earlier one's onset and both onsets become
    // the delays.
    static OnsetAlignment compute (const float* left, const float* right, int length, float storedDelayL,
                                   float storedDelayR) noexcept;

    // compute() for responses not made yet: onset (ear) gives the onset of ear 0 (left) or
    // 1 (right), and is called only when the stored delays are not used.
    template <typename Onset>
    static OnsetAlignment choose (float storedDelayL, float storedDelayR, Onset&& onset) noexcept
    {
        if (usesStoredDelays (storedDelayL, storedDelayR))
            return fromStoredDelays (storedDelayL, storedDelayR);
        return fromOnsets (onset (0), onset (1));
    }

    // First tap whose magnitude reaches 0.1 × the peak; 0 for silence or an onset in the
    // second half of the response.
    static int estimateOnset (const float* response, int length) noexcept;

    // The same for a response whose largest magnitude is `peak`, reading only the taps up to
    // the first that reaches it.
    static int onsetForPeak (const float* response, int length, float peak) noexcept;

private:
    static bool usesStoredDelays (float storedDelayL, float storedDelayR) noexcept;
    static OnsetAlignment fromStoredDelays (float storedDelayL, float storedDelayR) noexcept;
    static OnsetAlignment fromOnsets (int onsetL, int onsetR) noexcept;
};
