#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The SHA-256 digest of a file's bytes as 64 lower-case hex digits: what a session stores to
// tell that a file by the same name now holds something else.
namespace ContentHash
{
juce::String sha256 (const void* data, std::size_t sizeInBytes);
} // namespace ContentHash
