#pragma once

#include <juce_graphics/juce_graphics.h>

// The note-value icons of the delay section's buttons, in a 30 x 30 design space.
namespace NoteIcons
{
// A tilted head, stem and flag, and the dot.
juce::Path dotted();
// A beam over three stemmed note heads.
juce::Path triplet();
} // namespace NoteIcons
