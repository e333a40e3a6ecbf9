#pragma once

// Real spherical harmonics in ACN channel order with SN3D normalisation and no
// Condon-Shortley phase (AmbiX). Orders 0..6 (ACN 0..48).
inline constexpr int maxAmbisonicOrder = 6;
inline constexpr int maxAmbisonicChannels = (maxAmbisonicOrder + 1) * (maxAmbisonicOrder + 1);

// Value of harmonic `acn` for a direction in radians (azimuth 0 ahead, positive to the left;
// elevation positive upwards). Indices outside 0..48 give 0.
float evalSH (int acn, float azimuth, float elevation) noexcept;

// Harmonics 0 .. (order + 1)^2 - 1 of one direction into `values`, each exactly as evalSH gives
// it, with the trigonometry done once for all of them. `order` is clamped to 0..6.
void evalSHUpTo (int order, float azimuth, float elevation, float* values) noexcept;
