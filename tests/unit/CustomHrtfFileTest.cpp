/*
 * Exercises CustomHrtfFile::read, which loads a user's SOFA HRTF set for a render rate and returns
 * its raw bytes, full path, SHA-256 hash and a problem string. Valid sets of several rates, filter
 * lengths and measurement grids must come back byte for byte, and BinauralRenderer must load them
 * as a custom profile resampled to the render rate. Every other input must give null data and a
 * one-line problem naming the path and a reason. This covers missing paths, folders, devices,
 * FIFOs, empty, text or cut files, plain netCDF, another convention and non-impulse data. A
 * fixture gives each test its own folder and deletes it on teardown.
 */
#include "TestFolder.h"
#include "TestSofaSets.h"

#include "spatial/BinauralRenderer.h"
#include "state/ContentHash.h"
#include "state/CustomHrtfFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{
// The same rate is passed to read and to the renderer, so the filter length check below measures
// resampling from the set's own rate to this one.
constexpr double renderRate = 48000.0;

struct CustomHrtfFileTest : ::testing::Test
{
    juce::File dir = makeTestFolder ("custom-hrtf");

    // Writes a synthetic set of the given shape from the test SOFA helpers into the test folder
    // and returns its file.
    juce::File writeSet (const char* name, const testsofa::Shape& shape)
    {
        const auto file = dir.getChildFile (name);
        testsofa::write (file, testsofa::makeSet (shape));
        return file;
    }

    void TearDown() override { dir.deleteRecursively(); }
};
} // namespace

TEST_F (CustomHrtfFileTest, SetsOfEveryShapeLoadAtTheRenderingRate)
{
    struct Case
    {
        const char* name;
        testsofa::Shape shape;
    };
    // Each shape gives the sample rate, taps per impulse response, azimuth step in degrees and
    // elevation rings in degrees, as the file names echo.
    const Case cases[] = {
        { "44k1-128-15deg.sofa", { 44100.0, 128, 15, { 0 } } },
        { "48k-256-30deg-3rings.sofa", { 48000.0, 256, 30, { -30, 0, 45 } } },
        { "96k-512-10deg-2rings.sofa", { 96000.0, 512, 10, { 0, 20 } } },
        { "48k-64-90deg.sofa", { 48000.0, 64, 90, { 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeSet (c.name, c.shape);
        const auto loaded = CustomHrtfFile::read (file, renderRate);
        ASSERT_EQ (loaded.problem, "");
        ASSERT_NE (loaded.data, nullptr);
        EXPECT_EQ (loaded.path, file.getFullPathName());

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // The data must be the file's bytes unchanged, and the hash must be taken over exactly
        // those bytes.
        EXPECT_EQ (*loaded.data, bytes);
        EXPECT_EQ (loaded.hash, ContentHash::sha256 (bytes.getData(), bytes.getSize()));

        // The renderer reads it as it reads a built-in set: every measurement, resampled.
        BinauralRenderer renderer;
        renderer.setProcessingSpecs (renderRate, 512);
        ASSERT_TRUE (renderer.loadProfileFromData (BinauralRenderer::customProfile, loaded.data->getData(),
                                                   loaded.data->getSize()));
        // Measurements are rings times 360 over the step: three rings at 30 degrees give 3 × 12 =
        // 36.
        EXPECT_EQ (renderer.getNumMeasurements(),
                   (int) (c.shape.elevations.size() * (size_t) (360 / c.shape.azimuthStep)));
        // Length scales by render rate over set rate: 512 taps at 96 kHz become about 256 at 48
        // kHz, and the tolerance of 2 absorbs rounding.
        EXPECT_NEAR (renderer.getFilterLength(), c.shape.taps * renderRate / c.shape.sampleRate, 2.0);
        EXPECT_FALSE (renderer.hasLowShelf());
    }
}

TEST_F (CustomHrtfFileTest, AnythingElseIsRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (CustomHrtfFileTest&)> make;
        const char* reason;
    };
    // Returns a case builder that writes a whole default set, then keeps only the leading fraction
    // of its bytes in cut.sofa.
    const auto truncatedTo = [] (double fraction) {
        return [fraction] (CustomHrtfFileTest& t) {
            const auto whole = t.writeSet ("whole.sofa", {});
            juce::MemoryBlock bytes;
            whole.loadFileAsData (bytes);
            const auto cut = t.dir.getChildFile ("cut.sofa");
            // The byte count is truncated toward zero, so 0.9 of a file keeps slightly less than
            // nine tenths.
            cut.replaceWithData (bytes.getData(), (size_t) ((double) bytes.getSize() * fraction));
            return cut;
        };
    };
    const Case cases[] = {
        { "missing", [] (CustomHrtfFileTest& t) { return t.dir.getChildFile ("missing.sofa"); }, "No such file" },
        { "a folder", [] (CustomHrtfFileTest& t) { return t.dir; }, "a folder" },
        { "a device", [] (CustomHrtfFileTest&) { return juce::File ("/dev/zero"); }, "a device" },
        { "a FIFO",
          [] (CustomHrtfFileTest& t) {
              const auto fifo = t.dir.getChildFile ("fifo.sofa");
              // On POSIX, opening a FIFO for reading blocks until a writer appears, so this case
              // only completes if read refuses it without waiting on it.
              mkfifo (fifo.getFullPathName().toRawUTF8(), 0644);
              return fifo;
          },
          "a FIFO" },
        { "empty",
          [] (CustomHrtfFileTest& t) {
              t.dir.getChildFile ("empty.sofa").create();
              return t.dir.getChildFile ("empty.sofa");
          },
          "not a whole SOFA file" },
        { "text",
          [] (CustomHrtfFileTest& t) {
              t.dir.getChildFile ("text.sofa").replaceWithText ("not a SOFA file at all");
              return t.dir.getChildFile ("text.sofa");
          },
          "not a whole SOFA file" },
        { "cut to 90 %", truncatedTo (0.9), "not a whole SOFA file" },
        { "cut to 10 %", truncatedTo (0.1), "not a whole SOFA file" },
        { "netCDF without SOFA data",
          [] (CustomHrtfFileTest& t) {
              const auto file = t.dir.getChildFile ("plain.nc");
              EXPECT_TRUE (testsofa::writePlainNetCdf (file));
              return file;
          },
          "SOFA" },
        { "another convention",
          [] (CustomHrtfFileTest& t) {
              const auto file = t.writeSet ("general.sofa", {});
              // Only the conventions attribute changes; the rest of the file stays a valid set.
              EXPECT_TRUE (testsofa::rewriteAttribute (file, "SOFAConventions", "GeneralFIR"));
              return file;
          },
          "not a SimpleFreeFieldHRIR set" },
        { "not impulse responses",
          [] (CustomHrtfFileTest& t) {
              const auto file = t.writeSet ("tf.sofa", {});
              // Marks the data as transfer functions, not impulse responses, while the convention
              // name stays SimpleFreeFieldHRIR.
              EXPECT_TRUE (testsofa::rewriteAttribute (file, "DataType", "TF"));
              return file;
          },
          "SimpleFreeFieldHRIR" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make (*this);
        const auto loaded = CustomHrtfFile::read (file, renderRate);
        EXPECT_EQ (loaded.data, nullptr);
        // Every problem starts with the same prefix holding the full path, and the reason follows
        // it.
        EXPECT_TRUE (loaded.problem.startsWith ("cannot use " + file.getFullPathName() + " as an HRTF set: "))
            << loaded.problem;
        EXPECT_TRUE (loaded.problem.contains (c.reason)) << loaded.problem;
        // The problem must stay on one line, with no newline anywhere.
        EXPECT_EQ (loaded.problem.indexOfChar ('\n'), -1);
    }
}
