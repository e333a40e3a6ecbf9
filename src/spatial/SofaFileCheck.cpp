#include "spatial/SofaFileCheck.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr unsigned char signature[8] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };

// Little-endian unsigned value of `width` bytes at `offset`; false when it does not fit.
bool readAddress (const unsigned char* bytes, std::size_t size, std::size_t offset, int width,
                  std::uint64_t& value) noexcept
{
    if (width < 1 || width > 8 || offset + (std::size_t) width > size)
        return false;

    value = 0;
    for (int k = width - 1; k >= 0; --k)
        value = (value << 8) | bytes[offset + (std::size_t) k];
    return true;
}
} // namespace

bool SofaFileCheck::holdsWholeFile (const void* data, std::size_t sizeInBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || sizeInBytes < 16 || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return false;

    const int version = bytes[8];
    int offsetWidth = 0;
    std::size_t baseAt = 0;
    if (version == 0 || version == 1)
    {
        // Signature, five version bytes, widths at 13 and 14, the B-tree K values and flags,
        // then (version 1 only) 4 more bytes before the addresses.
        offsetWidth = bytes[13];
        baseAt = version == 0 ? 24 : 28;
    }
    else if (version == 2 || version == 3)
    {
        offsetWidth = bytes[9];
        baseAt = 12;
    }
    else
    {
        return false;
    }

    // Base address, then (v0/v1) free-space address or (v2/v3) extension address, then the
    // end-of-file address, relative to the base; then (v0/v1) the driver information address
    // and the root group's symbol table entry (a link name offset, then its object header
    // address) or (v2/v3) the root group's object header address.
    const auto width = (std::size_t) offsetWidth;
    const std::size_t rootAt = version <= 1 ? baseAt + 5 * width : baseAt + 3 * width;
    std::uint64_t base = 0, end = 0, root = 0;
    if (! readAddress (bytes, sizeInBytes, baseAt, offsetWidth, base) ||
        ! readAddress (bytes, sizeInBytes, baseAt + 2 * width, offsetWidth, end) ||
        ! readAddress (bytes, sizeInBytes, rootAt, offsetWidth, root))
        return false;

    const std::uint64_t undefined =
        offsetWidth == 8 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << (8 * offsetWidth)) - 1;
    if (base == undefined || end == undefined || base > sizeInBytes)
        return false;

    // The reader starts at the root group's header: one outside the file sends it astray.
    return end <= (std::uint64_t) sizeInBytes - base && root < end;
}
