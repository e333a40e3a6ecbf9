#pragma once

#include "osc/OscCommand.h"
#include "osc/OscPosition.h"

#include <juce_osc/juce_osc.h>

// Decodes the plug-in's OSC address space, free of any processor state:
//   "/adm/obj/<n>/..." and "/crv/obj/<n>/..." (n = 1..12) for positions and per-object parameters,
//   "/crv/global/<key>" for global parameters, "/crv/listener/<key>" for the listener's head.
// Anything it does not understand, including non-finite floats and arguments of another type
// than the address reads, decodes to Kind::ignore.
namespace OscMessageParser
{
OscCommand parse (const juce::OSCMessage& message);

// ADM-OSC Cartesian axes (x right, y front, z up) to the plug-in's angles and distance.
OscPosition cartesianToSpherical (float x, float y, float z) noexcept;
} // namespace OscMessageParser
