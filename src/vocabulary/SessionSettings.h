#pragma once

// The settings kept beside the parameters that the audio thread renders with. The session
// model owns them and publishes one copy whenever one changes; the block loop reads that copy
// once per block. Every value is already within its range.
struct SessionSettings
{
    int algorithm = 1;    // 0..6 loudspeaker panners, 7..11 stereo encodings
    int hrtfProfile = 0;  // 0 parametric ("Simple"), 1..5 the embedded data sets
    int outputFormat = 0; // OutputFormat id, the format asked for (the host's bus may not carry it)
    int inputFormat = 1;  // 0 mono, 1 stereo

    bool operator== (const SessionSettings& other) const noexcept
    {
        return inputFormat == other.inputFormat && outputFormat == other.outputFormat && algorithm == other.algorithm &&
            hrtfProfile == other.hrtfProfile;
    }
    bool operator!= (const SessionSettings& other) const noexcept { return ! (*this == other); }
};
