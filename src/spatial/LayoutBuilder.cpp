#include "spatial/LayoutBuilder.h"

#include "spatial/SphericalHarmonics.h"
#include "spatial/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace
{
using Set = juce::AudioChannelSet;

// A loudspeaker direction in degrees, and the channel type a host's bus names it by.
struct Direction
{
    double azimuth;
    double elevation;
    Set::ChannelType type;
};

using Ring = std::initializer_list<Direction>;

// Ear-level beds, front left first, shared by the layouts built on them. Sides at 90 degrees are
// JUCE's surround sides and rears at 135 its surround rears, as its VST3, AU and AAX layouts have
// them; the 110-degree surrounds of 5.x are its plain surrounds.
const Ring bed50 { { 30, 0, Set::left },
                   { -30, 0, Set::right },
                   { 0, 0, Set::centre },
                   { 110, 0, Set::leftSurround },
                   { -110, 0, Set::rightSurround } };
const Ring bed70 { { 30, 0, Set::left },
                   { -30, 0, Set::right },
                   { 0, 0, Set::centre },
                   { 90, 0, Set::leftSurroundSide },
                   { -90, 0, Set::rightSurroundSide },
                   { 135, 0, Set::leftSurroundRear },
                   { -135, 0, Set::rightSurroundRear } };
const Ring bed90 { { 30, 0, Set::left },
                   { -30, 0, Set::right },
                   { 0, 0, Set::centre },
                   { 90, 0, Set::leftSurroundSide },
                   { -90, 0, Set::rightSurroundSide },
                   { 135, 0, Set::leftSurroundRear },
                   { -135, 0, Set::rightSurroundRear },
                   { 60, 0, Set::wideLeft },
                   { -60, 0, Set::wideRight } };
// JUCE's octagonal set, front to back: centre, left and right, the wides, the surrounds, rear centre.
const Ring ring8 { { 0, 0, Set::centre },           { -45, 0, Set::right },
                   { -90, 0, Set::wideRight },      { -135, 0, Set::rightSurround },
                   { 180, 0, Set::centreSurround }, { 135, 0, Set::leftSurround },
                   { 90, 0, Set::wideLeft },        { 45, 0, Set::left } };
const Ring topFrontAndRear { { 45, 45, Set::topFrontLeft },
                             { -45, 45, Set::topFrontRight },
                             { 135, 45, Set::topRearLeft },
                             { -135, 45, Set::topRearRight } };
const Ring topSides { { 90, 45, Set::topSideLeft }, { -90, 45, Set::topSideRight } };

// The format's layout: the bed's speakers, then the heights', on consecutive channels that
// skip the LFE channel (-1 for none). Its width is the registry's.
SpeakerLayout makeLayout (OutputFormat format, int lfeChannel, Ring bed, Ring heights = {})
{
    SpeakerLayout layout;
    layout.numChannels = outputFormatInfo ((int) format).numChannels;
    layout.lfeChannel = lfeChannel;
    constexpr double degToRad = 3.14159265358979323846 / 180.0;
    int channel = 0;
    for (const auto ring : { bed, heights })
        for (const auto& d : ring)
        {
            if (layout.numSpeakers >= SpeakerLayout::maxSpeakers)
                break;
            if (channel == lfeChannel)
                ++channel;
            auto& s = layout.speakers[(size_t) layout.numSpeakers++];
            s.channel = channel++;
            s.azimuth = (float) (d.azimuth * degToRad);
            s.elevation = (float) (d.elevation * degToRad);
            s.type = d.type;
        }
    return layout;
}

Vector3 speakerVector (const SpeakerPosition& s) noexcept
{
    return Vector3::fromAngles (s.azimuth, s.elevation);
}

using Point = std::array<double, 3>;

Point operator- (const Point& a, const Point& b) noexcept
{
    return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}

double dot (const Point& a, const Point& b) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Point cross (const Point& a, const Point& b) noexcept
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

using Corners = std::array<Point, 3>;

// True when one edge of `t` has every corner of `other` on its far side or on its line: two
// triangles of one plane share no inner point exactly when an edge of one of them does this.
bool edgeSeparates (const Corners& t, const Corners& other) noexcept
{
    constexpr double onTheLine = 1e-9; // the corners are unit vectors, so the products are O(1)
    for (size_t e = 0; e < 3; ++e)
    {
        const Point& a = t[e];
        const Point edge = t[(e + 1) % 3] - a;
        const Point inward = cross (edge, t[(e + 2) % 3] - a);
        bool separates = true;
        for (const auto& q : other)
            separates = separates && dot (cross (edge, q - a), inward) <= onTheLine;
        if (separates)
            return true;
    }
    return false;
}

// Marks the triples VBAP may choose from. Its smallest-sum rule picks a face of the layout's
// hull, the triple whose plane no speaker lies beyond; any other triple can only tie with
// one, where it touches the hull. Four or more speakers on one plane (the flat faces of 7.1.4
// and its kin) make every triple of the face tie wherever two of them enclose a source, and
// a triple that touches the face along a diagonal ties there too, so float rounding alone
// would pick the answer, differently for neighbouring directions. The ties are settled here,
// once: only hull faces are candidates, and in list order a face triple stays one unless it
// overlaps a candidate before it on the same plane. The earliest triple of a flat face thus
// wins wherever it reaches, and the candidates tile the hull without overlapping (a gap left
// would hold a triple that nothing before it overlaps), so the gains stay continuous across
// each face and into its neighbours. Planes are compared with a tolerance far above the
// rounding of float speaker angles (about 1e-7) and far below the nearest distinct planes of
// any layout (0.037 apart, relatively).
void chooseCandidates (const SpeakerLayout& layout, std::vector<VBAPTriangle>& triangles)
{
    constexpr double samePlane = 1e-5;
    const int numSpeakers = std::min (layout.numSpeakers, SpeakerLayout::maxSpeakers);

    std::array<Point, SpeakerLayout::maxSpeakers> points {};
    for (int s = 0; s < numSpeakers; ++s)
    {
        const Vector3 v = speakerVector (layout.speakers[(size_t) s]);
        points[(size_t) s] = { v.x, v.y, v.z };
    }

    struct Flat
    {
        Corners corners;
        Point plane; // the sum of the inverse's rows: plane . x = 1 on the triple's plane
        double size;
    };
    std::vector<Flat> flats;
    flats.reserve (triangles.size());
    for (const auto& t : triangles)
    {
        const Corners c { points[(size_t) t.speakers[0]], points[(size_t) t.speakers[1]],
                          points[(size_t) t.speakers[2]] };
        const double det = dot (c[0], cross (c[1], c[2]));
        const Point a = cross (c[1], c[2]), b = cross (c[2], c[0]), d = cross (c[0], c[1]);
        const Point plane { (a[0] + b[0] + d[0]) / det, (a[1] + b[1] + d[1]) / det, (a[2] + b[2] + d[2]) / det };
        flats.push_back ({ c, plane, std::sqrt (dot (plane, plane)) });
    }

    std::vector<size_t> kept;
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        const Flat& f = flats[t];
        bool onHull = true;
        for (int s = 0; s < numSpeakers; ++s)
            onHull = onHull && dot (f.plane, points[(size_t) s]) <= 1.0 + samePlane * f.size;
        const auto overlaps = [&f, &flats] (size_t k) {
            const Flat& g = flats[k];
            const Point apart = f.plane - g.plane;
            return std::sqrt (dot (apart, apart)) <= samePlane * std::max (f.size, g.size) &&
                ! edgeSeparates (f.corners, g.corners) && ! edgeSeparates (g.corners, f.corners);
        };
        triangles[t].candidate = onHull && std::none_of (kept.begin(), kept.end(), overlaps);
        if (triangles[t].candidate)
            kept.push_back (t);
    }
}
} // namespace

SpeakerLayout LayoutBuilder::speakerLayout (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::quadraphonic:
            return makeLayout (format, -1,
                               { { 45, 0, Set::left },
                                 { -45, 0, Set::right },
                                 { 135, 0, Set::leftSurround },
                                 { -135, 0, Set::rightSurround } });
        case OutputFormat::surround50: return makeLayout (format, -1, bed50);
        case OutputFormat::surround51: return makeLayout (format, 3, bed50);
        case OutputFormat::surround70: return makeLayout (format, -1, bed70);
        case OutputFormat::surround71: return makeLayout (format, 3, bed70);
        case OutputFormat::surround91: return makeLayout (format, 3, bed90);
        case OutputFormat::octaphonic: return makeLayout (format, -1, ring8);
        case OutputFormat::atmos512: return makeLayout (format, 3, bed50, topSides);
        case OutputFormat::atmos514: return makeLayout (format, 3, bed50, topFrontAndRear);
        case OutputFormat::atmos712: return makeLayout (format, 3, bed70, topSides);
        case OutputFormat::atmos714: return makeLayout (format, 3, bed70, topFrontAndRear);
        case OutputFormat::atmos716:
            return makeLayout (format, 3, bed70,
                               { { 45, 45, Set::topFrontLeft },
                                 { -45, 45, Set::topFrontRight },
                                 { 135, 45, Set::topRearLeft },
                                 { -135, 45, Set::topRearRight },
                                 { 90, 45, Set::topSideLeft },
                                 { -90, 45, Set::topSideRight } });
        case OutputFormat::atmos914: return makeLayout (format, 3, bed90, topFrontAndRear);
        case OutputFormat::atmos916:
            return makeLayout (format, 3, bed90,
                               { { 45, 45, Set::topFrontLeft },
                                 { -45, 45, Set::topFrontRight },
                                 { 90, 45, Set::topSideLeft },
                                 { -90, 45, Set::topSideRight },
                                 { 135, 45, Set::topRearLeft },
                                 { -135, 45, Set::topRearRight } });
        case OutputFormat::hollowfield131:
            return makeLayout (format, 13, ring8,
                               { { -45, 45, Set::topFrontRight },
                                 { -135, 45, Set::topRearRight },
                                 { 135, 45, Set::topRearLeft },
                                 { 45, 45, Set::topFrontLeft },
                                 { 0, 90, Set::topMiddle } });
        case OutputFormat::binaural:
        case OutputFormat::stereo: return makeLayout (format, -1, {});
        case OutputFormat::ambisonic1:
        case OutputFormat::ambisonic2:
        case OutputFormat::ambisonic3:
        case OutputFormat::ambisonic4:
        case OutputFormat::ambisonic5:
        case OutputFormat::ambisonic6: break;
    }
    return makeLayout (format, -1, {});
}

void LayoutBuilder::buildDecodeMatrix (const SpeakerLayout& layout, LayoutSlot& slot)
{
    constexpr int channels = LayoutSlot::shChannels;
    const int numSpeakers = layout.numSpeakers;

    for (auto& row : slot.shDecodeMatrix)
        row.fill (0.0f);
    slot.shDecodeRows = numSpeakers;
    if (numSpeakers <= 0)
        return;

    double y[channels][SpeakerLayout::maxSpeakers] {};
    for (int k = 0; k < channels; ++k)
        for (int s = 0; s < numSpeakers; ++s)
            y[k][s] = evalSH (k, layout.speakers[(size_t) s].azimuth, layout.speakers[(size_t) s].elevation);

    // Augmented [Y Y^T + 0.01 I | I], reduced by Gauss-Jordan with partial pivoting.
    double a[channels][2 * channels] {};
    for (int r = 0; r < channels; ++r)
    {
        for (int c = 0; c < channels; ++c)
        {
            double sum = 0.0;
            for (int s = 0; s < numSpeakers; ++s)
                sum += y[r][s] * y[c][s];
            a[r][c] = sum + (r == c ? 0.01 : 0.0);
        }
        a[r][channels + r] = 1.0;
    }

    for (int col = 0; col < channels; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < channels; ++r)
            if (std::abs (a[r][col]) > std::abs (a[pivot][col]))
                pivot = r;

        // A (near) zero column cannot be reduced; leave it as it is.
        if (std::abs (a[pivot][col]) < 1e-10)
            continue;

        if (pivot != col)
            for (int c = 0; c < 2 * channels; ++c)
                std::swap (a[pivot][c], a[col][c]);

        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 2 * channels; ++c)
            a[col][c] *= scale;

        for (int r = 0; r < channels; ++r)
        {
            if (r == col)
                continue;
            const double factor = a[r][col];
            if (factor != 0.0)
                for (int c = 0; c < 2 * channels; ++c)
                    a[r][c] -= factor * a[col][c];
        }
    }

    for (int s = 0; s < numSpeakers; ++s)
        for (int k = 0; k < channels; ++k)
        {
            double sum = 0.0;
            for (int j = 0; j < channels; ++j)
                sum += y[j][s] * a[j][channels + k];
            slot.shDecodeMatrix[(size_t) s][(size_t) k] = (float) sum;
        }
}

void LayoutBuilder::buildTriangles (const SpeakerLayout& layout, std::vector<VBAPTriangle>& triangles)
{
    triangles.clear();
    const int n = layout.numSpeakers;

    bool hasHeight = false;
    for (int s = 0; s < n; ++s)
        hasHeight = hasHeight || std::abs (layout.speakers[(size_t) s].elevation) > 0.01f;
    if (! hasHeight || n < 3)
        return;

    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
            {
                const Vector3 a = speakerVector (layout.speakers[(size_t) i]);
                const Vector3 b = speakerVector (layout.speakers[(size_t) j]);
                const Vector3 c = speakerVector (layout.speakers[(size_t) k]);

                // L has rows a, b, c; its inverse is adj(L) / det, whose columns are the
                // cross products b x c, c x a, a x b. Row r of the stored matrix is column r.
                const double det = (double) a.dot (b.cross (c));
                if (std::abs (det) < 0.01)
                    continue;

                const Vector3 rows[3] = { b.cross (c), c.cross (a), a.cross (b) };
                VBAPTriangle t;
                t.speakers = { i, j, k };
                for (int r = 0; r < 3; ++r)
                {
                    t.inverse[(size_t) (3 * r + 0)] = (float) (rows[r].x / det);
                    t.inverse[(size_t) (3 * r + 1)] = (float) (rows[r].y / det);
                    t.inverse[(size_t) (3 * r + 2)] = (float) (rows[r].z / det);
                }
                triangles.push_back (t);
            }

    chooseCandidates (layout, triangles);
}

std::array<juce::AudioChannelSet::ChannelType, ChannelMap::maxChannels>
LayoutBuilder::channelTypes (OutputFormat format)
{
    std::array<Set::ChannelType, ChannelMap::maxChannels> types;
    types.fill (Set::unknown);

    const auto& info = outputFormatInfo ((int) format);
    if (info.isAmbisonic)
    {
        // JUCE names ACN 0..35; its numbering skips the types of the top sides (28, 29).
        for (int acn = 0; acn < std::min (info.numChannels, 36); ++acn)
            types[(size_t) acn] =
                (Set::ChannelType) (acn < 4 ? Set::ambisonicACN0 + acn : Set::ambisonicACN4 + acn - 4);
        return types;
    }

    const auto layout = speakerLayout (format);
    if (layout.numSpeakers == 0)
    {
        types[0] = Set::left;
        types[1] = Set::right;
        return types;
    }
    for (int s = 0; s < layout.numSpeakers; ++s)
        types[(size_t) layout.speakers[(size_t) s].channel] = layout.speakers[(size_t) s].type;
    if (layout.lfeChannel >= 0)
        types[(size_t) layout.lfeChannel] = Set::LFE;
    return types;
}

ChannelMap LayoutBuilder::channelMap (OutputFormat format, const juce::AudioChannelSet& bus)
{
    ChannelMap map;
    const int width = std::min (bus.size(), ChannelMap::maxChannels);
    map.busWidth = width;

    const auto types = channelTypes (format);
    std::array<bool, ChannelMap::maxChannels> taken {}, placed {};
    for (int c = 0; c < width; ++c)
    {
        const int index = types[(size_t) c] == Set::unknown ? -1 : bus.getChannelIndexForType (types[(size_t) c]);
        if (index >= 0 && index < width && ! taken[(size_t) index])
        {
            map.busChannel[(size_t) c] = index;
            taken[(size_t) index] = placed[(size_t) c] = true;
        }
    }

    // The rest fill the channels left over, in order: without any of the format's types (the
    // LV2's discrete ports, the renderer's numbered channels) the map is the format's own order.
    int free = 0;
    for (int c = 0; c < width; ++c)
    {
        if (placed[(size_t) c])
            continue;
        while (taken[(size_t) free])
            ++free;
        map.busChannel[(size_t) c] = free;
        taken[(size_t) free] = true;
    }
    return map;
}

void LayoutBuilder::fill (LayoutSlot& slot, OutputFormat format, const juce::AudioChannelSet& bus)
{
    slot.format = (int) format;
    slot.channels = channelMap (format, bus);
    slot.layout = speakerLayout (format);
    buildDecodeMatrix (slot.layout, slot);
    buildTriangles (slot.layout, slot.triangles);
    slot.triangleIndex.build (slot.triangles);
    for (int s = 0; s < SpeakerLayout::maxSpeakers; ++s)
    {
        const auto& speaker = slot.layout.speakers[(size_t) s];
        slot.speakerVectors[(size_t) s] = Vector3::fromAngles (speaker.azimuth, speaker.elevation);
    }
}

OutputFormat LayoutBuilder::resolveOutputFormat (int requestedId, int hostChannels) noexcept
{
    const auto& info = outputFormatInfo (requestedId);
    if (info.id == (int) OutputFormat::binaural || info.isStereo || hostChannels >= info.numChannels)
        return (OutputFormat) info.id;

    if (hostChannels < 4)
        return OutputFormat::binaural;
    if (hostChannels == 4)
        return OutputFormat::quadraphonic;
    if (hostChannels == 5)
        return OutputFormat::surround50;
    if (hostChannels == 6)
        return OutputFormat::surround51;
    if (hostChannels == 7)
        return OutputFormat::surround70;
    if (hostChannels <= 9)
        return OutputFormat::surround71;
    if (hostChannels <= 11)
        return OutputFormat::surround91;
    if (hostChannels <= 13)
        return OutputFormat::atmos714;
    if (hostChannels <= 15)
        return OutputFormat::atmos716;
    return OutputFormat::atmos916;
}
