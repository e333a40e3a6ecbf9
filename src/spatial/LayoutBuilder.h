#pragma once

#include "spatial/OutputFormat.h"
#include "spatial/SpeakerLayout.h"

// Builds the data of an output format that the audio thread reads: the loudspeaker table,
// the third-order decode matrix and the VBAP speaker triples. Message thread only (allocates).
class LayoutBuilder
{
public:
    // Loudspeaker table of a format; speakerless formats give no speakers and no LFE.
    static SpeakerLayout speakerLayout (OutputFormat format);

    // The channel type of each of a format's channels, in the format's own order: its speakers'
    // and the LFE, the Ambisonic channel numbers JUCE names (ACN 0..35), left and right for
    // the two-channel formats; unknown for the rest.
    static std::array<juce::AudioChannelSet::ChannelType, ChannelMap::maxChannels> channelTypes (OutputFormat format);

    // Each channel of the format to the bus channel of its type. The channels whose type the
    // bus lacks take the bus's remaining channels in order, so a bus that names none of them
    // (discrete or numbered channels) keeps the format's own order.
    static ChannelMap channelMap (OutputFormat format, const juce::AudioChannelSet& bus);

    // Fills every field of `slot` for `format` on the host's output bus (none: the format's
    // own channel order).
    static void fill (LayoutSlot& slot, OutputFormat format, const juce::AudioChannelSet& bus = {});

    // Row s of Y^T (Y Y^T + 0.01 I)^-1, Y the 16 x S third-order harmonics of the speakers.
    static void buildDecodeMatrix (const SpeakerLayout& layout, LayoutSlot& slot);

    // Every non-degenerate speaker triple of a layout with height, in lexicographic order;
    // candidates are the faces of their hull, the earliest of overlapping ones on one plane.
    static void buildTriangles (const SpeakerLayout& layout, std::vector<VBAPTriangle>& triangles);

    // The format to activate for a request and the host's output channel count: the request
    // when it fits, else the largest loudspeaker format the channels can carry.
    static OutputFormat resolveOutputFormat (int requestedId, int hostChannels) noexcept;
};
