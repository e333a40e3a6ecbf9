#pragma once

#include "spatial/VBAPTriangleIndex.h"
#include "spatial/Vector3.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// Loudspeaker layout data handed to the panning algorithms. Angles are radians: azimuth 0
// straight ahead, positive to the listener's left; elevation positive upwards.
struct SpeakerPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    int channel = 0; // output channel that feeds this speaker
    // What a host's bus calls this speaker; the bus channel of this type feeds it.
    juce::AudioChannelSet::ChannelType type = juce::AudioChannelSet::unknown;
};

struct SpeakerLayout
{
    static constexpr int maxSpeakers = 16;

    int numSpeakers = 0; // the LFE is not a speaker
    int lfeChannel = -1;
    int numChannels = 0;
    std::array<SpeakerPosition, maxSpeakers> speakers {};
};

// One speaker triple of a layout with height: the inverse of the matrix whose columns are
// the three speakers' unit vectors. Row r dotted with a source vector gives speaker r's gain.
struct VBAPTriangle
{
    std::array<int, 3> speakers {};
    std::array<float, 9> inverse {};
    // Whether VBAP may choose this triple: true for the faces of the layout's hull, except
    // where one overlaps an earlier face on the same plane (their gain sums tie there).
    bool candidate = true;
};

// Where a format's channels go in the host's bus: format channel c is bus channel busChannel[c]
// when the bus is busWidth channels wide, and channel c of any other bus.
struct ChannelMap
{
    static constexpr int maxChannels = 64;

    ChannelMap() noexcept
    {
        for (int c = 0; c < maxChannels; ++c)
            busChannel[(size_t) c] = c;
    }

    int busWidth = 0;
    std::array<int, maxChannels> busChannel;
};

// Everything the audio thread needs of the active output format, filled off the audio thread.
struct LayoutSlot
{
    static constexpr int shChannels = 16; // third-order decoding

    int format = 0;
    SpeakerLayout layout;
    std::array<std::array<float, shChannels>, SpeakerLayout::maxSpeakers> shDecodeMatrix {};
    int shDecodeRows = 0;
    std::vector<VBAPTriangle> triangles;
    VBAPTriangleIndex triangleIndex; // built with the triangles
    // Each speaker's unit vector (Vector3::fromAngles of its angles), for the nearest-speaker
    // fallback, which would otherwise turn every speaker's angles into a vector per call.
    std::array<Vector3, SpeakerLayout::maxSpeakers> speakerVectors {};
    ChannelMap channels; // for the host's bus the format was activated on
};

// What computeGains reads of the active slot, built once per block.
struct LayoutContext
{
    const SpeakerLayout* layout = nullptr;
    const std::vector<VBAPTriangle>* triangles = nullptr;
    const float* shDecodeMatrix = nullptr; // row-major, LayoutSlot::shChannels floats per row
    int shDecodeRows = 0;
    const VBAPTriangleIndex* triangleIndex = nullptr; // optional: without it VBAP scans every triangle
    const Vector3* speakerVectors = nullptr;          // optional: without them they are computed per call

    static LayoutContext of (const LayoutSlot& slot) noexcept
    {
        return { &slot.layout,      &slot.triangles,     slot.shDecodeMatrix[0].data(),
                 slot.shDecodeRows, &slot.triangleIndex, slot.speakerVectors.data() };
    }
};
