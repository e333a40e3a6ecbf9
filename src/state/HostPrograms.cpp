/*
 * Builds the host's program list from the editor menu's factory entries, in menu order, and maps a
 * program number to its preset and a preset index back to its program.
 */
#include "state/HostPrograms.h"

HostPrograms::HostPrograms (const std::vector<CategorizedPreset>& menu)
{
    for (const auto& entry : menu)
        if (entry.isFactory)
            programs.push_back ({ entry.presetIndex, entry.category, entry.name });
}

const HostPrograms::Program* HostPrograms::get (int program) const noexcept
{
    return juce::isPositiveAndBelow (program, size()) ? &programs[(size_t) program] : nullptr;
}

int HostPrograms::programOfPreset (int presetIndex) const noexcept
{
    // A linear search where the first matching program wins.
    for (size_t i = 0; i < programs.size(); ++i)
        if (programs[i].presetIndex == presetIndex)
            return (int) i;
    return -1;
}
