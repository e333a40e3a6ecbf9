/*
 * Measures setStateInformation on state blocks framed the way StateBlock expects: the plug-in's
 * own saved state, blocks that sit exactly at each of the XML reader's limits, and blocks labelled
 * as refused. Each state is built once before timing, and the same processor restores it on every
 * iteration.
 */
#include "core/PluginProcessor.h"
#include "state/StateBlock.h"

#include <benchmark/benchmark.h>

#include <string>

// How long a host waits for setStateInformation: on the plug-in's own state, on states at
// the reader's limits (the slowest it accepts), and on hostile states it refuses.
namespace
{
// The frame is the magic number, the text length, the text itself, and a trailing zero byte.
juce::MemoryBlock blockAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) StateBlock::magicNumber);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Builds a run of distinct attribute names, a0 … a(count−1), each set to "0".
std::string attributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"0\"";
    return text;
}

std::string repeated (const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

const char* const root = "<Parameters pluginStateVersion=\"23\"";

juce::MemoryBlock stateFor (int which)
{
    const auto& limits = StateBlock::xmlLimits;
    switch (which)
    {
        // A fresh processor's own state, saved through the normal getStateInformation path.
        case 0:
        {
            CorvaneProcessor p;
            juce::MemoryBlock block;
            p.getStateInformation (block);
            return block;
        }
        // Together with pluginStateVersion on the root, this gives exactly maxAttributes
        // attributes.
        case 1: return blockAround (root + attributes (limits.maxAttributes - 1) + "/>");
        case 2:
            // Together with the root, this gives exactly maxElements elements.
            return blockAround (root + std::string (">") + repeated ("<PARAM/>", limits.maxElements - 1) +
                                "</Parameters>");
        case 3:
            // The root plus maxDepth−1 nested elements reaches exactly maxDepth levels.
            return blockAround (root + std::string (">") + repeated ("<a>", limits.maxDepth - 1) +
                                repeated ("</a>", limits.maxDepth - 1) + "</Parameters>");
        case 4:
            // The attribute value leaves 64 bytes of maxTextBytes for the root text and the
            // closing characters.
            return blockAround (root + std::string (" a=\"") +
                                std::string ((size_t) StateBlock::maxTextBytes - 64, 'x') + "\"/>");
        // The 100000 opened elements are never closed.
        case 5: return blockAround (root + std::string (">") + repeated ("<a>", 100000) + "</Parameters>");
        case 6: return blockAround (root + attributes (90000) + "/>");
        default: return blockAround (root + attributes (200000) + "/>");
    }
}

const char* const stateNames[] = {
    "plug-in state",          "attributes at the limit", "elements at the limit",      "nesting at the limit",
    "text at the size limit", "nested 100000 (refused)", "90000 attributes (refused)", "200000 attributes (refused)"
};
} // namespace

static void BM_RestoreState (benchmark::State& state)
{
    // Built outside the timed loop, so only the restore is measured.
    const auto block = stateFor ((int) state.range (0));
    CorvaneProcessor p;
    state.SetLabel (stateNames[state.range (0)]);

    for (auto _ : state)
        p.setStateInformation (block.getData(), (int) block.getSize());
}
// The eight arguments 0 to 7 match the eight entries of stateNames.
BENCHMARK (BM_RestoreState)->DenseRange (0, 7)->Unit (benchmark::kMillisecond);
