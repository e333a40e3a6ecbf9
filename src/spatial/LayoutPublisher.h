#pragma once

#include "spatial/OutputFormat.h"
#include "spatial/SpeakerLayout.h"

#include <array>
#include <atomic>

// Hands the active output layout to the audio thread without locks: the message thread fills
// the slot the audio thread is not reading and publishes it with one atomic index.
//
// The audio thread brackets each block's use of the slot with beginRead()/endRead(). A second
// activation that follows the first within one block would otherwise rewrite (and reallocate
// the triangle list of) the slot the audio thread is still reading; activate() waits until
// the reader has left that slot, which takes at most the rest of one block.
class LayoutPublisher
{
public:
    LayoutPublisher();

    // Message thread: fills the write slot for `format` on the host's output bus (none: the
    // format's own channel order) and makes it the active one.
    void activate (OutputFormat format, const juce::AudioChannelSet& bus = {});

    // Audio thread, once per block: the active slot, valid until endRead().
    const LayoutSlot& beginRead() noexcept;
    void endRead() noexcept;

    // The active slot without registering a reader (message thread, or tests).
    const LayoutSlot& active() const noexcept;
    int activeIndex() const noexcept { return activeLayoutIndex.load (std::memory_order_acquire); }
    int writeIndex() const noexcept { return writeLayoutIndex; }

private:
    std::array<LayoutSlot, 2> slots;
    std::atomic<int> activeLayoutIndex { 0 };
    std::atomic<int> readingIndex { -1 }; // slot the audio thread is reading, -1 between blocks
    int writeLayoutIndex = 1;
};
