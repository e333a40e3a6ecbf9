#pragma once

#include "state/PresetData.h"

#include <array>
#include <vector>

// The categories of the factory presets, in menu order.
namespace FactoryCategories
{
inline constexpr const char* classic = "Classic Delays";
inline constexpr const char* movement = "Spatial Movement";
inline constexpr const char* ambient = "Ambient + Texture";
inline constexpr const char* height = "Height + 3D";
inline constexpr const char* surround = "Surround Production";
inline constexpr const char* modulated = "Wobble + Modulated";
inline constexpr const char* experimental = "Creative + Experimental";
inline constexpr const char* rhythmic = "Rhythmic";

inline constexpr std::array<const char*, 8> inMenuOrder { classic,  movement,  ambient,      height,
                                                          surround, modulated, experimental, rhythmic };
} // namespace FactoryCategories

// The 70 built-in presets in menu-table order, built on first use. Each record's factory
// flag is false here; the preset list marks its copies as factory presets.
const std::vector<PresetData>& factoryPresets();
