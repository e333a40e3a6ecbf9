#include "dsp/SharedFFTCache.h"

SharedFFTCache& SharedFFTCache::instance()
{
    static SharedFFTCache cache;
    return cache;
}

std::shared_ptr<juce::dsp::FFT> SharedFFTCache::getOrCreate (int order)
{
    auto& cache = instance();

    {
        const juce::SpinLock::ScopedLockType guard (cache.lock);
        if (auto found = cache.ffts.find (order); found != cache.ffts.end())
            return found->second;
    }

    // Building an engine (twiddle tables or planning) is slow; doing it outside the lock keeps
    // other threads from spinning. If two threads race, the first insertion wins.
    auto created = std::make_shared<juce::dsp::FFT> (order);

    const juce::SpinLock::ScopedLockType guard (cache.lock);
    return cache.ffts.emplace (order, std::move (created)).first->second;
}
