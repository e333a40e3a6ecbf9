#pragma once

#include "state/PresetData.h"

#include <vector>

// The 70 built-in presets in menu-table order, built on first use. Each record's factory
// flag is false here; the preset list marks its copies as factory presets.
const std::vector<PresetData>& factoryPresets();
