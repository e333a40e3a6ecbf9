#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The seven ways of panning objects onto a loudspeaker layout, in the order sessions store them.
enum class Panner : std::uint8_t
{
    ambisonics,
    constantPower,
    dbap,
    knn,
    mdap,
    vbap,
    vbip
};

// The five ways of placing objects between two stereo channels, in the order sessions store them.
enum class StereoEncoding : std::uint8_t
{
    equalPower,
    stereoVbap,
    xyPair,
    msEncode,
    blumlein
};

// The user's names, by enumerator.
inline constexpr std::array<const char*, 7> pannerNames { "Ambisonics", "Constant Power", "DBAP", "KNN",
                                                          "MDAP",       "VBAP",           "VBIP" };
inline constexpr std::array<const char*, 5> stereoEncodingNames { "Equal Power", "Stereo VBAP", "XY Pair", "MS Encode",
                                                                  "Blumlein" };
inline constexpr int numPanners = (int) pannerNames.size();
inline constexpr int numStereoEncodings = (int) stereoEncodingNames.size();
static_assert ((int) Panner::vbip == numPanners - 1 && (int) StereoEncoding::blumlein == numStereoEncodings - 1);

constexpr const char* nameOf (Panner p) noexcept
{
    return pannerNames[(std::size_t) p];
}

constexpr const char* nameOf (StereoEncoding e) noexcept
{
    return stereoEncodingNames[(std::size_t) e];
}

// The session's choice of how objects are placed on the output: a loudspeaker panner or a
// stereo encoding, one setting for both families. Binaural and Ambisonic outputs use neither
// and keep whichever is chosen.
//
// Sessions, presets, the renderer's command line and the editor's menus store it as one index:
// the panners 0..6, then the stereo encodings 7..11. That index is only read and written at
// those boundaries.
class RenderAlgorithm
{
public:
    // Constant power, a new session's choice.
    constexpr RenderAlgorithm() noexcept = default;
    constexpr RenderAlgorithm (Panner p) noexcept : member ((std::uint8_t) p) {}
    constexpr RenderAlgorithm (StereoEncoding e) noexcept : stereo (true), member ((std::uint8_t) e) {}

    constexpr bool isStereoEncoding() const noexcept { return stereo; }

    // The panner on a loudspeaker layout. A stereo encoding there stands for the panner nearest
    // to it in the stored order (VBIP), as a stored index has always been clamped.
    constexpr Panner panner() const noexcept { return stereo ? Panner::vbip : (Panner) member; }

    // The encoding on a stereo output; a panner there stands for the first one (Equal Power).
    constexpr StereoEncoding stereoEncoding() const noexcept
    {
        return stereo ? (StereoEncoding) member : StereoEncoding::equalPower;
    }

    constexpr const char* name() const noexcept
    {
        return stereo ? nameOf ((StereoEncoding) member) : nameOf ((Panner) member);
    }

    //==============================================================================
    static constexpr int numStoredIndices = numPanners + numStereoEncodings;

    constexpr int storedIndex() const noexcept { return stereo ? numPanners + member : member; }

    // Any stored integer, clamped to 0..11 (states, presets and peers carry any value).
    static constexpr RenderAlgorithm fromStoredIndex (int index) noexcept
    {
        if (index >= numPanners)
            return index - numPanners < numStereoEncodings ? (StereoEncoding) (index - numPanners)
                                                           : StereoEncoding::blumlein;
        return index < 0 ? Panner::ambisonics : (Panner) index;
    }

    // Friends, so a Panner or StereoEncoding on either side compares too.
    friend constexpr bool operator== (RenderAlgorithm a, RenderAlgorithm b) noexcept
    {
        return a.stereo == b.stereo && a.member == b.member;
    }
    friend constexpr bool operator!= (RenderAlgorithm a, RenderAlgorithm b) noexcept { return ! (a == b); }

private:
    bool stereo = false;
    std::uint8_t member = (std::uint8_t) Panner::constantPower;
};

static_assert (RenderAlgorithm().storedIndex() == 1 &&
               RenderAlgorithm (StereoEncoding::equalPower).storedIndex() == 7 &&
               RenderAlgorithm::numStoredIndices == 12);
