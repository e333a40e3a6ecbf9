# Binary resources embedded into the library: the fonts of the editor and the HRTF data sets.
include(FontResources)
include(HrtfResources)
