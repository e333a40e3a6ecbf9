/*
 * Builds the fixed set of factory presets once and returns the same list on every call. Each
 * preset is one Builder::add call. Sync and Wobble bundle the tempo and wobble settings, and Tap
 * values made by on() and refined by chained modifiers carry one object's settings each. add
 * copies the arguments into a PresetData, leaves the rest at the defaults of PresetData and
 * PresetTap, stores each Tap in the slot for its object number and appends the preset. The order
 * of the add calls is each preset's position in the returned list, so inserting or moving one
 * shifts every later position.
 */
#include "state/FactoryPresets.h"

#include "vocabulary/TrajectoryShapeList.h"

namespace
{
using Shape = TrajectoryShapeList::Shape;

// The value input() writes to PresetTap::inputChannel as a plain number: LR is 0, L is 1, R is 2.
// Reordering these enumerators changes the stored number for every preset that calls input(); a
// tap that never calls it keeps PresetTap's own default.
enum Input
{
    LR,
    L,
    R
};
// Stored in PresetData::syncMode by value (straight 0, dotted 1, triplet 2), so the enumerator
// order is part of every stored preset; unsynced presets store straight as well.
enum SyncMode
{
    straight,
    dotted,
    triplet
};
// AirSwitch and FilterSwitch are distinct unscoped enum types, and neither converts implicitly
// from the other or from bool, so arguments passed to Builder::add in swapped positions do not
// compile. add turns each one into a bool by comparing it with withAir or withFilter.
enum AirSwitch
{
    noAir,
    withAir
};
// noFilter and withFilter become PresetData::filterEnabled false and true.
enum FilterSwitch
{
    noFilter,
    withFilter
};

using namespace FactoryCategories;

// Tempo-sync settings that add copies into tempoSync, noteDivision and syncMode. Every preset
// stores all three, so an unsynced preset still carries a division of 4 and straight mode.
struct Sync
{
    bool on = false;
    float division = 4.0f; // sixteenth notes
    SyncMode mode = straight;
};

// The default Sync, with on false; add stores it like any other, so tempoSync is false and the
// division and mode keep their member defaults.
const Sync unsynced {};
// A Sync that is switched on. The aggregate takes on, division and mode in member order, so synced
// (3, triplet) gives { true, 3.0f, triplet }. The division is stored as given: whole numbers from
// 0 to 4 in this file.
Sync synced (float division, SyncMode mode)
{
    return { true, division, mode };
}

// Wobble settings that add copies into wobbleEnabled, wobbleAmount and wobbleMorph. Amount and
// morph run from 0 to 100 in the presets here.
struct Wobble
{
    bool on = false;
    float amount = 0.0f; // percent
    float morph = 0.0f;  // percent
};

// The default Wobble: switched off, with amount and morph both 0, which add still stores.
const Wobble still {};
// Switches wobble on with the given values. For example, wobble (45, 15) stores wobbleEnabled
// true, amount 45 and morph 15.
Wobble wobble (float amount, float morph)
{
    return { true, amount, morph };
}

// One switched-on object: number 1..12, position, then whatever differs from the tap defaults.
struct Tap
{
    // 1-based: add stores tap at taps[object - 1], so object 1 fills slot 0 and object 12 fills
    // slot 11.
    int object = 1;
    // Starts as a default PresetTap. on() switches it on and sets its position, and each modifier
    // below changes only its own fields.
    PresetTap tap;

    // Each modifier copies the Tap, changes the copy and returns it, leaving the original
    // unchanged. A chain such as on (...).doppler (0.4f).move (...) therefore builds one value
    // step by step. No two different modifiers touch the same field, so their order in a chain
    // does not change the result; repeating one modifier would keep the last value. Doppler
    // amounts run from 0.1 to 1 in this file.
    Tap doppler (float amount) const
    {
        auto t = *this;
        t.tap.dopplerAmount = amount;
        return t;
    }
    // Stores the signed number of semitones as given, from -12 to 12 in this file.
    Tap pitch (float semitones) const
    {
        auto t = *this;
        t.tap.pitchShift = semitones;
        return t;
    }
    // Sets trajectoryDirection to 1. A tap that never calls this keeps PresetTap's default
    // direction, which lets presets such as Pendulum and Back and Forth pair a reversed tap with
    // an unreversed one on the same shape.
    Tap reversed() const
    {
        auto t = *this;
        t.tap.trajectoryDirection = 1;
        return t;
    }
    // The enumerator converts to its number on assignment, so input (R) stores 2.
    Tap input (Input channel) const
    {
        auto t = *this;
        t.tap.inputChannel = channel;
        return t;
    }

    // Sets shape and speed together; a tap that never calls this keeps PresetTap's shape and
    // speed, whatever else its chain sets.
    Tap move (Shape shape, float hz) const
    {
        auto t = *this;
        t.tap.trajectoryShape = shape;
        t.tap.trajectorySpeed = hz;
        return t;
    }
};

// Makes an enabled Tap for one object, with azimuth and elevation in degrees and the given
// distance; every other field stays at PresetTap's default. For example, on (3, 90, 0, 0.5f)
// becomes taps[2] with enabled true, azimuth 90, elevation 0 and distance 0.5 once add stores it.
Tap on (int object, float azimuthDeg, float elevationDeg, float distance)
{
    Tap t;
    t.object = object;
    t.tap.enabled = true;
    t.tap.azimuthDeg = azimuthDeg;
    t.tap.elevationDeg = elevationDeg;
    t.tap.distance = distance;
    return t;
}

// Collects the presets in the order add is called; buildFactoryPresets returns its vector once all
// calls are made.
struct Builder
{
    std::vector<PresetData> presets;

    // Values not in the arguments are common to the factory set: 0 dB gains, 0.707 resonances,
    // HRTF profile 0 and VBAP.
    PresetData& add (const char* name, const char* category, float delayMs, Sync sync, float feedback, float lowPassHz,
                     float highPassHz, float dryWet, AirSwitch air, FilterSwitch filter, Wobble wob,
                     std::initializer_list<Tap> taps)
    {
        // A default PresetData: each field that add does not assign, and each tap slot that no Tap
        // names, keeps its default value.
        PresetData p;
        p.name = name;
        p.category = category;
        // Stored in milliseconds even when tempo sync is on, so a synced preset still carries a
        // delay time; most synced presets here carry 300.
        p.delayTime = delayMs;
        p.tempoSync = sync.on;
        p.noteDivision = sync.division;
        p.syncMode = sync.mode;
        // Ranges from 0 in POG in Space to 0.95 in Self-Oscillation in this set.
        p.feedback = feedback;
        // Both corner frequencies are stored whether or not the filter is switched on, so a preset
        // made with noFilter still carries values for them.
        p.filterLP = lowPassHz;
        p.filterHP = highPassHz;
        // From 0.4 up to 1 (POG in Space) in this set.
        p.dryWet = dryWet;
        p.airAbsorption = air == withAir;
        p.filterEnabled = filter == withFilter;
        p.wobbleEnabled = wob.on;
        p.wobbleAmount = wob.amount;
        p.wobbleMorph = wob.morph;
        // Every preset starts on VBAP. A preset that pans differently reassigns algorithm through
        // the reference add returns, as POG in Space does.
        p.algorithm = RenderAlgorithm (Panner::vbap).storedIndex();

        // Each Tap lands in the slot for its object number, so objects may be listed sparsely, as
        // in Random Walk's 1, 3, 6, 8 and 11. If two Taps named the same object, the later one
        // would replace the earlier.
        for (const auto& t : taps)
            p.taps[(size_t) (t.object - 1)] = t.tap;

        // push_back stores a copy of p, and the returned reference points into presets. The next
        // push_back may reallocate and leave it pointing at freed storage, so any change made
        // through it must come before the next add call.
        presets.push_back (p);
        return presets.back();
    }
};

// Each entry: name, category, delay (ms), tempo sync, feedback, low-pass and high-pass (Hz),
// dry/wet, air absorption, filter, wobble, then the objects that are switched on.
std::vector<PresetData> buildFactoryPresets()
{
    // Each add below appends one preset, and the number in the comment above each call is its
    // position in the list.
    Builder b;

    // 0
    b.add ("Quad Ping-Pong", classic, 500, unsynced, 0.3f, 20000, 20, 0.5f, noAir, noFilter, still,
           { on (1, -45, 0, 0.5f), on (2, 45, 0, 0.5f), on (3, -135, 0, 0.5f), on (4, 135, 0, 0.5f) });
    // 1
    b.add ("Stereo Ping-Pong", classic, 350, unsynced, 0.5f, 18000, 20, 0.5f, noAir, noFilter, still,
           { on (1, -90, 0, 0.5f), on (2, 90, 0, 0.5f) });
    // 2
    b.add ("Cardinal", movement, 250, unsynced, 0.4f, 20000, 20, 0.5f, noAir, noFilter, still,
           { on (1, 0, 0, 0.5f), on (2, 90, 0, 0.5f), on (3, 180, 0, 0.5f), on (4, -90, 0, 0.5f) });
    // 3
    b.add (
        "Surround 5.1", surround, 300, unsynced, 0.35f, 20000, 20, 0.5f, noAir, noFilter, still,
        { on (1, 30, 0, 0.5f), on (2, -30, 0, 0.5f), on (3, 0, 0, 0.5f), on (4, 110, 0, 0.5f), on (5, -110, 0, 0.5f) });
    // 4
    b.add ("Surround 7.1", surround, 250, unsynced, 0.35f, 20000, 20, 0.5f, noAir, noFilter, still,
           { on (1, 30, 0, 0.5f), on (2, -30, 0, 0.5f), on (3, 0, 0, 0.5f), on (4, 90, 0, 0.5f), on (5, -90, 0, 0.5f),
             on (6, 135, 0, 0.5f), on (7, -135, 0, 0.5f) });
    // 5
    b.add ("Atmos 7.1.4", surround, 200, unsynced, 0.3f, 20000, 20, 0.5f, noAir, noFilter, still,
           { on (1, 30, 0, 0.5f), on (2, -30, 0, 0.5f), on (3, 0, 0, 0.5f), on (4, 90, 0, 0.5f), on (5, -90, 0, 0.5f),
             on (6, 135, 0, 0.5f), on (7, -135, 0, 0.5f), on (8, 45, 45, 0.5f), on (9, -45, 45, 0.5f),
             on (10, 135, 45, 0.5f), on (11, -135, 45, 0.5f) });
    // 6
    b.add ("Rising Spiral", movement, 200, unsynced, 0.4f, 16000, 40, 0.5f, noAir, noFilter, still,
           { on (1, 0, -20, 0.7f).doppler (0.4f).move (Shape::orbit, 0.1876f),
             on (2, 45, -10, 0.6f).doppler (0.4f).move (Shape::orbit, 0.225f),
             on (3, 90, 0, 0.5f).doppler (0.4f).move (Shape::orbit, 0.25f),
             on (4, 135, 10, 0.5f).doppler (0.4f).move (Shape::orbit, 0.275f),
             on (5, 180, 20, 0.4f).doppler (0.4f).move (Shape::orbit, 0.3126f),
             on (6, -135, 30, 0.4f).doppler (0.4f).move (Shape::orbit, 0.35f),
             on (7, -90, 40, 0.3f).doppler (0.4f).move (Shape::orbit, 0.375f),
             on (8, -45, 50, 0.3f).doppler (0.4f).move (Shape::orbit, 0.4f) });
    // 7
    b.add ("Falling Cascade", height, 350, unsynced, 0.45f, 14000, 30, 0.5f, noAir, noFilter, still,
           { on (1, -30, 40, 0.3f).doppler (0.1f), on (2, 60, 25, 0.4f).doppler (0.1f).pitch (-1).input (L),
             on (3, -120, 10, 0.5f).doppler (0.1f).pitch (-2).input (R),
             on (4, 150, -5, 0.6f).doppler (0.1f).pitch (-3).input (L),
             on (5, -60, -20, 0.7f).doppler (0.1f).pitch (-4).input (R),
             on (6, 90, -35, 0.8f).doppler (0.1f).pitch (-5).input (L) });
    // 8
    b.add ("Slapback", classic, 80, unsynced, 0.15f, 12000, 80, 0.5f, noAir, withFilter, still,
           { on (1, 30, 5, 0.3f), on (2, -50, 0, 0.4f), on (3, 120, 10, 0.5f), on (4, -90, -5, 0.35f) });
    // 9
    b.add ("Dotted Eighth", classic, 350, synced (3, triplet), 0.45f, 14000, 60, 0.5f, noAir, withFilter, still,
           { on (1, -45, 0, 0.4f), on (2, 45, 0, 0.4f) });
    // 10
    b.add ("Tape Echo", classic, 400, unsynced, 0.5f, 6000, 200, 0.5f, noAir, withFilter, wobble (45, 15),
           { on (1, -40, 0, 0.4f), on (2, 0, 0, 0.5f), on (3, 40, 0, 0.4f) });
    // 11
    b.add ("Dub Delay", classic, 500, unsynced, 0.7f, 3000, 300, 0.55f, noAir, withFilter, still,
           { on (1, -60, 0, 0.5f), on (2, 60, 0, 0.5f) });
    // 12
    b.add ("Quarter Note Bounce", classic, 400, synced (2, straight), 0.4f, 16000, 40, 0.5f, noAir, withFilter, still,
           { on (1, -60, 0, 0.4f), on (2, 60, 0, 0.4f), on (3, -30, 0, 0.5f), on (4, 30, 0, 0.5f) });
    // 13
    b.add ("Multi-Tap Cascade", classic, 150, unsynced, 0.35f, 18000, 30, 0.5f, noAir, noFilter, still,
           { on (1, -75, 0, 0.25f), on (2, -45, 0, 0.35f), on (3, -15, 0, 0.45f), on (4, 15, 0, 0.55f),
             on (5, 45, 0, 0.65f), on (6, 75, 0, 0.75f) });
    // 14
    b.add ("Orbit Dance", movement, 300, unsynced, 0.4f, 16000, 30, 0.5f, noAir, noFilter, still,
           { on (1, 0, 0, 0.4f).doppler (0.75f).move (Shape::orbit, 0.3125f),
             on (2, 90, 0, 0.4f).doppler (0.75f).move (Shape::orbit, 0.4688f),
             on (3, 180, 0, 0.4f).doppler (0.75f).move (Shape::orbit, 0.625f),
             on (4, -90, 0, 0.4f).doppler (0.75f).move (Shape::orbit, 0.7813f) });
    // 15
    b.add ("Figure-8 Weave", movement, 350, unsynced, 0.45f, 14000, 40, 0.5f, noAir, withFilter, still,
           { on (1, -60, 0, 0.5f).doppler (0.8f).move (Shape::infinity, 0.15f),
             on (2, 0, 15, 0.4f).doppler (0.8f).move (Shape::infinity, 0.225f),
             on (3, 60, 0, 0.5f).doppler (0.8f).move (Shape::infinity, 0.3f) });
    // 16
    b.add ("Bouncing Balls", movement, 200, unsynced, 0.4f, 18000, 30, 0.5f, noAir, noFilter, still,
           { on (1, -20, 30, 0.3f).doppler (0.65f).move (Shape::bounce, 0.25f),
             on (2, 20, 15, 0.4f).doppler (0.65f).move (Shape::bounce, 0.3752f),
             on (3, -40, 0, 0.5f).doppler (0.65f).move (Shape::bounce, 0.5f),
             on (4, 40, -15, 0.6f).doppler (0.65f).move (Shape::bounce, 0.6252f) });
    // 17
    auto& spiralDescent =
        b.add ("Spiral Descent", movement, 250, unsynced, 0.4f, 12000, 50, 0.5f, noAir, withFilter, still,
               { on (1, 0, 50, 0.3f).doppler (1).move (Shape::spiral, 0.1407f).reversed(),
                 on (2, -60, 30, 0.4f).doppler (1).move (Shape::spiral, 0.1688f).reversed(),
                 on (3, -120, 10, 0.5f).doppler (1).move (Shape::spiral, 0.197f).reversed(),
                 on (4, 180, -10, 0.5f).doppler (1).move (Shape::spiral, 0.225f).reversed(),
                 on (5, 120, -30, 0.6f).doppler (1).move (Shape::spiral, 0.2532f).reversed(),
                 on (6, 60, -50, 0.7f).doppler (1).move (Shape::spiral, 0.2813f).reversed() });
    // Set through the reference before the next add call, while it still points at this preset.
    // Both resonances go from the shared default to 1.75.
    spiralDescent.filterLPQ = 1.75f;
    spiralDescent.filterHPQ = 1.75f;
    // 18
    b.add ("Random Walk", movement, 300, unsynced, 0.35f, 16000, 30, 0.5f, noAir, withFilter, still,
           { on (1, -30, 10, 0.4f).doppler (1).move (Shape::random, 0.0625f),
             on (3, 45, -10, 0.5f).doppler (1).move (Shape::random, 0.0938f),
             on (6, -120, 20, 0.3f).doppler (1).move (Shape::random, 0.125f),
             on (8, 90, 0, 0.6f).doppler (1).move (Shape::random, 0.1563f),
             on (11, 170, -20, 0.5f).doppler (1).move (Shape::random, 0.1875f) });
    // 19
    b.add ("Pendulum", movement, 450, unsynced, 0.5f, 16000, 30, 0.5f, noAir, withFilter, still,
           { on (1, -60, 0, 0.5f).doppler (1).move (Shape::infinity, 0.25f),
             on (2, 60, 0, 0.5f).doppler (1).move (Shape::infinity, 0.25f).reversed() });
    // 20
    b.add ("Shimmer", ambient, 600, unsynced, 0.65f, 8000, 100, 0.45f, withAir, withFilter, still,
           { on (1, -30, 20, 0.4f).pitch (5), on (2, 30, 20, 0.4f).pitch (7), on (3, -90, 10, 0.5f).pitch (10),
             on (4, 90, 10, 0.5f).pitch (12) });
    // 21
    b.add ("Frozen Cascade", ambient, 1500, unsynced, 0.85f, 4000, 60, 0.4f, withAir, withFilter, still,
           { on (1, 0, 0, 0.3f), on (2, 45, 10, 0.4f), on (3, 90, 20, 0.5f), on (4, 135, 10, 0.6f),
             on (5, 180, 0, 0.7f), on (6, -135, 10, 0.6f), on (7, -90, 20, 0.5f), on (8, -45, 10, 0.4f) });
    // 22
    b.add ("Dark Matter", ambient, 700, unsynced, 0.55f, 2000, 400, 0.5f, noAir, withFilter, still,
           { on (1, -120, -10, 0.6f).input (R), on (3, 0, -5, 0.5f), on (4, 120, -10, 0.6f).input (L) });
    // 23
    b.add ("Ethereal Wash", ambient, 800, unsynced, 0.6f, 6000, 80, 0.4f, withAir, withFilter, still,
           { on (1, -20, 30, 0.3f), on (2, 70, 10, 0.6f).input (L), on (3, -100, 20, 0.8f).input (R),
             on (4, 150, 5, 0.9f), on (5, -50, 40, 0.5f).input (R), on (6, 110, 15, 0.7f).input (L) });
    // 24
    b.add ("Grain Cloud", ambient, 60, unsynced, 0.3f, 18000, 20, 0.4f, noAir, noFilter, still,
           { on (1, -15, 10, 0.2f), on (2, 25, -5, 0.25f).input (L), on (3, -50, 15, 0.3f).input (R),
             on (4, 60, 5, 0.2f), on (5, -80, -8, 0.35f).input (R), on (6, 100, 12, 0.25f).input (L),
             on (7, -130, 3, 0.3f).input (R), on (8, 150, -3, 0.2f), on (9, -160, 8, 0.35f), on (10, 170, -10, 0.25f),
             on (11, -40, 20, 0.15f), on (12, 45, -15, 0.3f).input (L) });
    // 25
    b.add ("Echo Chamber", ambient, 600, unsynced, 0.7f, 5000, 100, 0.45f, withAir, withFilter, still,
           { on (1, -30, 10, 0.3f), on (2, 30, 10, 0.4f), on (3, -90, 5, 0.6f), on (4, 90, 5, 0.7f),
             on (5, 180, 15, 0.9f) });
    // 26
    b.add ("Drift", ambient, 900, unsynced, 0.55f, 8000, 60, 0.4f, withAir, withFilter, wobble (25, 70),
           { on (1, -40, 15, 0.5f).doppler (0.33f).move (Shape::orbit, 0.0752f).input (L),
             on (2, 80, 5, 0.6f).doppler (0.33f).move (Shape::orbit, 0.1f).input (R),
             on (5, -150, 10, 0.7f).doppler (0.33f).move (Shape::orbit, 0.1252f).input (L),
             on (9, 160, 20, 0.4f).doppler (0.33f).move (Shape::orbit, 0.15f).input (R) });
    // 27
    b.add ("Fifth Ghost", ambient, 500, unsynced, 0.6f, 10000, 80, 0.45f, noAir, withFilter, still,
           { on (1, -45, 10, 0.4f), on (2, 45, 10, 0.4f), on (3, 0, -10, 0.5f).pitch (-5) });
    // 28
    b.add ("Rain", height, 50, unsynced, 0.5f, 16000, 100, 0.5f, withAir, withFilter, still,
           { on (1, -20, 70, 0.3f), on (2, 50, 80, 0.25f), on (3, -100, 60, 0.35f), on (4, 130, 75, 0.3f),
             on (5, -60, 85, 0.2f), on (6, 80, 65, 0.4f), on (7, -150, 70, 0.3f), on (8, 170, 90, 0.2f) });
    // 29
    b.add ("Hemisphere Spread", height, 300, unsynced, 0.4f, 14000, 40, 0.5f, noAir, withFilter, still,
           { on (1, -45, 60, 0.4f), on (2, 45, 30, 0.5f), on (3, -90, 45, 0.4f), on (4, 90, -30, 0.5f),
             on (5, -45, -45, 0.4f), on (6, 45, -60, 0.5f) });
    // 30
    b.add ("Overhead Arc", height, 300, unsynced, 0.45f, 14000, 40, 0.5f, noAir, withFilter, still,
           { on (1, 0, -15, 0.6f).doppler (0.2f), on (2, 30, 30, 0.4f).doppler (0.2f),
             on (3, 0, 75, 0.2f).doppler (0.3f), on (4, -30, 30, 0.4f).doppler (0.2f),
             on (5, 180, -15, 0.6f).doppler (0.2f) });
    // 31
    b.add ("Dome Ring", height, 250, unsynced, 0.35f, 18000, 30, 0.5f, noAir, noFilter, still,
           { on (1, 0, 45, 0.5f), on (2, 60, 45, 0.5f), on (3, 120, 45, 0.5f), on (4, 180, 45, 0.5f),
             on (5, -120, 45, 0.5f), on (6, -60, 45, 0.5f) });
    // 32
    b.add ("Vertical Ping-Pong", height, 400, unsynced, 0.5f, 16000, 30, 0.5f, noAir, noFilter, still,
           { on (1, 0, 45, 0.4f).input (L), on (2, 0, -45, 0.4f).input (R) });
    // 33
    b.add ("Quad Swirl", surround, 300, unsynced, 0.4f, 16000, 30, 0.5f, noAir, noFilter, still,
           { on (1, -45, 0, 0.5f).doppler (0.5f).move (Shape::orbit, 0.4f),
             on (2, 45, 0, 0.5f).doppler (0.5f).move (Shape::orbit, 0.4f),
             on (3, -135, 0, 0.5f).doppler (0.5f).move (Shape::orbit, 0.4f),
             on (4, 135, 0, 0.5f).doppler (0.5f).move (Shape::orbit, 0.4f) });
    // 34
    b.add ("5.1 Rhythmic", surround, 300, synced (3, triplet), 0.4f, 14000, 40, 0.5f, noAir, noFilter, still,
           { on (1, 0, 0, 0.5f), on (3, -30, 0, 0.5f), on (5, 30, 0, 0.5f), on (8, -110, 0, 0.5f),
             on (11, 110, 0, 0.5f) });
    // 35
    b.add ("Wide Stereo", surround, 350, synced (4, straight), 0.4f, 18000, 30, 0.5f, noAir, noFilter, still,
           { on (1, -30, 0, 0.5f), on (2, 30, 0, 0.5f) });
    // 36
    b.add ("Tape Wow", modulated, 400, unsynced, 0.5f, 8000, 150, 0.5f, noAir, withFilter, wobble (60, 0),
           { on (1, -50, 0, 0.4f), on (2, 0, 0, 0.5f), on (3, 50, 0, 0.4f) });
    // 37
    b.add ("Tape Flutter", modulated, 350, unsynced, 0.45f, 7000, 180, 0.5f, noAir, withFilter, wobble (40, 100),
           { on (1, -40, 0, 0.4f), on (2, 10, 5, 0.45f), on (3, 50, 0, 0.4f) });
    // 38
    b.add ("Warped Echo", modulated, 450, unsynced, 0.55f, 5000, 200, 0.5f, noAir, withFilter, wobble (80, 50),
           { on (1, -70, 0, 0.4f), on (2, 70, 0, 0.4f) });
    // 39
    b.add ("Chorus Delay", modulated, 30, unsynced, 0.4f, 20000, 20, 0.5f, noAir, noFilter, wobble (100, 100),
           { on (1, -25, 5, 0.3f), on (2, 25, -5, 0.3f), on (3, -15, 10, 0.25f), on (4, 15, -10, 0.25f) });
    // 40
    b.add ("Seasick", modulated, 500, unsynced, 0.6f, 6000, 100, 0.5f, noAir, withFilter, wobble (100, 30),
           { on (1, -60, 10, 0.5f), on (2, 60, -10, 0.5f), on (3, 0, 20, 0.4f) });
    // 41
    b.add ("Subtle Motion", modulated, 400, unsynced, 0.4f, 16000, 30, 0.5f, noAir, noFilter, wobble (10, 60),
           { on (1, -45, 0, 0.4f), on (2, 45, 0, 0.4f), on (3, -90, 10, 0.5f), on (4, 90, 10, 0.5f) });
    // 42
    b.add ("Self-Oscillation", experimental, 350, unsynced, 0.95f, 3000, 200, 0.4f, noAir, withFilter, still,
           { on (1, -60, 0, 0.5f), on (2, 60, 0, 0.5f) });
    // 43
    b.add ("Reverse Spiral", experimental, 250, unsynced, 0.45f, 14000, 40, 0.5f, withAir, withFilter, still,
           { on (1, 0, 0, 0.4f).doppler (0.4f).move (Shape::orbit, 0.1876f).reversed(),
             on (2, 60, 10, 0.5f).doppler (0.4f).move (Shape::orbit, 0.25f).reversed().input (L),
             on (3, 120, 20, 0.4f).doppler (0.4f).move (Shape::orbit, 0.3126f).reversed().input (R),
             on (4, 180, 30, 0.5f).doppler (0.4f).move (Shape::orbit, 0.375f).reversed(),
             on (5, -120, 20, 0.4f).doppler (0.4f).move (Shape::orbit, 0.4376f).reversed().input (L),
             on (6, -60, 10, 0.5f).doppler (0.4f).move (Shape::orbit, 0.5f).reversed().input (R) });
    // 44
    auto& pogInSpace =
        b.add ("POG in Space", experimental, 1.1f, unsynced, 0, 20000, 20, 1, noAir, noFilter, still,
               { on (1, 0, 0, 0.25f), on (2, 45, 45, 0.5f).pitch (12).input (L),
                 on (3, -22.5f, 22.5f, 0.5f).pitch (7).input (R), on (4, 22.5f, -22.5f, 0.5f).pitch (-5).input (L),
                 on (5, -45, -45, 0.5f).pitch (-12).input (R) });
    // Only this preset sets inputGain here; every other preset keeps PresetData's default.
    pogInSpace.inputGain = 1.0f;
    // Replaces the VBAP index that add stored. Like the resonances above, this must come before
    // the next add call.
    pogInSpace.algorithm = RenderAlgorithm (Panner::constantPower).storedIndex();
    // 45
    b.add ("Pitch Ladder", experimental, 300, unsynced, 0.35f, 14000, 40, 0.5f, noAir, withFilter, still,
           { on (1, -75, 0, 0.35f).pitch (2), on (2, -45, 10, 0.4f).pitch (4), on (3, -15, 20, 0.45f).pitch (6),
             on (4, 15, 20, 0.45f).pitch (8), on (5, 45, 10, 0.4f).pitch (10), on (6, 75, 0, 0.35f).pitch (12) });
    // 46
    b.add ("Doppler Storm", experimental, 200, unsynced, 0.4f, 20000, 20, 0.5f, noAir, noFilter, still,
           { on (1, 0, 0, 0.3f).doppler (1).move (Shape::orbit, 0.2813f),
             on (2, 60, 15, 0.4f).doppler (1).move (Shape::orbit, 0.422f).input (L),
             on (3, 120, 0, 0.5f).doppler (1).move (Shape::orbit, 0.5625f).reversed().input (R),
             on (4, 180, -15, 0.4f).doppler (1).move (Shape::orbit, 0.7032f),
             on (5, -120, 10, 0.3f).doppler (1).move (Shape::orbit, 0.8438f).reversed().input (L),
             on (6, -60, 0, 0.5f).doppler (1).move (Shape::orbit, 0.9845f).input (R) });
    // 47
    b.add ("Micro Delay", experimental, 10, unsynced, 0.5f, 20000, 20, 0.5f, noAir, noFilter, still,
           { on (1, -10, 5, 0.15f), on (2, 10, -5, 0.15f), on (3, -20, 10, 0.2f), on (4, 20, -10, 0.2f),
             on (5, -30, 15, 0.25f), on (6, 30, -15, 0.25f), on (7, -40, 5, 0.15f), on (8, 40, -5, 0.15f),
             on (9, -50, 10, 0.2f), on (10, 50, -10, 0.2f), on (11, -60, 15, 0.25f), on (12, 60, -15, 0.25f) });
    // 48
    b.add ("Wide Scatter", experimental, 500, unsynced, 0.35f, 12000, 40, 0.45f, withAir, withFilter, still,
           { on (1, -25, 15, 1).input (L), on (2, 73, -10, 0.95f).input (R), on (4, -112, 25, 1).input (L),
             on (5, 148, 5, 0.9f).input (R), on (7, -58, -20, 1).input (L), on (8, 95, 30, 0.95f).input (R),
             on (10, -170, -15, 1).input (L), on (11, 38, 20, 0.9f).input (R) });
    // 49
    b.add ("Broken Record", experimental, 500, synced (0, straight), 0.75f, 4000, 300, 0.45f, noAir, withFilter,
           wobble (100, 40), { on (1, -30, 0, 0.4f).input (R), on (2, 30, 0, 0.4f).input (L) });
    // 50
    b.add ("Tresillo", rhythmic, 300, synced (4, straight), 0.25f, 12000, 40, 0.45f, noAir, withFilter, still,
           { on (1, -25, 0, 0.4f).input (R), on (4, 0, 0, 0.35f), on (7, 25, 0, 0.4f).input (L) });
    // 51
    b.add ("Cinquillo", rhythmic, 300, synced (4, straight), 0.2f, 11000, 50, 0.45f, noAir, withFilter, still,
           { on (1, -60, 0, 0.45f).input (R), on (3, 60, 0, 0.46f).input (L), on (4, -30, 0, 0.35f).input (R),
             on (6, 30, 0, 0.35f).input (L), on (7, 0, 0, 0.3f) });
    // 52
    b.add ("Offbeat Pong", rhythmic, 300, synced (4, straight), 0.15f, 10000, 60, 0.4f, noAir, withFilter, still,
           { on (2, -90, 0, 0.4f).input (R), on (4, 90, 0, 0.4f).input (L), on (6, -90, 0, 0.4f).input (R),
             on (8, 90, 0, 0.4f).input (L), on (10, -90, 0, 0.4f).input (R), on (12, 90, 0, 0.4f).input (L) });
    // 53
    b.add ("West African Bell", rhythmic, 300, synced (1, dotted), 0.3f, 14000, 30, 0.48f, noAir, withFilter, still,
           { on (1, -90, 0, 0.35f).input (R), on (3, -55, 0, 0.38f).input (R), on (4, -25, 0, 0.4f).input (R),
             on (6, 10, 0, 0.42f), on (8, 40, 0, 0.4f).input (L), on (9, 65, 0, 0.38f).input (L),
             on (11, 90, 0, 0.35f).input (L) });
    // 54
    b.add ("Son Clave 3-2", rhythmic, 300, synced (1, straight), 0.5f, 13000, 40, 0.45f, noAir, withFilter, still,
           { on (1, -70, 0, 0.35f).input (R), on (4, -40, 0, 0.4f).input (R), on (7, -10, 0, 0.45f),
             on (10, 40, 0, 0.4f).input (L), on (12, 70, 0, 0.35f).input (L) });
    // 55
    b.add ("Paradiddle Pong", rhythmic, 300, synced (1, straight), 0.5f, 11000, 80, 0.42f, noAir, withFilter, still,
           { on (1, 50, 0, 0.4f).input (L), on (2, -50, 0, 0.4f).input (R), on (4, 50, 0, 0.4f).input (L),
             on (5, 50, 0, 0.4f).input (L), on (7, -50, 0, 0.4f).input (R), on (8, 50, 0, 0.4f).input (L),
             on (10, -50, 0, 0.4f).input (R), on (11, -50, 0, 0.4f).input (R) });
    // 56
    b.add ("Polyrhythm 3v4", rhythmic, 300, synced (1, straight), 0.22f, 13000, 40, 0.48f, noAir, withFilter, still,
           { on (1, 0, 10, 0.35f), on (4, 60, -5, 0.45f).input (L), on (5, -60, 20, 0.4f).input (R),
             on (7, 80, -5, 0.45f).input (L), on (9, -80, 20, 0.4f).input (R), on (10, 100, -5, 0.45f).input (L) });
    // 57
    b.add ("Morse SOS", rhythmic, 300, synced (4, straight), 0.25f, 10000, 50, 0.45f, noAir, withFilter, still,
           { on (1, -45, 0, 0.35f).input (R), on (2, -40, 5, 0.38f).input (R), on (3, -35, 10, 0.4f).input (R),
             on (6, 35, 0, 0.35f).input (L), on (7, 40, 5, 0.38f).input (L), on (8, 45, 10, 0.4f).input (L),
             on (11, 0, -5, 0.35f), on (12, 0, 0, 0.38f) });
    // 58
    b.add ("Fibonacci Scatter", rhythmic, 300, synced (3, straight), 0.3f, 16000, 30, 0.5f, noAir, withFilter, still,
           { on (1, 0, -10, 0.3f).pitch (1), on (2, 20, 0, 0.38f).pitch (1), on (3, 40, 10, 0.45f).pitch (2),
             on (5, 60, 25, 0.55f).pitch (3), on (8, 80, 40, 0.7f).pitch (5) });
    // 59
    b.add ("Dotted Gallop", rhythmic, 300, synced (4, straight), 0.3f, 14000, 50, 0.45f, noAir, withFilter, still,
           { on (1, -70, 0, 0.38f), on (4, 70, 0, 0.38f), on (5, -70, 0, 0.38f), on (8, 70, 0, 0.38f),
             on (9, -70, 0, 0.38f), on (12, 70, 0, 0.38f) });
    // 60
    b.add ("Heartbeat", movement, 400, unsynced, 0.45f, 12000, 60, 0.5f, noAir, withFilter, still,
           { on (1, -40, 5, 0.4f).doppler (0.5f).move (Shape::heart, 0.2f),
             on (2, 40, -5, 0.4f).doppler (0.5f).move (Shape::heart, 0.25f).reversed() });
    // 61
    b.add ("Box Step", movement, 300, unsynced, 0.4f, 16000, 30, 0.5f, noAir, noFilter, still,
           { on (1, -45, 0, 0.35f).doppler (0.6f).move (Shape::square, 0.3f),
             on (2, 45, 0, 0.35f).doppler (0.6f).move (Shape::square, 0.4f),
             on (3, -135, 0, 0.35f).doppler (0.6f).move (Shape::square, 0.5f),
             on (4, 135, 0, 0.35f).doppler (0.6f).move (Shape::square, 0.6f) });
    // 62
    b.add ("Trigonometry", movement, 350, unsynced, 0.5f, 14000, 40, 0.5f, noAir, withFilter, still,
           { on (1, 0, 0, 0.4f).doppler (0.7f).move (Shape::triangle, 0.25f),
             on (4, 120, 0, 0.4f).doppler (0.7f).move (Shape::triangle, 0.25f),
             on (7, -120, 0, 0.4f).doppler (0.7f).move (Shape::triangle, 0.25f) });
    // 63
    b.add ("Crossing Paths", movement, 250, unsynced, 0.35f, 18000, 30, 0.5f, withAir, noFilter, still,
           { on (1, -60, 20, 0.5f).doppler (0.4f).move (Shape::cross, 0.15f),
             on (2, 60, -20, 0.5f).doppler (0.4f).move (Shape::cross, 0.2f).reversed(),
             on (3, -120, 10, 0.5f).doppler (0.4f).move (Shape::cross, 0.25f),
             on (4, 120, -10, 0.5f).doppler (0.4f).move (Shape::cross, 0.3f).reversed(),
             on (5, 0, 30, 0.4f).doppler (0.4f).move (Shape::cross, 0.175f),
             on (6, 180, -30, 0.4f).doppler (0.4f).move (Shape::cross, 0.225f).reversed() });
    // 64
    b.add ("Merry-Go-Round", movement, 200, unsynced, 0.4f, 14000, 50, 0.5f, noAir, withFilter, wobble (20, 40),
           { on (1, 0, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (2, 45, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (3, 90, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (4, 135, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (5, 180, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (6, -135, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (7, -90, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f),
             on (8, -45, 0, 0.45f).doppler (0.5f).move (Shape::circle, 0.2f) });
    // 65
    b.add ("Lemniscate", movement, 500, unsynced, 0.55f, 10000, 50, 0.5f, noAir, withFilter, still,
           { on (1, 0, 0, 0.5f).doppler (0.8f).move (Shape::infinity, 0.15f),
             on (2, 0, 10, 0.4f).doppler (0.8f).move (Shape::infinity, 0.225f),
             on (3, 0, -10, 0.5f).doppler (0.8f).move (Shape::infinity, 0.3f).reversed() });
    // 66
    b.add ("Back and Forth", movement, 450, unsynced, 0.5f, 16000, 30, 0.5f, noAir, withFilter, still,
           { on (1, -90, 0, 0.5f).doppler (1).move (Shape::line, 0.2f),
             on (2, 90, 0, 0.5f).doppler (1).move (Shape::line, 0.2f).reversed() });
    // 67
    b.add ("Corkscrew Duo", movement, 350, unsynced, 0.45f, 14000, 40, 0.5f, withAir, withFilter, still,
           { on (1, 0, 20, 0.45f).doppler (0.7f).move (Shape::figure8, 0.18f),
             on (2, 90, -20, 0.45f).doppler (0.7f).move (Shape::figure8, 0.22f).reversed(),
             on (3, 180, 20, 0.45f).doppler (0.7f).move (Shape::figure8, 0.26f),
             on (4, -90, -20, 0.45f).doppler (0.7f).move (Shape::figure8, 0.3f).reversed() });
    // 68
    b.add ("Comet Trail", movement, 300, unsynced, 0.35f, 12000, 60, 0.5f, withAir, withFilter, still,
           { on (1, 0, 30, 0.3f).doppler (0.8f).move (Shape::spiral, 0.3f),
             on (2, 72, 15, 0.35f).doppler (0.8f).move (Shape::spiral, 0.25f),
             on (5, 144, 0, 0.4f).doppler (0.8f).move (Shape::spiral, 0.2f),
             on (8, -144, -15, 0.35f).doppler (0.8f).move (Shape::spiral, 0.15f).reversed(),
             on (12, -72, -30, 0.3f).doppler (0.8f).move (Shape::spiral, 0.1f).reversed() });
    // 69
    b.add ("Kaleidoscope", movement, 400, unsynced, 0.4f, 14000, 40, 0.5f, noAir, withFilter, wobble (15, 50),
           { on (1, 0, 10, 0.4f).doppler (0.6f).move (Shape::circle, 0.2f),
             on (3, 60, -10, 0.4f).doppler (0.6f).move (Shape::cross, 0.15f),
             on (5, 120, 15, 0.35f).doppler (0.6f).move (Shape::heart, 0.18f).reversed(),
             on (7, 180, -5, 0.45f).doppler (0.6f).move (Shape::line, 0.25f),
             on (9, -120, 20, 0.35f).doppler (0.6f).move (Shape::square, 0.22f),
             on (11, -60, -15, 0.4f).doppler (0.6f).move (Shape::triangle, 0.17f).reversed() });

    // The presets in this vector are in the order of the add calls above.
    return b.presets;
}
} // namespace

// The list is built on the first call and kept for the rest of the program. C++ runs the
// initialiser of a function-local static exactly once, even when several threads make that first
// call together, and the returned reference stays valid afterwards.
const std::vector<PresetData>& factoryPresets()
{
    static const std::vector<PresetData> presets = buildFactoryPresets();
    return presets;
}
