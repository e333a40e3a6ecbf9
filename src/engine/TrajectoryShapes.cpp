/*
 * Maps a shape, phase and centre to a point. Most shapes trace planar offsets in a frame whose x
 * axis points along the centre azimuth, and Frame::place rotates them back to azimuth and
 * distance. Bounce, cross, helix, orbit and random add to the centre's angles instead. Planar
 * shapes scale by e = 1 − R, so a centre at distance 1 shrinks them to that point.
 */
#include "engine/TrajectoryShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 2.0f * pi;
constexpr float radiansToDegrees = 180.0f / pi;
constexpr float degreesToRadians = pi / 180.0f;

// Offsets (x along the centre direction, y across it) plus the frame's rotation.
struct Frame
{
    float centreDistance;
    float azimuthRadians;

    // With azimuth 90°, x = 0.5 and y = 0 give gx ≈ 0 and gy = 0.5, which is azimuth 90° and
    // distance 0.5.
    TrajectoryShapes::Point place (float x, float y, float elevation) const noexcept
    {
        const float c = std::cos (azimuthRadians), s = std::sin (azimuthRadians);
        const float gx = x * c - y * s;
        const float gy = x * s + y * c;
        return { std::atan2 (gy, gx) * radiansToDegrees, elevation, std::sqrt (gx * gx + gy * gy) };
    }
};

struct Offset
{
    float x, y;
};

// Eased walk around a closed polygon; `count` corners, position u 0..1.
template <size_t N>
Offset walkCorners (const Offset (&corners)[N], float u) noexcept
{
    const float scaled = (float) N * u;
    const int v = (int) std::floor (scaled);
    const int k = std::clamp (v, 0, (int) N - 1);
    const int next = v < (int) N - 1 ? k + 1 : 0;
    // w eases from 0 to 1 along each edge, with zero slope at both corners. At u = 1, v = N is
    // clamped to the last corner with w = 1, which returns corner 0 and closes the loop.
    const float w = 0.5f - 0.5f * std::cos ((scaled - (float) k) * pi);
    const auto& a = corners[k];
    const auto& b = corners[next];
    return { a.x + w * (b.x - a.x), a.y + w * (b.y - a.y) };
}
} // namespace

float TrajectoryShapes::wrapDegrees (float azimuth) noexcept
{
    while (azimuth > 180.0f)
        azimuth -= 360.0f;
    while (azimuth < -180.0f)
        azimuth += 360.0f;
    return azimuth;
}

float TrajectoryShapes::rateFor (int shape, float speed) noexcept
{
    return (shape == random || shape == spiral || shape == square) ? speed * 0.5f : speed;
}

TrajectoryShapes::Point TrajectoryShapes::computeTrajectory (int shape, float p, float A, float E, float R,
                                                             bool forward) noexcept
{
    const float u = forward ? 1.0f - p : p;
    // A circle of radius e about a point at R reaches exactly 1 on its far side.
    const float e = 1.0f - R;
    const Frame frame { R, A * degreesToRadians };
    Point out { A, E, R };

    switch (shape)
    {
        case bounce:
        {
            // t is −1, 1 and −1 at u = 0, 0.5 and 1, so azimuth swings ±90° and elevation ±30°.
            const float t = 1.0f - 2.0f * std::abs (2.0f * u - 1.0f);
            out = { forward ? A + 90.0f * t : A - 90.0f * t, E - 30.0f * t, R };
            break;
        }
        case circle:
        {
            const float th = twoPi * u;
            out = frame.place (R + e * std::cos (th), e * std::sin (th), E);
            break;
        }
        case cross:
        {
            // The clamp keeps u = 1 in the last segment, where t = 0.
            const int k = std::clamp ((int) std::floor (4.0f * u), 0, 3);
            const float t = 1.0f - std::abs (2.0f * (4.0f * u - (float) k) - 1.0f);
            if (k == 0)
                out.elevation = E + 60.0f * t;
            else if (k == 1)
                out.azimuth = A + 90.0f * t;
            else if (k == 2)
                out.elevation = E - 60.0f * t;
            else
                out.azimuth = A - 90.0f * t;
            break;
        }
        case figure8:
        {
            const float h = e * 0.5f;
            float phi, xOffset;
            // Both lobes have radius h and meet at the centre, which the path crosses at u = 0,
            // 0.5 and 1. The first lobe's x offset stays in −2h..0 and the second's in 0..2h.
            if (u <= 0.5f)
            {
                phi = 4.0f * pi * u - 1.5f * pi;
                xOffset = h * std::sin (phi) - h;
            }
            else
            {
                phi = 4.0f * pi * (1.0f - u) - 0.5f * pi;
                xOffset = h * std::sin (phi) + h;
            }
            out = frame.place (R + xOffset, h * std::cos (phi), E);
            break;
        }
        case heart:
        {
            const float th = twoPi * u;
            // m is 5 at θ = 0 and −17 at θ = π, so dividing by 17 puts the tip exactly e nearer
            // the listener.
            const float m = 13.0f * std::cos (th) - 5.0f * std::cos (2.0f * th) - 2.0f * std::cos (3.0f * th) -
                std::cos (4.0f * th);
            const float s = std::sin (th);
            out = frame.place (R + m * e / 17.0f, (16.0f / 17.0f) * e * s * s * s, E);
            break;
        }
        // Elevation sweeps from 90° to −90° whatever E is.
        case helix: out = { A + 360.0f * u, 90.0f * std::cos (pi * u), R }; break;
        case infinity:
        {
            const float th = twoPi * u;
            const float s = std::sin (th), c = std::cos (th);
            const float d = 1.0f + s * s;
            out = frame.place (R + e * s * c / d, e * c / d, E);
            break;
        }
        case line:
        {
            // The only shape that runs on the raw phase.
            const float raw = forward ? 1.5f - p : p;
            // Forward adds half a cycle, so at p = 0 it starts at −e rather than +e.
            const float v = raw - std::floor (raw);
            out = frame.place (R, e * std::cos (twoPi * v), E);
            break;
        }
        case orbit: out = { A + 360.0f * u, E, R }; break;
        case random:
            // The amplitudes bound it to ±117° of azimuth, ±70° of elevation and ±e of distance.
            out = { A + 50.0f * std::sin (pi * u) + 35.0f * std::sin (8.540106f * u + 0.7f) +
                        20.0f * std::sin (14.668725f * u + 2.1f) + 12.0f * std::sin (23.213858f * u + 4.3f),
                    E + 30.0f * std::sin (4.44284f * u + 1.1f) + 20.0f * std::sin (9.869627f * u + 3.5f) +
                        12.0f * std::sin (18.409105f * u + 0.3f) + 8.0f * std::sin (26.828573f * u + 5.7f),
                    R +
                        e *
                            (0.5f * std::sin (5.441867f * u + 2.3f) + 0.3f * std::sin (12.167388f * u + 4.9f) +
                             0.2f * std::sin (19.739254f * u + 1.6f)) };
            break;
        case spiral:
        {
            // Starting from R − e at u = 0, the path makes 1.75 turns inward and ends at the
            // centre.
            const float r = e * (1.0f - u);
            const float th = 3.5f * pi * (1.0f - u);
            out = frame.place (R + r * std::sin (th), r * std::cos (th), E);
            break;
        }
        case square:
        {
            // 0.7071·√2 ≈ 1, so the corners lie e from the centre.
            const float h = 0.7071f * e;
            const Offset corners[4] { { h, -h }, { h, h }, { -h, h }, { -h, -h } };
            const auto o = walkCorners (corners, u);
            out = frame.place (R + o.x, o.y, E);
            break;
        }
        case triangle:
        {
            const Offset corners[3] { { e, 0.0f }, { -0.5f * e, 0.8660254f * e }, { -0.5f * e, -0.8660254f * e } };
            const auto o = walkCorners (corners, u);
            out = frame.place (R + o.x, o.y, E);
            break;
        }
        default: break;
    }

    // Cross and random can push elevation past ±90°, and random can push distance below 0 when R <
    // 0.5.
    return { wrapDegrees (out.azimuth), std::clamp (out.elevation, -90.0f, 90.0f),
             std::clamp (out.distance, 0.0f, 1.0f) };
}
