#pragma once

#include "vocabulary/RenderAlgorithm.h"

// The settings kept beside the parameters that the audio thread renders with. The session
// model owns them and publishes one copy whenever one changes; the block loop reads that copy
// once per block. Every value is already within its range.
struct SessionSettings
{
    RenderAlgorithm algorithm;
    int hrtfProfile = 0;  // 0 parametric ("Simple"), 1..5 the embedded data sets, 6 a custom set
    int outputFormat = 0; // OutputFormat id, the format asked for (the host's bus may not carry it)
    int inputFormat = 1;  // 0 mono, 1 stereo

    constexpr bool operator== (const SessionSettings& other) const noexcept
    {
        return inputFormat == other.inputFormat && outputFormat == other.outputFormat && algorithm == other.algorithm &&
            hrtfProfile == other.hrtfProfile;
    }
    constexpr bool operator!= (const SessionSettings& other) const noexcept { return ! (*this == other); }
};

// The same settings as a session stores them (its state, its undo snapshots, the migrations of
// earlier layouts): plain indices, any integer until the session model clamps them.
struct StoredSessionSettings
{
    int algorithm = SessionSettings {}.algorithm.storedIndex();
    int hrtfProfile = SessionSettings {}.hrtfProfile;
    int outputFormat = SessionSettings {}.outputFormat;
    int inputFormat = SessionSettings {}.inputFormat;

    static constexpr StoredSessionSettings of (const SessionSettings& s) noexcept
    {
        return { s.algorithm.storedIndex(), s.hrtfProfile, s.outputFormat, s.inputFormat };
    }

    constexpr bool operator== (const StoredSessionSettings& other) const noexcept
    {
        return algorithm == other.algorithm && hrtfProfile == other.hrtfProfile && outputFormat == other.outputFormat &&
            inputFormat == other.inputFormat;
    }
};
