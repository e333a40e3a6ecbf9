#include "state/CustomHrtfFile.h"

#include "spatial/BinauralRenderer.h"
#include "spatial/SofaSetCheck.h"
#include "state/ContentHash.h"
#include "state/RegularFile.h"

CustomHrtfFile::Result CustomHrtfFile::read (const juce::File& file, double sampleRate, const Conditions& conditions)
{
    Result result;
    result.path = file.getFullPathName();
    const auto refuse = [&result] (const juce::String& why) {
        result.hash = {};
        result.problem = "cannot use " + result.path + " as an HRTF set: " + why;
        return result;
    };
    const auto stopped = [&conditions] { return conditions.shouldStop != nullptr && conditions.shouldStop(); };

    auto contents = RegularFile::read (file, maximumBytes);
    if (contents.problem.isNotEmpty())
        return refuse (contents.problem);
    if (stopped())
        return refuse (conditions.stopped);

    // Hashed before anything parses the bytes: a session's file that now holds something else
    // never reaches the parser, however it was made.
    result.hash = ContentHash::sha256 (contents.data.getData(), contents.data.getSize());
    if (conditions.expectedHash.has_value() && result.hash != *conditions.expectedHash)
        return refuse ("it holds another file than the one this session was saved with");
    if (stopped())
        return refuse (conditions.stopped);

    if (const auto problem = SofaSetCheck::problemWith (contents.data.getData(), contents.data.getSize(), sampleRate);
        problem.isNotEmpty())
        return refuse (problem);
    if (stopped())
        return refuse (conditions.stopped);

    if (! BinauralRenderer::loadsAt (contents.data.getData(), contents.data.getSize(), sampleRate))
        return refuse ("its responses cannot be prepared at " + juce::String (sampleRate, 0) + " Hz");
    if (stopped())
        return refuse (conditions.stopped);

    result.data = std::make_shared<const juce::MemoryBlock> (std::move (contents.data));
    return result;
}
