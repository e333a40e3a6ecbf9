/*
 * Checks SofaFileCheck::holdsWholeFile against every SOFA set the renderer embeds. Each whole
 * image must pass. Truncated copies, a damaged signature, an unknown superblock version, a null
 * pointer and a root group address pushed past the end must all be refused.
 */
#include "spatial/SofaFileCheck.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/BinauralRenderer.h"

#include <gtest/gtest.h>

#include <vector>

TEST (SofaFileCheck, AcceptsEveryEmbeddedSetAndRefusesTruncatedCopies)
{
    for (int profile = 1; profile <= numBinauralProfiles; ++profile)
    {
        SCOPED_TRACE (profile);
        int size = 0;
        const char* bytes = BinauralRenderer::profileData (profile, size);
        ASSERT_NE (bytes, nullptr);

        EXPECT_TRUE (SofaFileCheck::holdsWholeFile (bytes, (size_t) size));
        // The cut lengths run from empty to one byte short, so even a copy missing only its last
        // byte must be refused.
        for (int keep : { 0, 8, 40, size / 2, size - 1 })
            EXPECT_FALSE (SofaFileCheck::holdsWholeFile (bytes, (size_t) keep)) << keep;
    }
}

TEST (SofaFileCheck, RefusesForeignAndDamagedHeaders)
{
    int size = 0;
    const char* bytes = BinauralRenderer::profileData (5, size);
    std::vector<char> copy (bytes, bytes + size);

    copy[1] = 'X'; // not an HDF5 signature
    EXPECT_FALSE (SofaFileCheck::holdsWholeFile (copy.data(), copy.size()));

    copy.assign (bytes, bytes + size);
    copy[8] = 9; // unknown superblock version
    EXPECT_FALSE (SofaFileCheck::holdsWholeFile (copy.data(), copy.size()));

    EXPECT_FALSE (SofaFileCheck::holdsWholeFile (nullptr, 100));

    // A root group header beyond the end sends libmysofa's reader outside the image.
    for (int profile = 1; profile <= numBinauralProfiles; ++profile)
    {
        SCOPED_TRACE (profile);
        bytes = BinauralRenderer::profileData (profile, size);
        copy.assign (bytes, bytes + size);
        // Byte 8 holds the superblock version, and the offset width is read from byte 13 for
        // versions 0 and 1 and from byte 9 otherwise. rootAt follows the same split: version 0
        // with width 8 gives 24 + 40 = 64.
        const int version = copy[8];
        const std::size_t width = (unsigned char) copy[version <= 1 ? 13 : 9];
        const std::size_t rootAt = version == 0 ? 24 + 5 * width : version == 1 ? 28 + 5 * width : 12 + 3 * width;
        ASSERT_TRUE (SofaFileCheck::holdsWholeFile (copy.data(), copy.size()));
        // Writing 0x7f into the last byte of the little-endian address moves it far beyond the
        // image.
        copy[rootAt + width - 1] = 0x7f;
        EXPECT_FALSE (SofaFileCheck::holdsWholeFile (copy.data(), copy.size()));
    }
}
