/*
 * Feeds thousands of damaged state blocks to one CorvaneProcessor and checks that it survives each
 * restore. seedBlocks builds one real saved state and a few hand-written XML states. mutate then
 * picks one of them, or makes a random block, and applies one to three damage steps, and the test
 * restores the result through setStateInformation. After each restore the session must not be left
 * applying state and every parameter must be finite; every sixteenth block the processor also runs
 * audio and saves a state that must read back. Fixed seeds make every run, and so every failing
 * iteration number, repeat.
 */
#include "plugin/PluginProcessor.h"
#include "state/StateBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Hosts hand back whatever they stored, sometimes damaged. Random, truncated, bit-flipped and
// spliced blocks (most of them mutations of real states) must never crash, hang or leave a
// parameter that is not a finite number. CORVANE_FUZZ_ITERATIONS lowers the count for slow
// runs such as valgrind.
int fuzzIterations()
{
    // A non-numeric or negative value makes atoi return 0 or less, which max raises to 1.
    if (const char* text = std::getenv ("CORVANE_FUZZ_ITERATIONS"))
        return std::max (1, std::atoi (text));
    return 10000;
}

juce::MemoryBlock blockFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // Text that does not parse gives an empty block.
    if (const auto xml = juce::parseXML (xmlText))
        StateBlock::write (*xml, block);
    return block;
}

std::vector<juce::MemoryBlock> seedBlocks()
{
    std::vector<juce::MemoryBlock> seeds;

    // Sets every parameter to a random value from a fixed seed, plus a non-default output format
    // and OSC address, so the real state carries non-default values in both parameters and session
    // fields.
    CorvaneProcessor source;
    juce::Random rng (11);
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (rng.nextFloat());
    source.getSession().setOutputFormat (19);
    source.getOsc().setOscSendIP ("127.0.0.2");
    seeds.emplace_back();
    source.getStateInformation (seeds.back());

    // These hand-written states carry several pluginStateVersion values, and one carries none, so
    // the restore sees blocks of different versions.
    seeds.push_back (blockFromText (R"(<Parameters pluginStateVersion="6"><PARAM id="outputFormat" value="0.1"/>
        <PARAM id="algorithm" value="0.75"/><PARAM id="hrtfProfile" value="0.4"/><PARAM id="inputFormat" value="1"/></Parameters>)"));
    seeds.push_back (blockFromText (R"(<Parameters pluginStateVersion="9"><PARAM id="trajectorySpeed" value="0.3"/>
        <PARAM id="trajectoryShape" value="0.4"/><PARAM id="object2_trajectoryShape" value="0.8"/></Parameters>)"));
    seeds.push_back (blockFromText (R"(<Parameters><PARAM id="outputFormat" value="0.7"/>
        <PARAM id="dryWet" value="0.3"/><PARAM id="object1_trajectoryShape" value="1"/></Parameters>)"));
    seeds.push_back (
        blockFromText (R"(<Parameters pluginStateVersion="20" configOutputFormat="8" configAlgorithm="11"/>)"));
    return seeds;
}

void flipBits (juce::MemoryBlock& block, juce::Random& rng)
{
    if (block.getSize() == 0)
        return;
    // Makes one to eight flips, each at a random byte and bit; the same bit may be hit twice and
    // flip back.
    for (int n = 1 + rng.nextInt (8); --n >= 0;)
    {
        auto& byte = static_cast<unsigned char*> (block.getData())[rng.nextInt ((int) block.getSize())];
        byte = (unsigned char) (byte ^ (1u << rng.nextInt (8)));
    }
}

// Replaces characters of the XML text with ones that matter to the parser and the migration.
void garbleText (juce::MemoryBlock& block, juce::Random& rng)
{
    static const char alphabet[] = "<>/=\"'&;#x0123456789.-eEnaif \xc3\xff";
    // Indices are 8 + nextInt(size - 9), so in a 20-byte block only bytes 8 to 18 change. At 9
    // bytes or fewer that range is empty, and the block is left alone.
    if (block.getSize() <= 9)
        return;
    for (int n = 1 + rng.nextInt (6); --n >= 0;)
    {
        const auto index = (size_t) (8 + rng.nextInt ((int) block.getSize() - 9));
        // sizeof(alphabet) - 1 leaves out the terminating null, so only listed characters are
        // written.
        static_cast<char*> (block.getData())[index] = alphabet[rng.nextInt ((int) sizeof (alphabet) - 1)];
    }
}

// Changes digits of the text (values, indices, versions, ports) while keeping the XML readable.
void changeDigits (juce::MemoryBlock& block, juce::Random& rng)
{
    static const char replacements[] = "0123456789-.eE";
    auto* text = static_cast<char*> (block.getData());
    // Makes one to twelve tries in the same window of bytes 8 to size-2 as garbleText. A try that
    // lands on a non-digit changes nothing, so a block may come through unchanged.
    for (int n = 1 + rng.nextInt (12); --n >= 0 && block.getSize() > 9;)
    {
        const auto index = (size_t) (8 + rng.nextInt ((int) block.getSize() - 9));
        if (juce::CharacterFunctions::isDigit (text[index]))
            text[index] = replacements[rng.nextInt ((int) sizeof (replacements) - 1)];
    }
}

// Overwrites bytes 4 to 7 with a random 32-bit value and leaves the rest as it is. Blocks under 8
// bytes are left untouched.
void setStoredLength (juce::MemoryBlock& block, juce::Random& rng)
{
    if (block.getSize() < 8)
        return;
    const auto length = (juce::uint32) rng.nextInt();
    block.copyFrom (&length, 4, 4);
}

void splice (juce::MemoryBlock& block, juce::Random& rng)
{
    const auto size = (int) block.getSize();
    if (size < 2)
        return;
    // start is below size and length is below size - start, so the piece always lies inside the
    // block. With size 10 and start 7 the length is 0 to 2, and a length of zero leaves the block
    // unchanged.
    const int start = rng.nextInt (size);
    const int length = rng.nextInt (size - start);
    juce::MemoryBlock piece (static_cast<const char*> (block.getData()) + start, (size_t) length);
    // Either cuts the piece out or inserts a copy of it at a random offset below the original
    // size.
    if (rng.nextBool())
        block.removeSection ((size_t) start, (size_t) length);
    else
        block.insert (piece.getData(), piece.getSize(), (size_t) rng.nextInt (size));
}

juce::MemoryBlock randomBlock (juce::Random& rng)
{
    // Fills up to 299 random bytes. About half of the blocks with at least 4 bytes then get the
    // fixed four-byte prefix written at their start.
    juce::MemoryBlock block ((size_t) rng.nextInt (300));
    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char) rng.nextInt (256);
    if (rng.nextBool() && block.getSize() >= 4)
        block.copyFrom ("VC2!", 0, 4);
    return block;
}

juce::MemoryBlock mutate (const std::vector<juce::MemoryBlock>& seeds, juce::Random& rng)
{
    // One block in ten is fully random; the rest are copies of a seed with one to three damage
    // steps.
    if (rng.nextInt (10) == 0)
        return randomBlock (rng);

    auto block = seeds[(size_t) rng.nextInt ((int) seeds.size())];
    for (int n = 1 + rng.nextInt (3); --n >= 0;)
    {
        switch (rng.nextInt (8))
        {
            // Truncates the block to a random length from 0 up to its full size.
            case 0: block.setSize ((size_t) rng.nextInt ((int) block.getSize() + 1)); break;
            case 1: flipBits (block, rng); break;
            case 2: garbleText (block, rng); break;
            case 3: setStoredLength (block, rng); break;
            case 4: splice (block, rng); break;
            // Choices 5 to 7 all land here, so digit changes make up three of the eight steps.
            default: changeDigits (block, rng); break;
        }
    }
    return block;
}

TEST (StateFuzz, DamagedBlocksNeverCrashOrCorruptParameters)
{
    const auto seeds = seedBlocks();
    // A fixed seed lets a reported iteration number be replayed.
    juce::Random rng (20261213);

    CorvaneProcessor p;
    constexpr int blockSize = 64;
    p.prepareToPlay (48000.0, blockSize);
    // Sized from the output channels at preparation time and reused for every processed block.
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;

    const int iterations = fuzzIterations();
    // A completed restore replaces the state, which the session model reports.
    struct RestoreCounter : SessionModel::Listener
    {
        void sessionChanged() override { ++changes; }
        int changes = 0;
    } restored;
    p.getSession().addListener (&restored);

    int completed = 0;
    for (int i = 0; i < iterations; ++i)
    {
        const auto block = mutate (seeds, rng);
        p.setStateInformation (block.getData(), (int) block.getSize());
        // Every restore, whether it finishes or is rejected, must clear the applying flag before
        // setStateInformation returns.
        ASSERT_FALSE (p.getSession().isApplyingState()) << "iteration " << i;
        // A change notification marks this block as restored. The count is then reset so the next
        // block starts from zero.
        if (restored.changes > 0)
            ++completed;
        restored.changes = 0;

        for (auto* param : p.getParameters())
            ASSERT_TRUE (std::isfinite (param->getValue())) << "iteration " << i << " " << param->getName (64);

        // Whatever configuration was restored, the block loop must run and stay finite.
        if (i % 16 == 0)
        {
            // Every sixteenth block (625 of the default 10000) runs the audio path with the
            // restored configuration on a cleared buffer.
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                ASSERT_TRUE (std::isfinite (buffer.getMagnitude (ch, 0, blockSize))) << "iteration " << i;

            juce::MemoryBlock saved;
            // The state saved after any restore must read back as a Parameters block.
            p.getStateInformation (saved);
            ASSERT_NE (StateBlock::read (saved.getData(), (int) saved.getSize(), "Parameters"), nullptr)
                << "iteration " << i;
        }
    }

    p.releaseResources();

    // The mutations must leave enough blocks readable to exercise the migration and restore.
    p.getSession().removeListener (&restored);
    // With the default 10000 iterations this needs more than 2000 completed restores.
    EXPECT_GT (completed, iterations / 5);
    std::cout << "[ fuzz     ] " << completed << " of " << iterations << " blocks restored" << std::endl;
}
} // namespace
