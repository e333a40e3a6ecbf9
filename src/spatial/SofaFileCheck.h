#pragma once

#include <cstddef>

// libmysofa reads a SOFA (HDF5) image without checking it against the buffer's length, so a
// truncated image can make it read and write out of bounds. An HDF5 superblock states where
// the file ends; an image shorter than that is refused before it reaches the library.
class SofaFileCheck
{
public:
    // True when the bytes start with an HDF5 superblock (versions 0 to 3) whose end-of-file
    // address lies within sizeInBytes and whose root group header lies before that end.
    static bool holdsWholeFile (const void* data, std::size_t sizeInBytes) noexcept;
};
