# Binary resources embedded into the library (HRTF data sets, fonts) are added here by
# the features that own them.
include(HrtfResources)
