/*
 * Rebuilds every factory preset from a compact text table and checks that factoryPresets() returns
 * the same records, in the same order, field by field. expectedRecord starts from a default
 * PresetData, fills the global cells, hands each object cell to parseTap, then applies the two
 * named exceptions. expectSameRecord and expectSameTap compare with exact equality, so any default
 * the table leaves unstated is tested too. Two further tests pin the count, unique names,
 * per-category totals and common values, and three records written out by hand check the table
 * notation itself.
 */
#include <gtest/gtest.h>

#include "state/FactoryPresets.h"
#include "vocabulary/ParameterLayout.h"

#include <set>

namespace
{
// The factory tables as published for sound designers: global settings as text cells, then
// the switched-on objects as "n: az/el/dist" followed by D (Doppler), P (pitch), a shape name
// and speed, rev, and L or R. Everything not stated takes the common or tap default values.
struct FactoryRow
{
    // The name is also the key for the two exceptions in expectedRecord, and the row's position in
    // factoryRows must match the preset's index.
    const char* name;
    const char* category;
    // Read with the same float parse as every numeric cell, so "1.1" in POG in Space becomes 1.1f,
    // the value the hand-checked record also expects.
    const char* delayMs;
    const char* sync; // "off" or "division, mode"
    const char* feedback;
    const char* lowPass;
    const char* highPass;
    const char* dryWet;
    // Only the exact text "on" turns air absorption or the filter on; any other text leaves it
    // off.
    const char* air;
    const char* filter;
    const char* wobble; // "off" or "amount/morph"
    // Semicolon-separated object cells. The leading number is 1-based and picks taps[n - 1];
    // numbers that are skipped, as in "1; 3; 6", leave those taps at the PresetTap defaults.
    const char* objects;
};

// Rows are in the order factoryPresets() returns them, because the first test pairs row i with
// preset i. The cells must use the digits the records store, since every comparison is exact.
const FactoryRow factoryRows[] = {
    { "Quad Ping-Pong", "Classic Delays", "500", "off", "0.3", "20000", "20", "0.5", "off", "off", "off",
      "1: -45/0/0.5; 2: 45/0/0.5; 3: -135/0/0.5; 4: 135/0/0.5" },
    { "Stereo Ping-Pong", "Classic Delays", "350", "off", "0.5", "18000", "20", "0.5", "off", "off", "off",
      "1: -90/0/0.5; 2: 90/0/0.5" },
    { "Cardinal", "Spatial Movement", "250", "off", "0.4", "20000", "20", "0.5", "off", "off", "off",
      "1: 0/0/0.5; 2: 90/0/0.5; 3: 180/0/0.5; 4: -90/0/0.5" },
    { "Surround 5.1", "Surround Production", "300", "off", "0.35", "20000", "20", "0.5", "off", "off", "off",
      "1: 30/0/0.5; 2: -30/0/0.5; 3: 0/0/0.5; 4: 110/0/0.5; 5: -110/0/0.5" },
    { "Surround 7.1", "Surround Production", "250", "off", "0.35", "20000", "20", "0.5", "off", "off", "off",
      "1: 30/0/0.5; 2: -30/0/0.5; 3: 0/0/0.5; 4: 90/0/0.5; 5: -90/0/0.5; 6: 135/0/0.5; 7: -135/0/0.5" },
    { "Atmos 7.1.4", "Surround Production", "200", "off", "0.3", "20000", "20", "0.5", "off", "off", "off",
      "1: 30/0/0.5; 2: -30/0/0.5; 3: 0/0/0.5; 4: 90/0/0.5; 5: -90/0/0.5; 6: 135/0/0.5; 7: -135/0/0.5; "
      "8: 45/45/0.5; 9: -45/45/0.5; 10: 135/45/0.5; 11: -135/45/0.5" },
    { "Rising Spiral", "Spatial Movement", "200", "off", "0.4", "16000", "40", "0.5", "off", "off", "off",
      "1: 0/-20/0.7 D0.4 Orbit 0.1876; 2: 45/-10/0.6 D0.4 Orbit 0.225; 3: 90/0/0.5 D0.4 Orbit 0.25; "
      "4: 135/10/0.5 D0.4 Orbit 0.275; 5: 180/20/0.4 D0.4 Orbit 0.3126; 6: -135/30/0.4 D0.4 Orbit 0.35; "
      "7: -90/40/0.3 D0.4 Orbit 0.375; 8: -45/50/0.3 D0.4 Orbit 0.4" },
    { "Falling Cascade", "Height + 3D", "350", "off", "0.45", "14000", "30", "0.5", "off", "off", "off",
      "1: -30/40/0.3 D0.1; 2: 60/25/0.4 D0.1 P-1 L; 3: -120/10/0.5 D0.1 P-2 R; 4: 150/-5/0.6 D0.1 P-3 L; "
      "5: -60/-20/0.7 D0.1 P-4 R; 6: 90/-35/0.8 D0.1 P-5 L" },
    { "Slapback", "Classic Delays", "80", "off", "0.15", "12000", "80", "0.5", "off", "on", "off",
      "1: 30/5/0.3; 2: -50/0/0.4; 3: 120/10/0.5; 4: -90/-5/0.35" },
    { "Dotted Eighth", "Classic Delays", "350", "3, Triplet", "0.45", "14000", "60", "0.5", "off", "on", "off",
      "1: -45/0/0.4; 2: 45/0/0.4" },
    { "Tape Echo", "Classic Delays", "400", "off", "0.5", "6000", "200", "0.5", "off", "on", "45/15",
      "1: -40/0/0.4; 2: 0/0/0.5; 3: 40/0/0.4" },
    { "Dub Delay", "Classic Delays", "500", "off", "0.7", "3000", "300", "0.55", "off", "on", "off",
      "1: -60/0/0.5; 2: 60/0/0.5" },
    { "Quarter Note Bounce", "Classic Delays", "400", "2, Straight", "0.4", "16000", "40", "0.5", "off", "on", "off",
      "1: -60/0/0.4; 2: 60/0/0.4; 3: -30/0/0.5; 4: 30/0/0.5" },
    { "Multi-Tap Cascade", "Classic Delays", "150", "off", "0.35", "18000", "30", "0.5", "off", "off", "off",
      "1: -75/0/0.25; 2: -45/0/0.35; 3: -15/0/0.45; 4: 15/0/0.55; 5: 45/0/0.65; 6: 75/0/0.75" },
    { "Orbit Dance", "Spatial Movement", "300", "off", "0.4", "16000", "30", "0.5", "off", "off", "off",
      "1: 0/0/0.4 D0.75 Orbit 0.3125; 2: 90/0/0.4 D0.75 Orbit 0.4688; 3: 180/0/0.4 D0.75 Orbit 0.625; "
      "4: -90/0/0.4 D0.75 Orbit 0.7813" },
    { "Figure-8 Weave", "Spatial Movement", "350", "off", "0.45", "14000", "40", "0.5", "off", "on", "off",
      "1: -60/0/0.5 D0.8 Infinity 0.15; 2: 0/15/0.4 D0.8 Infinity 0.225; 3: 60/0/0.5 D0.8 Infinity 0.3" },
    { "Bouncing Balls", "Spatial Movement", "200", "off", "0.4", "18000", "30", "0.5", "off", "off", "off",
      "1: -20/30/0.3 D0.65 Bounce 0.25; 2: 20/15/0.4 D0.65 Bounce 0.3752; 3: -40/0/0.5 D0.65 Bounce 0.5; "
      "4: 40/-15/0.6 D0.65 Bounce 0.6252" },
    { "Spiral Descent", "Spatial Movement", "250", "off", "0.4", "12000", "50", "0.5", "off", "on", "off",
      "1: 0/50/0.3 D1 Spiral 0.1407 rev; 2: -60/30/0.4 D1 Spiral 0.1688 rev; "
      "3: -120/10/0.5 D1 Spiral 0.197 rev; 4: 180/-10/0.5 D1 Spiral 0.225 rev; "
      "5: 120/-30/0.6 D1 Spiral 0.2532 rev; 6: 60/-50/0.7 D1 Spiral 0.2813 rev" },
    { "Random Walk", "Spatial Movement", "300", "off", "0.35", "16000", "30", "0.5", "off", "on", "off",
      "1: -30/10/0.4 D1 Random 0.0625; 3: 45/-10/0.5 D1 Random 0.0938; 6: -120/20/0.3 D1 Random 0.125; "
      "8: 90/0/0.6 D1 Random 0.1563; 11: 170/-20/0.5 D1 Random 0.1875" },
    { "Pendulum", "Spatial Movement", "450", "off", "0.5", "16000", "30", "0.5", "off", "on", "off",
      "1: -60/0/0.5 D1 Infinity 0.25; 2: 60/0/0.5 D1 Infinity 0.25 rev" },
    { "Shimmer", "Ambient + Texture", "600", "off", "0.65", "8000", "100", "0.45", "on", "on", "off",
      "1: -30/20/0.4 P5; 2: 30/20/0.4 P7; 3: -90/10/0.5 P10; 4: 90/10/0.5 P12" },
    { "Frozen Cascade", "Ambient + Texture", "1500", "off", "0.85", "4000", "60", "0.4", "on", "on", "off",
      "1: 0/0/0.3; 2: 45/10/0.4; 3: 90/20/0.5; 4: 135/10/0.6; 5: 180/0/0.7; 6: -135/10/0.6; 7: -90/20/0.5; "
      "8: -45/10/0.4" },
    { "Dark Matter", "Ambient + Texture", "700", "off", "0.55", "2000", "400", "0.5", "off", "on", "off",
      "1: -120/-10/0.6 R; 3: 0/-5/0.5; 4: 120/-10/0.6 L" },
    { "Ethereal Wash", "Ambient + Texture", "800", "off", "0.6", "6000", "80", "0.4", "on", "on", "off",
      "1: -20/30/0.3; 2: 70/10/0.6 L; 3: -100/20/0.8 R; 4: 150/5/0.9; 5: -50/40/0.5 R; 6: 110/15/0.7 L" },
    { "Grain Cloud", "Ambient + Texture", "60", "off", "0.3", "18000", "20", "0.4", "off", "off", "off",
      "1: -15/10/0.2; 2: 25/-5/0.25 L; 3: -50/15/0.3 R; 4: 60/5/0.2; 5: -80/-8/0.35 R; 6: 100/12/0.25 L; "
      "7: -130/3/0.3 R; 8: 150/-3/0.2; 9: -160/8/0.35; 10: 170/-10/0.25; 11: -40/20/0.15; 12: 45/-15/0.3 L" },
    { "Echo Chamber", "Ambient + Texture", "600", "off", "0.7", "5000", "100", "0.45", "on", "on", "off",
      "1: -30/10/0.3; 2: 30/10/0.4; 3: -90/5/0.6; 4: 90/5/0.7; 5: 180/15/0.9" },
    { "Drift", "Ambient + Texture", "900", "off", "0.55", "8000", "60", "0.4", "on", "on", "25/70",
      "1: -40/15/0.5 D0.33 Orbit 0.0752 L; 2: 80/5/0.6 D0.33 Orbit 0.1 R; "
      "5: -150/10/0.7 D0.33 Orbit 0.1252 L; 9: 160/20/0.4 D0.33 Orbit 0.15 R" },
    { "Fifth Ghost", "Ambient + Texture", "500", "off", "0.6", "10000", "80", "0.45", "off", "on", "off",
      "1: -45/10/0.4; 2: 45/10/0.4; 3: 0/-10/0.5 P-5" },
    { "Rain", "Height + 3D", "50", "off", "0.5", "16000", "100", "0.5", "on", "on", "off",
      "1: -20/70/0.3; 2: 50/80/0.25; 3: -100/60/0.35; 4: 130/75/0.3; 5: -60/85/0.2; 6: 80/65/0.4; "
      "7: -150/70/0.3; 8: 170/90/0.2" },
    { "Hemisphere Spread", "Height + 3D", "300", "off", "0.4", "14000", "40", "0.5", "off", "on", "off",
      "1: -45/60/0.4; 2: 45/30/0.5; 3: -90/45/0.4; 4: 90/-30/0.5; 5: -45/-45/0.4; 6: 45/-60/0.5" },
    { "Overhead Arc", "Height + 3D", "300", "off", "0.45", "14000", "40", "0.5", "off", "on", "off",
      "1: 0/-15/0.6 D0.2; 2: 30/30/0.4 D0.2; 3: 0/75/0.2 D0.3; 4: -30/30/0.4 D0.2; 5: 180/-15/0.6 D0.2" },
    { "Dome Ring", "Height + 3D", "250", "off", "0.35", "18000", "30", "0.5", "off", "off", "off",
      "1: 0/45/0.5; 2: 60/45/0.5; 3: 120/45/0.5; 4: 180/45/0.5; 5: -120/45/0.5; 6: -60/45/0.5" },
    { "Vertical Ping-Pong", "Height + 3D", "400", "off", "0.5", "16000", "30", "0.5", "off", "off", "off",
      "1: 0/45/0.4 L; 2: 0/-45/0.4 R" },
    { "Quad Swirl", "Surround Production", "300", "off", "0.4", "16000", "30", "0.5", "off", "off", "off",
      "1: -45/0/0.5 D0.5 Orbit 0.4; 2: 45/0/0.5 D0.5 Orbit 0.4; 3: -135/0/0.5 D0.5 Orbit 0.4; "
      "4: 135/0/0.5 D0.5 Orbit 0.4" },
    { "5.1 Rhythmic", "Surround Production", "300", "3, Triplet", "0.4", "14000", "40", "0.5", "off", "off", "off",
      "1: 0/0/0.5; 3: -30/0/0.5; 5: 30/0/0.5; 8: -110/0/0.5; 11: 110/0/0.5" },
    { "Wide Stereo", "Surround Production", "350", "4, Straight", "0.4", "18000", "30", "0.5", "off", "off", "off",
      "1: -30/0/0.5; 2: 30/0/0.5" },
    { "Tape Wow", "Wobble + Modulated", "400", "off", "0.5", "8000", "150", "0.5", "off", "on", "60/0",
      "1: -50/0/0.4; 2: 0/0/0.5; 3: 50/0/0.4" },
    { "Tape Flutter", "Wobble + Modulated", "350", "off", "0.45", "7000", "180", "0.5", "off", "on", "40/100",
      "1: -40/0/0.4; 2: 10/5/0.45; 3: 50/0/0.4" },
    { "Warped Echo", "Wobble + Modulated", "450", "off", "0.55", "5000", "200", "0.5", "off", "on", "80/50",
      "1: -70/0/0.4; 2: 70/0/0.4" },
    { "Chorus Delay", "Wobble + Modulated", "30", "off", "0.4", "20000", "20", "0.5", "off", "off", "100/100",
      "1: -25/5/0.3; 2: 25/-5/0.3; 3: -15/10/0.25; 4: 15/-10/0.25" },
    { "Seasick", "Wobble + Modulated", "500", "off", "0.6", "6000", "100", "0.5", "off", "on", "100/30",
      "1: -60/10/0.5; 2: 60/-10/0.5; 3: 0/20/0.4" },
    { "Subtle Motion", "Wobble + Modulated", "400", "off", "0.4", "16000", "30", "0.5", "off", "off", "10/60",
      "1: -45/0/0.4; 2: 45/0/0.4; 3: -90/10/0.5; 4: 90/10/0.5" },
    { "Self-Oscillation", "Creative + Experimental", "350", "off", "0.95", "3000", "200", "0.4", "off", "on", "off",
      "1: -60/0/0.5; 2: 60/0/0.5" },
    { "Reverse Spiral", "Creative + Experimental", "250", "off", "0.45", "14000", "40", "0.5", "on", "on", "off",
      "1: 0/0/0.4 D0.4 Orbit 0.1876 rev; 2: 60/10/0.5 D0.4 Orbit 0.25 rev L; "
      "3: 120/20/0.4 D0.4 Orbit 0.3126 rev R; 4: 180/30/0.5 D0.4 Orbit 0.375 rev; "
      "5: -120/20/0.4 D0.4 Orbit 0.4376 rev L; 6: -60/10/0.5 D0.4 Orbit 0.5 rev R" },
    { "POG in Space", "Creative + Experimental", "1.1", "off", "0", "20000", "20", "1", "off", "off", "off",
      "1: 0/0/0.25; 2: 45/45/0.5 P12 L; 3: -22.5/22.5/0.5 P7 R; 4: 22.5/-22.5/0.5 P-5 L; "
      "5: -45/-45/0.5 P-12 R" },
    { "Pitch Ladder", "Creative + Experimental", "300", "off", "0.35", "14000", "40", "0.5", "off", "on", "off",
      "1: -75/0/0.35 P2; 2: -45/10/0.4 P4; 3: -15/20/0.45 P6; 4: 15/20/0.45 P8; 5: 45/10/0.4 P10; "
      "6: 75/0/0.35 P12" },
    { "Doppler Storm", "Creative + Experimental", "200", "off", "0.4", "20000", "20", "0.5", "off", "off", "off",
      "1: 0/0/0.3 D1 Orbit 0.2813; 2: 60/15/0.4 D1 Orbit 0.422 L; 3: 120/0/0.5 D1 Orbit 0.5625 rev R; "
      "4: 180/-15/0.4 D1 Orbit 0.7032; 5: -120/10/0.3 D1 Orbit 0.8438 rev L; 6: -60/0/0.5 D1 Orbit 0.9845 R" },
    { "Micro Delay", "Creative + Experimental", "10", "off", "0.5", "20000", "20", "0.5", "off", "off", "off",
      "1: -10/5/0.15; 2: 10/-5/0.15; 3: -20/10/0.2; 4: 20/-10/0.2; 5: -30/15/0.25; 6: 30/-15/0.25; "
      "7: -40/5/0.15; 8: 40/-5/0.15; 9: -50/10/0.2; 10: 50/-10/0.2; 11: -60/15/0.25; 12: 60/-15/0.25" },
    { "Wide Scatter", "Creative + Experimental", "500", "off", "0.35", "12000", "40", "0.45", "on", "on", "off",
      "1: -25/15/1 L; 2: 73/-10/0.95 R; 4: -112/25/1 L; 5: 148/5/0.9 R; 7: -58/-20/1 L; 8: 95/30/0.95 R; "
      "10: -170/-15/1 L; 11: 38/20/0.9 R" },
    { "Broken Record", "Creative + Experimental", "500", "0, Straight", "0.75", "4000", "300", "0.45", "off", "on",
      "100/40", "1: -30/0/0.4 R; 2: 30/0/0.4 L" },
    { "Tresillo", "Rhythmic", "300", "4, Straight", "0.25", "12000", "40", "0.45", "off", "on", "off",
      "1: -25/0/0.4 R; 4: 0/0/0.35; 7: 25/0/0.4 L" },
    { "Cinquillo", "Rhythmic", "300", "4, Straight", "0.2", "11000", "50", "0.45", "off", "on", "off",
      "1: -60/0/0.45 R; 3: 60/0/0.46 L; 4: -30/0/0.35 R; 6: 30/0/0.35 L; 7: 0/0/0.3" },
    { "Offbeat Pong", "Rhythmic", "300", "4, Straight", "0.15", "10000", "60", "0.4", "off", "on", "off",
      "2: -90/0/0.4 R; 4: 90/0/0.4 L; 6: -90/0/0.4 R; 8: 90/0/0.4 L; 10: -90/0/0.4 R; 12: 90/0/0.4 L" },
    { "West African Bell", "Rhythmic", "300", "1, Dotted", "0.3", "14000", "30", "0.48", "off", "on", "off",
      "1: -90/0/0.35 R; 3: -55/0/0.38 R; 4: -25/0/0.4 R; 6: 10/0/0.42; 8: 40/0/0.4 L; 9: 65/0/0.38 L; "
      "11: 90/0/0.35 L" },
    { "Son Clave 3-2", "Rhythmic", "300", "1, Straight", "0.5", "13000", "40", "0.45", "off", "on", "off",
      "1: -70/0/0.35 R; 4: -40/0/0.4 R; 7: -10/0/0.45; 10: 40/0/0.4 L; 12: 70/0/0.35 L" },
    { "Paradiddle Pong", "Rhythmic", "300", "1, Straight", "0.5", "11000", "80", "0.42", "off", "on", "off",
      "1: 50/0/0.4 L; 2: -50/0/0.4 R; 4: 50/0/0.4 L; 5: 50/0/0.4 L; 7: -50/0/0.4 R; 8: 50/0/0.4 L; "
      "10: -50/0/0.4 R; 11: -50/0/0.4 R" },
    { "Polyrhythm 3v4", "Rhythmic", "300", "1, Straight", "0.22", "13000", "40", "0.48", "off", "on", "off",
      "1: 0/10/0.35; 4: 60/-5/0.45 L; 5: -60/20/0.4 R; 7: 80/-5/0.45 L; 9: -80/20/0.4 R; 10: 100/-5/0.45 L" },
    { "Morse SOS", "Rhythmic", "300", "4, Straight", "0.25", "10000", "50", "0.45", "off", "on", "off",
      "1: -45/0/0.35 R; 2: -40/5/0.38 R; 3: -35/10/0.4 R; 6: 35/0/0.35 L; 7: 40/5/0.38 L; 8: 45/10/0.4 L; "
      "11: 0/-5/0.35; 12: 0/0/0.38" },
    { "Fibonacci Scatter", "Rhythmic", "300", "3, Straight", "0.3", "16000", "30", "0.5", "off", "on", "off",
      "1: 0/-10/0.3 P1; 2: 20/0/0.38 P1; 3: 40/10/0.45 P2; 5: 60/25/0.55 P3; 8: 80/40/0.7 P5" },
    { "Dotted Gallop", "Rhythmic", "300", "4, Straight", "0.3", "14000", "50", "0.45", "off", "on", "off",
      "1: -70/0/0.38; 4: 70/0/0.38; 5: -70/0/0.38; 8: 70/0/0.38; 9: -70/0/0.38; 12: 70/0/0.38" },
    { "Heartbeat", "Spatial Movement", "400", "off", "0.45", "12000", "60", "0.5", "off", "on", "off",
      "1: -40/5/0.4 D0.5 Heart 0.2; 2: 40/-5/0.4 D0.5 Heart 0.25 rev" },
    { "Box Step", "Spatial Movement", "300", "off", "0.4", "16000", "30", "0.5", "off", "off", "off",
      "1: -45/0/0.35 D0.6 Square 0.3; 2: 45/0/0.35 D0.6 Square 0.4; 3: -135/0/0.35 D0.6 Square 0.5; "
      "4: 135/0/0.35 D0.6 Square 0.6" },
    { "Trigonometry", "Spatial Movement", "350", "off", "0.5", "14000", "40", "0.5", "off", "on", "off",
      "1: 0/0/0.4 D0.7 Triangle 0.25; 4: 120/0/0.4 D0.7 Triangle 0.25; 7: -120/0/0.4 D0.7 Triangle 0.25" },
    { "Crossing Paths", "Spatial Movement", "250", "off", "0.35", "18000", "30", "0.5", "on", "off", "off",
      "1: -60/20/0.5 D0.4 Cross 0.15; 2: 60/-20/0.5 D0.4 Cross 0.2 rev; 3: -120/10/0.5 D0.4 Cross 0.25; "
      "4: 120/-10/0.5 D0.4 Cross 0.3 rev; 5: 0/30/0.4 D0.4 Cross 0.175; 6: 180/-30/0.4 D0.4 Cross 0.225 rev" },
    { "Merry-Go-Round", "Spatial Movement", "200", "off", "0.4", "14000", "50", "0.5", "off", "on", "20/40",
      "1: 0/0/0.45 D0.5 Circle 0.2; 2: 45/0/0.45 D0.5 Circle 0.2; 3: 90/0/0.45 D0.5 Circle 0.2; "
      "4: 135/0/0.45 D0.5 Circle 0.2; 5: 180/0/0.45 D0.5 Circle 0.2; 6: -135/0/0.45 D0.5 Circle 0.2; "
      "7: -90/0/0.45 D0.5 Circle 0.2; 8: -45/0/0.45 D0.5 Circle 0.2" },
    { "Lemniscate", "Spatial Movement", "500", "off", "0.55", "10000", "50", "0.5", "off", "on", "off",
      "1: 0/0/0.5 D0.8 Infinity 0.15; 2: 0/10/0.4 D0.8 Infinity 0.225; 3: 0/-10/0.5 D0.8 Infinity 0.3 rev" },
    { "Back and Forth", "Spatial Movement", "450", "off", "0.5", "16000", "30", "0.5", "off", "on", "off",
      "1: -90/0/0.5 D1 Line 0.2; 2: 90/0/0.5 D1 Line 0.2 rev" },
    { "Corkscrew Duo", "Spatial Movement", "350", "off", "0.45", "14000", "40", "0.5", "on", "on", "off",
      "1: 0/20/0.45 D0.7 Figure-8 0.18; 2: 90/-20/0.45 D0.7 Figure-8 0.22 rev; "
      "3: 180/20/0.45 D0.7 Figure-8 0.26; 4: -90/-20/0.45 D0.7 Figure-8 0.3 rev" },
    { "Comet Trail", "Spatial Movement", "300", "off", "0.35", "12000", "60", "0.5", "on", "on", "off",
      "1: 0/30/0.3 D0.8 Spiral 0.3; 2: 72/15/0.35 D0.8 Spiral 0.25; 5: 144/0/0.4 D0.8 Spiral 0.2; "
      "8: -144/-15/0.35 D0.8 Spiral 0.15 rev; 12: -72/-30/0.3 D0.8 Spiral 0.1 rev" },
    { "Kaleidoscope", "Spatial Movement", "400", "off", "0.4", "14000", "40", "0.5", "off", "on", "15/50",
      "1: 0/10/0.4 D0.6 Circle 0.2; 3: 60/-10/0.4 D0.6 Cross 0.15; 5: 120/15/0.35 D0.6 Heart 0.18 rev; "
      "7: 180/-5/0.45 D0.6 Line 0.25; 9: -120/20/0.35 D0.6 Square 0.22; "
      "11: -60/-15/0.4 D0.6 Triangle 0.17 rev" },
};

// All numeric cells and token suffixes go through juce::String::getFloatValue, so "-5" taken from
// "P-5" gives -5.0f and "500" gives 500.0f.
float number (const juce::String& text)
{
    return text.getFloatValue();
}

// Parses one object cell, for example "2: 60/25/0.4 D0.1 P-1 L". The object number 2 comes back
// through the reference, and the position is azimuth 60, elevation 25, distance 0.4. The flags
// then give Doppler 0.1, pitch -1 and input channel 1. The tap starts from PresetTap defaults, so
// anything not written keeps its default.
PresetTap parseTap (const juce::String& text, int& object)
{
    auto tokens = juce::StringArray::fromTokens (text, " ", "");
    object = tokens[0].upToFirstOccurrenceOf (":", false, false).getIntValue();

    auto position = juce::StringArray::fromTokens (tokens[1], "/", "");
    PresetTap tap;
    tap.enabled = true;
    tap.azimuthDeg = number (position[0]);
    tap.elevationDeg = number (position[1]);
    tap.distance = number (position[2]);

    // The stored trajectoryShape is the name's position in this list, so a shape word must be
    // spelled exactly as the list holds it; Kaleidoscope's hand-checked taps show Circle at 2 and
    // Square at 12.
    const auto& shapes = ParameterLayout::trajectoryShapeNames();

    for (int i = 2; i < tokens.size(); ++i)
    {
        const auto& t = tokens[i];

        // Shape names are tested before the one-letter prefixes, so a shape whose name starts with
        // D or P is not read as a Doppler or pitch value.
        if (shapes.contains (t))
        {
            tap.trajectoryShape = shapes.indexOf (t);
            // The speed is the token after the shape name; ++i consumes it so the loop does not
            // treat the number as a flag.
            tap.trajectorySpeed = number (tokens[++i]);
        }
        else if (t == "rev")
            tap.trajectoryDirection = 1;
        else if (t == "L")
            tap.inputChannel = 1;
        else if (t == "R")
            tap.inputChannel = 2;
        else if (t[0] == 'D')
            tap.dopplerAmount = number (t.substring (1));
        else if (t[0] == 'P')
            tap.pitchShift = number (t.substring (1));
        else
            ADD_FAILURE() << "unknown token " << t;
    }

    return tap;
}

// Builds the record the row describes. Anything the row does not state stays at PresetData's
// default, which is why the hand-checked records can leave out fields such as dryWet 0.5 or
// filterLP 20000 and still match.
PresetData expectedRecord (const FactoryRow& row)
{
    PresetData p;
    p.name = row.name;
    p.category = row.category;
    p.delayTime = number (row.delayMs);

    // "3, Triplet" turns tempoSync on, takes noteDivision 3 from the text before the comma, and
    // takes syncMode from the position of "Triplet" in syncModeNames, which the Dotted Eighth
    // record pins at 2. "0, Straight" still turns sync on, because the switch is the word off, not
    // a zero division.
    const juce::String sync (row.sync);
    if (sync != "off")
    {
        p.tempoSync = true;
        p.noteDivision = number (sync.upToFirstOccurrenceOf (",", false, false));
        // The mode word is taken after ", " exactly; an unknown word yields -1 from indexOf, and
        // the record comparison would then report the mismatch.
        p.syncMode = ParameterLayout::syncModeNames().indexOf (sync.fromFirstOccurrenceOf (", ", false, false));
    }

    p.feedback = number (row.feedback);
    p.filterLP = number (row.lowPass);
    p.filterHP = number (row.highPass);
    p.dryWet = number (row.dryWet);
    p.airAbsorption = juce::String (row.air) == "on";
    p.filterEnabled = juce::String (row.filter) == "on";

    // "45/15" gives amount 45 and morph 15 with wobble on, while "off" leaves all three at their
    // defaults. The common-values test checks that wobble is on exactly when the amount is above
    // zero.
    const juce::String wobble (row.wobble);
    if (wobble != "off")
    {
        p.wobbleEnabled = true;
        p.wobbleAmount = number (wobble.upToFirstOccurrenceOf ("/", false, false));
        p.wobbleMorph = number (wobble.fromFirstOccurrenceOf ("/", false, false));
    }

    // Every record uses algorithm 5 unless an exception below changes it.
    p.algorithm = 5;

    for (const auto& text : juce::StringArray::fromTokens (row.objects, ";", ""))
    {
        int object = 0;
        // Trimmed because splitting on ";" leaves the space that follows each semicolon at the
        // front of the next cell, and the object number must be the first token.
        const auto tap = parseTap (text.trim(), object);
        // Object numbers are 1-based, so object 1 fills taps[0]; a later cell with the same number
        // would replace the earlier tap.
        p.taps[(size_t) (object - 1)] = tap;
    }

    // The published exceptions to the common values.
    if (p.name == "POG in Space")
    {
        // inputGain becomes 1.0 against the common 0.0, and algorithm becomes 1 against the common
        // 5; CountsNamesCategoriesAndCommonValues asserts the same two exceptions by name.
        p.inputGain = 1.0f;
        p.algorithm = 1;
    }
    // Both filter Q values go to 1.75 in this one preset; elsewhere they stay at the common 0.707.
    if (p.name == "Spiral Descent")
        p.filterLPQ = p.filterHPQ = 1.75f;

    return p;
}

// Compares one tap with exact equality; the trace names the object by its 1-based number, so a
// failure points straight at the table cell.
void expectSameTap (const PresetTap& a, const PresetTap& e, int object)
{
    SCOPED_TRACE ("object " + std::to_string (object));
    EXPECT_EQ (a.enabled, e.enabled);
    EXPECT_EQ (a.azimuthDeg, e.azimuthDeg);
    EXPECT_EQ (a.elevationDeg, e.elevationDeg);
    EXPECT_EQ (a.distance, e.distance);
    EXPECT_EQ (a.dopplerAmount, e.dopplerAmount);
    EXPECT_EQ (a.pitchShift, e.pitchShift);
    EXPECT_EQ (a.trajectoryShape, e.trajectoryShape);
    EXPECT_EQ (a.trajectorySpeed, e.trajectorySpeed);
    EXPECT_EQ (a.trajectoryDirection, e.trajectoryDirection);
    EXPECT_EQ (a.inputChannel, e.inputChannel);
}

// Checks every stored field, including outputGain, hrtfProfile and factory, which expectedRecord
// never sets, so those must equal the PresetData defaults in every record.
void expectSameRecord (const PresetData& a, const PresetData& e)
{
    SCOPED_TRACE (e.name.toStdString());
    EXPECT_EQ (a.name, e.name);
    EXPECT_EQ (a.category, e.category);
    EXPECT_EQ (a.delayTime, e.delayTime);
    EXPECT_EQ (a.tempoSync, e.tempoSync);
    EXPECT_EQ (a.noteDivision, e.noteDivision);
    EXPECT_EQ (a.syncMode, e.syncMode);
    EXPECT_EQ (a.feedback, e.feedback);
    EXPECT_EQ (a.filterLP, e.filterLP);
    EXPECT_EQ (a.filterHP, e.filterHP);
    EXPECT_EQ (a.filterLPQ, e.filterLPQ);
    EXPECT_EQ (a.filterHPQ, e.filterHPQ);
    EXPECT_EQ (a.dryWet, e.dryWet);
    EXPECT_EQ (a.inputGain, e.inputGain);
    EXPECT_EQ (a.outputGain, e.outputGain);
    EXPECT_EQ (a.airAbsorption, e.airAbsorption);
    EXPECT_EQ (a.filterEnabled, e.filterEnabled);
    EXPECT_EQ (a.wobbleEnabled, e.wobbleEnabled);
    EXPECT_EQ (a.wobbleAmount, e.wobbleAmount);
    EXPECT_EQ (a.wobbleMorph, e.wobbleMorph);
    EXPECT_EQ (a.algorithm, e.algorithm);
    EXPECT_EQ (a.hrtfProfile, e.hrtfProfile);
    EXPECT_EQ (a.factory, e.factory);

    // All numTaps slots are compared, so each tap the table leaves out must still equal a default
    // PresetTap in the stored record.
    for (int i = 0; i < PresetData::numTaps; ++i)
        expectSameTap (a.taps[(size_t) i], e.taps[(size_t) i], i + 1);
}
} // namespace

TEST (FactoryPresets, EveryRecordMatchesThePublishedTables)
{
    const auto& presets = factoryPresets();
    // ASSERT rather than EXPECT, so a count mismatch stops the test before the index loop reads
    // past either array.
    ASSERT_EQ (presets.size(), std::size (factoryRows));

    for (size_t i = 0; i < presets.size(); ++i)
        expectSameRecord (presets[i], expectedRecord (factoryRows[i]));
}

TEST (FactoryPresets, CountsNamesCategoriesAndCommonValues)
{
    const auto& presets = factoryPresets();
    // Seventy presets; the set of names must reach the same size, so no two presets share a name.
    ASSERT_EQ (presets.size(), 70u);
    EXPECT_EQ (presets.front().name, "Quad Ping-Pong");
    EXPECT_EQ (presets.back().name, "Kaleidoscope");

    std::set<juce::String> names;
    // Counted by category text, so a misspelt category shows up as an extra key.
    std::map<juce::String, int> perCategory;

    for (const auto& p : presets)
    {
        names.insert (p.name);
        ++perCategory[p.category];
        EXPECT_FALSE (p.factory) << p.name;
        EXPECT_EQ (p.hrtfProfile, 0) << p.name;
        EXPECT_EQ (p.outputGain, 0.0f) << p.name;
        // Common values are algorithm 5, input gain 0.0 and both Q values 0.707; only POG in Space
        // and Spiral Descent depart from them, matching the exceptions expectedRecord applies.
        EXPECT_EQ (p.algorithm, p.name == "POG in Space" ? 1 : 5) << p.name;
        EXPECT_EQ (p.inputGain, p.name == "POG in Space" ? 1.0f : 0.0f) << p.name;
        EXPECT_EQ (p.filterLPQ, p.name == "Spiral Descent" ? 1.75f : 0.707f) << p.name;
        EXPECT_EQ (p.filterLPQ, p.filterHPQ) << p.name;
        // wobbleEnabled must agree with wobbleAmount > 0. "60/0" in Tape Wow is therefore on,
        // since morph may be 0, while an amount of 0 would have to be off.
        EXPECT_EQ (p.wobbleEnabled, p.wobbleAmount > 0.0f) << p.name;
    }

    EXPECT_EQ (names.size(), 70u);
    // The eight totals add up to 70, so every preset falls in one of these categories, and
    // std::map equality also rejects any extra category.
    const std::map<juce::String, int> expectedCounts { { "Classic Delays", 8 },          { "Spatial Movement", 18 },
                                                       { "Ambient + Texture", 8 },       { "Height + 3D", 6 },
                                                       { "Surround Production", 6 },     { "Wobble + Modulated", 6 },
                                                       { "Creative + Experimental", 8 }, { "Rhythmic", 10 } };
    EXPECT_EQ (perCategory, expectedCounts);
}

// Three records written out field by field, independently of the table notation above.
TEST (FactoryPresets, HandCheckedRecords)
{
    const auto& presets = factoryPresets();

    // Fields left unset here take PresetData defaults, and the comparison is exact, so this record
    // also fixes those defaults. dryWet must default to 0.5, air absorption and wobble to off, and
    // input gain to 0.
    PresetData dotted;
    dotted.name = "Dotted Eighth";
    dotted.category = "Classic Delays";
    dotted.delayTime = 350.0f;
    dotted.tempoSync = true;
    dotted.noteDivision = 3.0f;
    // syncMode 2 is the position of "Triplet" in syncModeNames, which the table row spells as "3,
    // Triplet".
    dotted.syncMode = 2;
    dotted.feedback = 0.45f;
    dotted.filterLP = 14000.0f;
    dotted.filterHP = 60.0f;
    dotted.filterEnabled = true;
    dotted.algorithm = 5;
    // The values line up with the order expectSameTap checks: enabled, azimuth, elevation,
    // distance, Doppler, pitch, shape, speed, direction and input channel. Speed 1.0 and shape 0
    // are what a tap keeps when it has no shape cell.
    dotted.taps[0] = { true, -45.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0, 1.0f, 0, 0 };
    dotted.taps[1] = { true, 45.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0, 1.0f, 0, 0 };
    expectSameRecord (presets[9], dotted);

    PresetData pog;
    pog.name = "POG in Space";
    pog.category = "Creative + Experimental";
    // delayTime 1.1f must equal the float the table parse gets from "1.1", since the comparison is
    // exact.
    pog.delayTime = 1.1f;
    pog.feedback = 0.0f;
    pog.dryWet = 1.0f;
    pog.inputGain = 1.0f;
    pog.algorithm = 1;
    pog.taps[0] = { true, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0, 1.0f, 0, 0 };
    // "P12 L" in the table gives pitch 12 and input channel 1; R on the next tap gives channel 2.
    pog.taps[1] = { true, 45.0f, 45.0f, 0.5f, 0.0f, 12.0f, 0, 1.0f, 0, 1 };
    pog.taps[2] = { true, -22.5f, 22.5f, 0.5f, 0.0f, 7.0f, 0, 1.0f, 0, 2 };
    pog.taps[3] = { true, 22.5f, -22.5f, 0.5f, 0.0f, -5.0f, 0, 1.0f, 0, 1 };
    pog.taps[4] = { true, -45.0f, -45.0f, 0.5f, 0.0f, -12.0f, 0, 1.0f, 0, 2 };
    // Index 44 is the row's place in factoryRows, so these indices must follow any reordering of
    // the table.
    expectSameRecord (presets[44], pog);

    PresetData kaleidoscope;
    kaleidoscope.name = "Kaleidoscope";
    kaleidoscope.category = "Spatial Movement";
    kaleidoscope.delayTime = 400.0f;
    kaleidoscope.feedback = 0.4f;
    kaleidoscope.filterLP = 14000.0f;
    kaleidoscope.filterHP = 40.0f;
    kaleidoscope.filterEnabled = true;
    kaleidoscope.wobbleEnabled = true;
    kaleidoscope.wobbleAmount = 15.0f;
    kaleidoscope.wobbleMorph = 50.0f;
    kaleidoscope.algorithm = 5;
    // The shape numbers are written out here rather than looked up, so together with the table
    // test they pin where Circle, Cross, Heart, Line, Square and Triangle sit in
    // trajectoryShapeNames.
    kaleidoscope.taps[0] = { true, 0.0f, 10.0f, 0.4f, 0.6f, 0.0f, 2, 0.2f, 0, 0 };       // Circle
    kaleidoscope.taps[2] = { true, 60.0f, -10.0f, 0.4f, 0.6f, 0.0f, 3, 0.15f, 0, 0 };    // Cross
    // rev in the table sets trajectoryDirection to 1, the ninth value here.
    kaleidoscope.taps[4] = { true, 120.0f, 15.0f, 0.35f, 0.6f, 0.0f, 5, 0.18f, 1, 0 };   // Heart, reverse
    kaleidoscope.taps[6] = { true, 180.0f, -5.0f, 0.45f, 0.6f, 0.0f, 8, 0.25f, 0, 0 };   // Line
    kaleidoscope.taps[8] = { true, -120.0f, 20.0f, 0.35f, 0.6f, 0.0f, 12, 0.22f, 0, 0 }; // Square
    kaleidoscope.taps[10] = { true, -60.0f, -15.0f, 0.4f, 0.6f, 0.0f, 13, 0.17f, 1, 0 }; // Triangle, reverse
    expectSameRecord (presets[69], kaleidoscope);
}
