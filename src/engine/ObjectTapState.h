#pragma once

// Per-object state of one delay tap: enable fade, Doppler model and meter.
struct ObjectTapState
{
    float fade = 0.0f;       // 0..1, steps by 1/64 per sample towards fadeTarget
    float fadeTarget = 0.0f; // 1 while enabled

    float dopplerDrift = 0.0f; // samples added to the tap delay by the pitch ratio

    // Doppler reference: the position of the previous update (radians, distance 0..1).
    float prevAzimuth = 0.0f;
    float prevElevation = 0.0f;
    float prevDistance = 0.5f;
    bool moved = false;

    float velocity = 0.0f; // m/s, smoothed; positive = receding
    float targetSemitones = 0.0f;
    float semitoneStage1 = 0.0f;
    float dopplerSemitones = 0.0f;     // current
    float prevDopplerSemitones = 0.0f; // previous block's, ramped to the current across the block

    float peak = 0.0f; // largest |output| of this block
};
