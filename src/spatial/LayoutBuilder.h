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

    // Fills every field of `slot` for `format`.
    static void fill (LayoutSlot& slot, OutputFormat format);

    // Row s of Y^T (Y Y^T + 0.01 I)^-1, Y the 16 x S third-order harmonics of the speakers.
    static void buildDecodeMatrix (const SpeakerLayout& layout, LayoutSlot& slot);

    // Every non-degenerate speaker triple of a layout with height, in lexicographic order;
    // candidates are the faces of their hull, the earliest of overlapping ones on one plane.
    static void buildTriangles (const SpeakerLayout& layout, std::vector<VBAPTriangle>& triangles);

    // The format to activate for a request and the host's output channel count: the request
    // when it fits, else the largest loudspeaker format the channels can carry.
    static OutputFormat resolveOutputFormat (int requestedId, int hostChannels) noexcept;
};
