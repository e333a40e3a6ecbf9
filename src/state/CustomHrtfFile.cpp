/*
 * Reads a user's HRTF set from a file and accepts it only if its bytes pass the set checks and a
 * trial load at the given sample rate. Every refusal names the path and the reason.
 */
#include "state/CustomHrtfFile.h"

#include "spatial/BinauralRenderer.h"
#include "spatial/SofaSetCheck.h"
#include "state/ContentHash.h"
#include "state/RegularFile.h"

CustomHrtfFile::Result CustomHrtfFile::read (const juce::File& file, double sampleRate)
{
    Result result;
    result.path = file.getFullPathName();
    const auto refuse = [&result] (const juce::String& why) {
        result.problem = "cannot use " + result.path + " as an HRTF set: " + why;
        return result;
    };

    auto contents = RegularFile::read (file, maximumBytes);
    if (contents.problem.isNotEmpty())
        return refuse (contents.problem);

    // The set checks run before the trial load, so the trial load only sees bytes that have
    // already passed them.
    if (const auto problem = SofaSetCheck::problemWith (contents.data.getData(), contents.data.getSize(), sampleRate);
        problem.isNotEmpty())
        return refuse (problem);

    if (! BinauralRenderer::loadsAt (contents.data.getData(), contents.data.getSize(), sampleRate))
        return refuse ("its responses cannot be prepared at " + juce::String (sampleRate, 0) + " Hz");

    // The hash is taken over the same bytes that are then moved into the shared block, so hash and
    // data always describe one read.
    result.hash = ContentHash::sha256 (contents.data.getData(), contents.data.getSize());
    result.data = std::make_shared<const juce::MemoryBlock> (std::move (contents.data));
    return result;
}
