#include "spatial/LayoutBuilder.h"

#include "spatial/SphericalHarmonics.h"
#include "spatial/Vector3.h"

#include <cmath>
#include <initializer_list>

namespace
{
struct SpeakerEntry
{
    int channel;
    double azimuthDeg;
    double elevationDeg;
};

// The format's layout; its width is the registry's.
SpeakerLayout makeLayout (OutputFormat format, int lfeChannel, std::initializer_list<SpeakerEntry> entries)
{
    SpeakerLayout layout;
    layout.numChannels = outputFormatInfo ((int) format).numChannels;
    layout.lfeChannel = lfeChannel;
    constexpr double degToRad = 3.14159265358979323846 / 180.0;
    for (const auto& e : entries)
    {
        if (layout.numSpeakers >= SpeakerLayout::maxSpeakers)
            break;
        auto& s = layout.speakers[(size_t) layout.numSpeakers++];
        s.channel = e.channel;
        s.azimuth = (float) (e.azimuthDeg * degToRad);
        s.elevation = (float) (e.elevationDeg * degToRad);
    }
    return layout;
}

Vector3 speakerVector (const SpeakerPosition& s) noexcept
{
    return Vector3::fromAngles (s.azimuth, s.elevation);
}
} // namespace

SpeakerLayout LayoutBuilder::speakerLayout (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::quadraphonic:
            return makeLayout (format, -1, { { 0, 45, 0 }, { 1, -45, 0 }, { 2, 135, 0 }, { 3, -135, 0 } });
        case OutputFormat::surround50:
            return makeLayout (format, -1, { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 3, 110, 0 }, { 4, -110, 0 } });
        case OutputFormat::surround51:
            return makeLayout (format, 3, { { 0, 30, 0 }, { 1, -30, 0 }, { 2, 0, 0 }, { 4, 110, 0 }, { 5, -110, 0 } });
        case OutputFormat::surround70:
            return makeLayout (format, -1,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 3, 90, 0 },
                                 { 4, -90, 0 },
                                 { 5, 135, 0 },
                                 { 6, -135, 0 } });
        case OutputFormat::surround71:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 90, 0 },
                                 { 5, -90, 0 },
                                 { 6, 135, 0 },
                                 { 7, -135, 0 } });
        case OutputFormat::surround91:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 90, 0 },
                                 { 5, -90, 0 },
                                 { 6, 135, 0 },
                                 { 7, -135, 0 },
                                 { 8, 60, 0 },
                                 { 9, -60, 0 } });
        case OutputFormat::octaphonic:
            return makeLayout (format, -1,
                               { { 0, 0, 0 },
                                 { 1, -45, 0 },
                                 { 2, -90, 0 },
                                 { 3, -135, 0 },
                                 { 4, 180, 0 },
                                 { 5, 135, 0 },
                                 { 6, 90, 0 },
                                 { 7, 45, 0 } });
        case OutputFormat::atmos512:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 110, 0 },
                                 { 5, -110, 0 },
                                 { 6, 90, 45 },
                                 { 7, -90, 45 } });
        case OutputFormat::atmos514:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 110, 0 },
                                 { 5, -110, 0 },
                                 { 6, 45, 45 },
                                 { 7, -45, 45 },
                                 { 8, 135, 45 },
                                 { 9, -135, 45 } });
        case OutputFormat::atmos712:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 90, 0 },
                                 { 5, -90, 0 },
                                 { 6, 135, 0 },
                                 { 7, -135, 0 },
                                 { 8, 90, 45 },
                                 { 9, -90, 45 } });
        case OutputFormat::atmos714:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 90, 0 },
                                 { 5, -90, 0 },
                                 { 6, 135, 0 },
                                 { 7, -135, 0 },
                                 { 8, 45, 45 },
                                 { 9, -45, 45 },
                                 { 10, 135, 45 },
                                 { 11, -135, 45 } });
        case OutputFormat::atmos716:
            return makeLayout (format, 3,
                               { { 0, 30, 0 },
                                 { 1, -30, 0 },
                                 { 2, 0, 0 },
                                 { 4, 90, 0 },
                                 { 5, -90, 0 },
                                 { 6, 135, 0 },
                                 { 7, -135, 0 },
                                 { 8, 45, 45 },
                                 { 9, -45, 45 },
                                 { 10, 135, 45 },
                                 { 11, -135, 45 },
                                 { 12, 90, 45 },
                                 { 13, -90, 45 } });
        case OutputFormat::atmos914:
            return makeLayout (format, 3,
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
                                 { 13, -135, 45 } });
        case OutputFormat::atmos916:
            return makeLayout (format, 3,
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
                                 { 15, -135, 45 } });
        case OutputFormat::hollowfield131:
            return makeLayout (format, 13,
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
                                 { 12, 0, 90 } });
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
}

void LayoutBuilder::fill (LayoutSlot& slot, OutputFormat format)
{
    slot.format = (int) format;
    slot.layout = speakerLayout (format);
    buildDecodeMatrix (slot.layout, slot);
    buildTriangles (slot.layout, slot.triangles);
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
