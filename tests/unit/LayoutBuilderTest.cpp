/*
 * Checks LayoutBuilder against hand-written tables and against values the tests recompute
 * themselves. The areas covered are each loudspeaker format's channel count, LFE channel and
 * speaker directions; the speakerless formats; how a requested format is resolved for a bus width;
 * the regularised spherical-harmonic decode matrix; the VBAP triangle sets with their inverses and
 * candidate flags; and how format channels are mapped onto JUCE buses. Built slots come from
 * slotFor and the loudspeaker formats from speakerFormats, so each test compares a whole built
 * slot with an independent computation.
 */
#include "SpatialTestSupport.h"

#include "spatial/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace spatialtest;

namespace
{
// One expected speaker: the output channel it drives and its direction in degrees, converted to
// radians before comparing with the builder's stored floats.
struct Speaker
{
    int channel;
    float az, el; // degrees
};

// The expected layout of one format; lfe is -1 when the format has no LFE channel, which the test
// cross-checks against hasLFE.
struct LayoutCase
{
    OutputFormat format;
    // Counts the LFE channel too, so with an LFE it is one more than the speaker count (7.1.4: 12
    // channels, 11 speakers).
    int numChannels;
    int lfe;
    // In the exact order the builder must store them; channel numbers skip the LFE, so 5.1 lists
    // channels 0, 1, 2, 4, 5 around LFE channel 3.
    std::vector<Speaker> speakers;
};

// The eleven 7.1.4 speakers without LFE channel 3, shared as the start of the 7.1.6 row.
const std::vector<Speaker> base714 = { { 0, 30, 0 },   { 1, -30, 0 },   { 2, 0, 0 },     { 4, 90, 0 },
                                       { 5, -90, 0 },  { 6, 135, 0 },   { 7, -135, 0 },  { 8, 45, 45 },
                                       { 9, -45, 45 }, { 10, 135, 45 }, { 11, -135, 45 } };

// Both vectors are taken by value, so appending to s returns an extended copy and leaves base714
// as it was.
std::vector<Speaker> with (std::vector<Speaker> s, std::vector<Speaker> more)
{
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

// One row per loudspeaker format, with speaker rows in the order the builder must store them.
const std::vector<LayoutCase> layoutCases = {
    { OutputFormat::quadraphonic, 4, -1, { { 0, 45, 0 }, { 1, -45, 0 }, { 2, 135, 0 }, { 3, -135, 0 } } },
    { OutputFormat::surround50, 5, -1, { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 3, 110, 0 }, { 4, -110, 0 } } },
    { OutputFormat::surround51, 6, 3, { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 4, 110, 0 }, { 5, -110, 0 } } },
    { OutputFormat::surround70,
      7,
      -1,
      { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 3, 90, 0 }, { 4, -90, 0 }, { 5, 135, 0 }, { 6, -135, 0 } } },
    { OutputFormat::surround71,
      8,
      3,
      { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 4, 90, 0 }, { 5, -90, 0 }, { 6, 135, 0 }, { 7, -135, 0 } } },
    { OutputFormat::surround91,
      10,
      3,
      { { 0, 30, 0 },
        { 1, -30, 0 },
        { 2, 0, 0 },
        { 4, 90, 0 },
        { 5, -90, 0 },
        { 6, 135, 0 },
        { 7, -135, 0 },
        { 8, 60, 0 },
        { 9, -60, 0 } } },
    { OutputFormat::octaphonic,
      8,
      -1,
      { { 0, 0, 0 },
        { 1, -45, 0 },
        { 2, -90, 0 },
        { 3, -135, 0 },
        { 4, 180, 0 },
        { 5, 135, 0 },
        { 6, 90, 0 },
        { 7, 45, 0 } } },
    { OutputFormat::atmos512,
      8,
      3,
      { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 4, 110, 0 }, { 5, -110, 0 }, { 6, 90, 45 }, { 7, -90, 45 } } },
    { OutputFormat::atmos514,
      10,
      3,
      { { 0, 30, 0 },
        { 1, -30, 0 },
        { 2, 0, 0 },
        { 4, 110, 0 },
        { 5, -110, 0 },
        { 6, 45, 45 },
        { 7, -45, 45 },
        { 8, 135, 45 },
        { 9, -135, 45 } } },
    { OutputFormat::atmos712,
      10,
      3,
      { { 0, 30, 0 },
        { 1, -30, 0 },
        { 2, 0, 0 },
        { 4, 90, 0 },
        { 5, -90, 0 },
        { 6, 135, 0 },
        { 7, -135, 0 },
        { 8, 90, 45 },
        { 9, -90, 45 } } },
    { OutputFormat::atmos714, 12, 3, base714 },
    { OutputFormat::atmos716, 14, 3, with (base714, { { 12, 90, 45 }, { 13, -90, 45 } }) },
    { OutputFormat::atmos914,
      14,
      3,
      { { 0, 30, 0 },
        { 1, -30, 0 },
        { 2, 0, 0 },
        { 4, 90, 0 },
        { 5, -90, 0 },
        { 6, 135, 0 },
        { 7, -135, 0 },
        { 8, 60, 0 },
        { 9, -60, 0 },
        { 10, 45, 45 },
        { 11, -45, 45 },
        { 12, 135, 45 },
        { 13, -135, 45 } } },
    { OutputFormat::atmos916,
      16,
      3,
      { { 0, 30, 0 },
        { 1, -30, 0 },
        { 2, 0, 0 },
        { 4, 90, 0 },
        { 5, -90, 0 },
        { 6, 135, 0 },
        { 7, -135, 0 },
        { 8, 60, 0 },
        { 9, -60, 0 },
        { 10, 45, 45 },
        { 11, -45, 45 },
        { 12, 90, 45 },
        { 13, -90, 45 },
        { 14, 135, 45 },
        { 15, -135, 45 } } },
    { OutputFormat::hollowfield131,
      14,
      13,
      { { 0, 0, 0 },
        { 1, -45, 0 },
        { 2, -90, 0 },
        { 3, -135, 0 },
        { 4, 180, 0 },
        { 5, 135, 0 },
        { 6, 90, 0 },
        { 7, 45, 0 },
        { 8, -45, 45 },
        { 9, -135, 45 },
        { 10, 135, 45 },
        { 11, 45, 45 },
        { 12, 0, 90 } } },
};
} // namespace

TEST (LayoutBuilder, SpeakerTablesChannelsAndLfe)
{
    for (const auto& c : layoutCases)
    {
        // Labels every failure inside the loop with the format's display name.
        SCOPED_TRACE (outputFormatInfo ((int) c.format).displayName);
        const SpeakerLayout layout = LayoutBuilder::speakerLayout (c.format);
        EXPECT_EQ (layout.numChannels, c.numChannels);
        // Cross-checks the builder against the outputFormatInfo table, so the two tables cannot
        // drift apart.
        EXPECT_EQ (layout.numChannels, outputFormatInfo ((int) c.format).numChannels);
        EXPECT_EQ (layout.lfeChannel, c.lfe);
        // An LFE channel must exist exactly when the format info says hasLFE.
        EXPECT_EQ (layout.lfeChannel >= 0, outputFormatInfo ((int) c.format).hasLFE);
        // ASSERT stops this format before the loop below reads expected speakers that do not
        // exist.
        ASSERT_EQ (layout.numSpeakers, (int) c.speakers.size());
        for (size_t s = 0; s < c.speakers.size(); ++s)
        {
            EXPECT_EQ (layout.speakers[s].channel, c.speakers[s].channel);
            // Degrees become radians in double, then float; EXPECT_FLOAT_EQ allows a few ULPs of
            // difference.
            EXPECT_FLOAT_EQ (layout.speakers[s].azimuth, (float) (c.speakers[s].az * 3.14159265358979323846 / 180.0));
            EXPECT_FLOAT_EQ (layout.speakers[s].elevation, (float) (c.speakers[s].el * 3.14159265358979323846 / 180.0));
        }
        // Entries past the last real speaker, up to maxSpeakers, must stay zeroed.
        for (size_t s = c.speakers.size(); s < SpeakerLayout::maxSpeakers; ++s)
        {
            EXPECT_EQ (layout.speakers[s].channel, 0);
            EXPECT_EQ (layout.speakers[s].azimuth, 0.0f);
        }
    }
}

TEST (LayoutBuilder, SpeakerlessFormats)
{
    // Ambisonic order N needs (N+1)^2 channels: orders 1, 3 and 6 give 4, 16 and 49.
    const std::pair<OutputFormat, int> cases[] = { { OutputFormat::binaural, 2 },
                                                   { OutputFormat::stereo, 2 },
                                                   { OutputFormat::ambisonic1, 4 },
                                                   { OutputFormat::ambisonic3, 16 },
                                                   { OutputFormat::ambisonic6, 49 } };
    for (const auto& [format, channels] : cases)
    {
        const LayoutSlot slot = slotFor (format);
        EXPECT_EQ (slot.format, (int) format);
        EXPECT_EQ (slot.layout.numSpeakers, 0);
        EXPECT_EQ (slot.layout.lfeChannel, -1);
        EXPECT_EQ (slot.layout.numChannels, channels);
        // No speakers means no decode rows and no VBAP triangles.
        EXPECT_EQ (slot.shDecodeRows, 0);
        EXPECT_TRUE (slot.triangles.empty());
    }
}

// Pins the stored single-precision values: 30, 110 and 135 degrees give 0.5235988, 1.9198624 and
// 2.3561945 radians.
TEST (LayoutBuilder, StoredAnglesAreSinglePrecisionRadians)
{
    const SpeakerLayout layout = LayoutBuilder::speakerLayout (OutputFormat::surround50);
    EXPECT_FLOAT_EQ (layout.speakers[0].azimuth, 0.5235988f);
    EXPECT_FLOAT_EQ (layout.speakers[3].azimuth, 1.9198624f);
    EXPECT_FLOAT_EQ (LayoutBuilder::speakerLayout (OutputFormat::quadraphonic).speakers[2].azimuth, 2.3561945f);
}

TEST (LayoutBuilder, ResolveOutputFormat)
{
    // A requested format index, the available bus width and the format that must result.
    struct Case
    {
        int requested, channels;
        OutputFormat expected;
    };
    // The rows pin that request 12 with 9 channels still gives surround71, and with 3 gives
    // binaural. They also show that 48 channels keep atmos916 while 49 switch to ambisonic6, and
    // that out-of-range requests such as -5 and 99 still resolve to a format.
    const Case cases[] = {
        { 0, 2, OutputFormat::binaural },         { 1, 2, OutputFormat::stereo },
        { 1, 1, OutputFormat::stereo },           { 0, 1, OutputFormat::binaural },
        { 2, 4, OutputFormat::quadraphonic },     { 4, 4, OutputFormat::quadraphonic },
        { 12, 2, OutputFormat::binaural },        { 12, 3, OutputFormat::binaural },
        { 12, 5, OutputFormat::surround50 },      { 12, 6, OutputFormat::surround51 },
        { 12, 7, OutputFormat::surround70 },      { 12, 8, OutputFormat::surround71 },
        { 12, 9, OutputFormat::surround71 },      { 13, 10, OutputFormat::surround91 },
        { 13, 11, OutputFormat::surround91 },     { 13, 12, OutputFormat::atmos714 },
        { 13, 13, OutputFormat::atmos714 },       { 15, 14, OutputFormat::atmos716 },
        { 15, 15, OutputFormat::atmos716 },       { 22, 16, OutputFormat::atmos916 },
        { 22, 48, OutputFormat::atmos916 },       { 22, 49, OutputFormat::ambisonic6 },
        { 19, 16, OutputFormat::ambisonic3 },     { 8, 8, OutputFormat::octaphonic },
        { 16, 14, OutputFormat::hollowfield131 }, { -5, 1, OutputFormat::binaural },
        { 99, 64, OutputFormat::ambisonic6 },     { 99, 20, OutputFormat::atmos916 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LayoutBuilder::resolveOutputFormat (c.requested, c.channels), c.expected)
            << "requested " << c.requested << " with " << c.channels << " channels";
}

// Checks the product with Y^T instead of inverting a matrix in the test; Y holds the 16
// third-order ACN values at each speaker direction.
TEST (LayoutBuilder, DecodeMatrixSolvesRegularisedLeastSquares)
{
    // D = Y^T (Y Y^T + 0.01 I)^-1, so D (Y Y^T + 0.01 I) = Y^T.
    for (auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        const int n = slot.layout.numSpeakers;
        // Every loudspeaker format needs one decode row per speaker, checked before the horizontal
        // ones are skipped.
        ASSERT_EQ (slot.shDecodeRows, n);
        if (! outputFormatInfo ((int) format).hasHeight)
            continue;

        SCOPED_TRACE (outputFormatInfo ((int) format).displayName);
        // Fixed 16 by 16 and zero-filled, so speaker columns past n contribute nothing; the
        // largest table layout has 15 speakers.
        double y[16][16] {};
        for (int k = 0; k < 16; ++k)
            for (int s = 0; s < n; ++s)
                y[k][s] =
                    evalSH (k, slot.layout.speakers[(size_t) s].azimuth, slot.layout.speakers[(size_t) s].elevation);

        for (int s = 0; s < n; ++s)
            for (int k = 0; k < 16; ++k)
            {
                double sum = 0.0;
                for (int j = 0; j < 16; ++j)
                {
                    // Accumulates element (j, k) of Y Y^T + 0.01 I, with the 0.01 ridge only on
                    // the diagonal.
                    double a = j == k ? 0.01 : 0.0;
                    for (int t = 0; t < n; ++t)
                        a += y[j][t] * y[k][t];
                    // Summing D[s][j] times that element over j gives element (s, k) of D (Y Y^T +
                    // 0.01 I).
                    sum += slot.shDecodeMatrix[(size_t) s][(size_t) j] * a;
                }
                // Must match Y^T[s][k], the value of ACN k at speaker s, within 2e-3.
                EXPECT_NEAR (sum, y[k][s], 2e-3) << "speaker " << s << " ACN " << k;
            }
    }
}

// Speakers all at elevation 0 lie in one plane, so no triple of them can span a cone.
TEST (LayoutBuilder, HorizontalLayoutsHaveNoTriangles)
{
    for (auto format : speakerFormats())
    {
        if (outputFormatInfo ((int) format).hasHeight)
            continue;
        EXPECT_TRUE (slotFor (format).triangles.empty()) << outputFormatInfo ((int) format).displayName;
    }
}

TEST (LayoutBuilder, TrianglesAreAllNonDegenerateTriplesWithInverses)
{
    for (auto format : speakerFormats())
    {
        if (! outputFormatInfo ((int) format).hasHeight)
            continue;
        SCOPED_TRACE (outputFormatInfo ((int) format).displayName);
        const LayoutSlot slot = slotFor (format);
        const auto& layout = slot.layout;

        // Every ascending triple i < j < k that is not nearly coplanar, in loop order, since
        // slot.triangles is compared with it entry by entry.
        std::vector<std::array<int, 3>> expected;
        for (int i = 0; i < layout.numSpeakers; ++i)
            for (int j = i + 1; j < layout.numSpeakers; ++j)
                for (int k = j + 1; k < layout.numSpeakers; ++k)
                {
                    const auto a = speakerVector (layout, i), b = speakerVector (layout, j),
                               c = speakerVector (layout, k);
                    // The scalar triple product of three unit vectors is the volume they span;
                    // three speakers at elevation 0 give 0 and are left out.
                    if (std::abs (a.dot (b.cross (c))) >= 0.01f)
                        expected.push_back ({ i, j, k });
                }
        // ASSERT keeps the loop below within both vectors.
        ASSERT_EQ (slot.triangles.size(), expected.size());

        for (size_t t = 0; t < expected.size(); ++t)
        {
            const auto& tri = slot.triangles[t];
            EXPECT_EQ (tri.speakers, expected[t]);
            // inverse x [columns = speaker vectors] = identity
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                {
                    const auto v = speakerVector (layout, tri.speakers[(size_t) c]);
                    // Row r of the row-major 3 by 3 inverse times speaker vector c must give the
                    // identity within 1e-4.
                    const float dot = tri.inverse[(size_t) (3 * r)] * v.x + tri.inverse[(size_t) (3 * r + 1)] * v.y +
                        tri.inverse[(size_t) (3 * r + 2)] * v.z;
                    EXPECT_NEAR (dot, r == c ? 1.0f : 0.0f, 1e-4f);
                }
        }
    }
}

// Triples of one plane tie in VBAP's gain sum; the candidates must still reach every
// direction the triples reach, with the same least sum, and never two of them overlap there.
TEST (LayoutBuilder, CandidateTriplesTileTheLayoutOnce)
{
    for (auto format : speakerFormats())
    {
        const LayoutSlot slot = slotFor (format);
        if (slot.triangles.empty())
            continue;
        SCOPED_TRACE (outputFormatInfo ((int) format).displayName);

        // Counts triples whose candidate flag is cleared.
        int dropped = 0;
        for (const auto& t : slot.triangles)
            dropped += t.candidate ? 0 : 1;
        EXPECT_GT (dropped, 0); // every height layout has four speakers on some plane

        for (const auto& src : randomDirections (3000, 0.0f, 90.0f, 5))
        {
            const Vector3 p = Vector3::fromAngles (src.azimuth, src.elevation);
            // Each triple's least raw gain and gain sum at p.
            std::vector<std::pair<double, double>> raw;
            // 1e9 marks that no triple holds p; the ASSERT below requires at least one.
            double leastOfAll = 1e9, leastOfCandidates = 1e9;
            for (const auto& t : slot.triangles)
            {
                double least = 1e9, sum = 0.0;
                for (size_t r = 0; r < 3; ++r)
                {
                    // Raw gain r is row r of the inverse times p; p lies in a triple's cone
                    // exactly when all three gains are non-negative.
                    const double g = (double) t.inverse[3 * r] * p.x + (double) t.inverse[3 * r + 1] * p.y +
                        (double) t.inverse[3 * r + 2] * p.z;
                    least = std::min (least, g);
                    sum += g;
                }
                raw.emplace_back (least, sum);
                // The -1e-6 slack lets directions on an edge or at a speaker count as held.
                if (least < -1e-6)
                    continue;
                // Both "least" values hold the smallest gain sum, not the smallest gain, among
                // triples holding p.
                leastOfAll = std::min (leastOfAll, sum);
                if (t.candidate)
                    leastOfCandidates = std::min (leastOfCandidates, sum);
            }
            ASSERT_LT (leastOfAll, 1e9);
            // Candidates must reach the same least sum within 1e-5, so clearing the other flags
            // loses no direction.
            EXPECT_NEAR (leastOfCandidates, leastOfAll, 1e-5) << src.azimuth << " " << src.elevation;

            int inside = 0; // candidates with the least sum that hold p strictly inside
            // Strictly inside means every raw gain is above 1e-4, which excludes points on shared
            // edges; two such candidates at the least sum would overlap.
            for (size_t t = 0; t < raw.size(); ++t)
                if (slot.triangles[t].candidate && raw[t].first > 1e-4 && raw[t].second < leastOfAll + 1e-5)
                    ++inside;
            EXPECT_LE (inside, 1) << src.azimuth << " " << src.elevation;
        }
    }
}

// The 25 kept triples are exactly those containing one or both of the two elevated speakers.
TEST (LayoutBuilder, FivePointOneTwoKeepsEveryTripleWithAHeightSpeaker)
{
    // Seven speakers: 35 triples, of which the 10 all-horizontal ones are coplanar.
    EXPECT_EQ (slotFor (OutputFormat::atmos512).triangles.size(), 25u);
}

TEST (LayoutBuilder, ChannelMapPutsEachChannelOnTheBusChannelOfItsType)
{
    using Set = juce::AudioChannelSet;
    // Every loudspeaker format on the set of its own channel types, in JUCE's order of types.
    for (auto format : speakerFormats())
    {
        SCOPED_TRACE (outputFormatInfo ((int) format).displayName);
        // The JUCE channel type of each format channel; none may be unknown.
        const auto types = LayoutBuilder::channelTypes (format);
        const int width = outputFormatInfo ((int) format).numChannels;
        juce::Array<Set::ChannelType> named;
        for (int c = 0; c < width; ++c)
        {
            ASSERT_NE (types[(size_t) c], Set::unknown) << c;
            named.add (types[(size_t) c]);
        }
        // A set built from the types shrinks when two channels share a type, which the size check
        // catches.
        const auto bus = Set::channelSetWithChannels (named);
        ASSERT_EQ (bus.size(), width) << "two channels of one type";
        // busChannel[c] is the bus index that format channel c is written to.
        const auto map = LayoutBuilder::channelMap (format, bus);
        EXPECT_EQ (map.busWidth, width);
        // Whatever JUCE's own ordering, the bus channel a format channel lands on must carry that
        // channel's type.
        for (int c = 0; c < width; ++c)
            EXPECT_EQ (bus.getTypeOfChannel (map.busChannel[(size_t) c]), types[(size_t) c]) << c;
    }

    struct Case
    {
        const char* name;
        OutputFormat format;
        Set bus;
        // The expected list runs over the whole bus width, not just the format's channels.
        std::vector<int> expected; // bus channel of each format channel
    };
    // Fifty discrete channels carry no speaker types, so every channel keeps its own index.
    std::vector<int> identity50 (50);
    for (int c = 0; c < 50; ++c)
        identity50[(size_t) c] = c;
    // Twelve ambisonic ACN types (ACN0 to ACN3, then ACN4 onward) carry no speaker types, so 7.1.4
    // on them maps straight through.
    juce::Array<Set::ChannelType> numbered;
    for (int c = 0; c < 12; ++c)
        numbered.add ((Set::ChannelType) (c < 4 ? Set::ambisonicACN0 + c : Set::ambisonicACN4 + c - 4));
    // Bus channels no format channel takes are filled in order after the mapped ones: quad on 5.1
    // puts channels 0 to 3 on bus 0, 1, 4, 5, then lists the free 2 and 3.
    const Case cases[] = {
        { "7.1.4 on JUCE's 7.1.4",
          OutputFormat::atmos714,
          Set::create7point1point4(),
          { 0, 1, 2, 3, 4, 5, 10, 11, 6, 7, 8, 9 } },
        { "9.1.6 on JUCE's 9.1.6",
          OutputFormat::atmos916,
          Set::create9point1point6(),
          { 0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 6, 7, 14, 15, 8, 9 } },
        { "5.1.4 on JUCE's 7.1.4: the 110-degree surrounds take the first free channels, the sides",
          OutputFormat::atmos514,
          Set::create7point1point4(),
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "Quad on 5.1", OutputFormat::quadraphonic, Set::create5point1(), { 0, 1, 4, 5, 2, 3 } },
        { "5.1 on 7.1", OutputFormat::surround51, Set::create7point1(), { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "binaural on 7.1.4",
          OutputFormat::binaural,
          Set::create7point1point4(),
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "third order on its own set",
          OutputFormat::ambisonic3,
          Set::ambisonic (3),
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
        { "7.1.4 on LV2's discrete ports", OutputFormat::atmos714, Set::discreteChannels (50), identity50 },
        { "7.1.4 on numbered channels",
          OutputFormat::atmos714,
          Set::channelSetWithChannels (numbered),
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };
    for (const auto& c : cases)
    {
        const auto map = LayoutBuilder::channelMap (c.format, c.bus);
        // busWidth must equal the bus size.
        ASSERT_EQ (map.busWidth, (int) c.expected.size()) << c.name;
        for (size_t ch = 0; ch < c.expected.size(); ++ch)
            EXPECT_EQ (map.busChannel[ch], c.expected[ch]) << c.name << ", channel " << ch;
        // Entries past the bus width map to themselves; the last one up to maxChannels is checked.
        EXPECT_EQ (map.busChannel[(size_t) ChannelMap::maxChannels - 1], ChannelMap::maxChannels - 1) << c.name;
    }
}
