#include "spatial/LayoutPublisher.h"

#include "spatial/LayoutBuilder.h"

#include <thread>

LayoutPublisher::LayoutPublisher()
{
    for (auto& slot : slots)
    {
        // Room for every triple of 15 speakers, so filling never reallocates later.
        slot.triangles.reserve (455);
        LayoutBuilder::fill (slot, OutputFormat::binaural);
    }
}

void LayoutPublisher::activate (OutputFormat format, const juce::AudioChannelSet& bus)
{
    const int target = writeLayoutIndex;

    // Sequentially consistent with beginRead(): either the reader sees the newer index and
    // retries, or this sees the reader's registration and waits for its block to end.
    while (readingIndex.load() == target)
        std::this_thread::yield();

    LayoutBuilder::fill (slots[(size_t) target], format, bus);
    activeLayoutIndex.store (target);
    writeLayoutIndex = 1 - target;
}

const LayoutSlot& LayoutPublisher::beginRead() noexcept
{
    int index = activeLayoutIndex.load();
    for (;;)
    {
        readingIndex.store (index);
        const int now = activeLayoutIndex.load();
        if (now == index)
            return slots[(size_t) index];
        index = now;
    }
}

void LayoutPublisher::endRead() noexcept
{
    readingIndex.store (-1);
}

const LayoutSlot& LayoutPublisher::active() const noexcept
{
    return slots[(size_t) activeLayoutIndex.load (std::memory_order_acquire)];
}
