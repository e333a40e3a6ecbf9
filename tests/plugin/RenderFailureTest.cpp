/*
 * Runs the renderer binary as a child process against malformed inputs and refused destinations,
 * and checks that each failure is reported cleanly. RenderProcess spawns the binary with stdout
 * and stderr captured in files and HOME pointed at a folder inside the test folder. The
 * RenderFailures fixture makes a fresh folder per test, creates a valid input through the binary
 * itself, and compares folder listings taken before and after a run. Small byte builders assemble
 * WAV and AIFF files whose header fields are chosen per case. One table of FailureCase rows drives
 * a parameterised test; the remaining fixture tests cover a write limit, successful saves, signals
 * and preset listing.
 */
#include "TestFolder.h"
#include "TestSofaSets.h"
#include "state/StateBlock.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The constructor copies this POSIX process environment into the child's environment, so it is
// declared here.
extern char** environ;

namespace
{
// The built corvane-render as a child process with its own stdout and stderr files, HOME
// pointed at the test folder, and its process id for signals.
class RenderProcess
{
public:
    // args is taken by value because the constructor prepends the program path, and the shell
    // wrapper when there is one, to its own copy.
    RenderProcess (const juce::File& folder, juce::StringArray args, const juce::String& shellPrefix = {}) :
        out (folder.getChildFile ("stdout.txt")),
        err (folder.getChildFile ("stderr.txt"))
    {
        // With a prefix, the shell applies it and then execs the renderer in the same process, so
        // the kept pid, the signals and the exit status all belong to the renderer itself.
        if (shellPrefix.isNotEmpty())
        {
            // sh -c 'PREFIX; exec "$@"' sh RENDER ARGS...
            args.insert (0, CORVANE_RENDER_PATH);
            // "sh" fills the $0 slot, so "$@" begins at the render path and the caller's arguments
            // pass through unchanged.
            args.insert (0, "sh");
            args.insert (0, shellPrefix + "; exec \"$@\"");
            args.insert (0, "-c");
            // Each insert lands at index 0, so they run in reverse; the last one inserted,
            // /bin/sh, becomes argv[0].
            args.insert (0, "/bin/sh");
        }
        else
            args.insert (0, CORVANE_RENDER_PATH);

        // storage owns the strings and argv points into their buffers, so storage must stay alive
        // and unchanged until posix_spawn has returned.
        std::vector<std::string> storage;
        for (const auto& a : args)
            storage.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& a : storage)
            argv.push_back (a.data());
        // posix_spawn needs argv to end with a null pointer.
        argv.push_back (nullptr);

        // home must outlive the spawn because envp keeps a pointer into it.
        const auto home = "HOME=" + folder.getChildFile ("home").getFullPathName().toStdString();
        std::vector<char*> envp;
        // Every inherited HOME entry is dropped so the child sees exactly one, inside the test
        // folder; preset folders made under HOME then show up in the folder listings the tests
        // compare.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                envp.push_back (*e);
        envp.push_back (const_cast<char*> (home.c_str()));
        envp.push_back (nullptr);

        // File actions run in the child before exec: descriptors 1 and 2 are opened, created or
        // truncated, on the capture files, leaving the test's own streams alone.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        posix_spawn_file_actions_addopen (&actions, 2, err.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        // argv[0] is used as a path with no PATH search. If the spawn fails, pid stays -1: wait
        // then returns -1 at once and the destructor does nothing.
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    // A child that is still running when the object goes away is killed and reaped, so no process
    // or zombie outlives the test.
    ~RenderProcess()
    {
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
    }

    // Exit code, 128 + signal number when a signal ended it, -1 when it ran past the timeout.
    int wait (double seconds = 120.0)
    {
        // A steady clock keeps the timeout unaffected by changes to the wall clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (pid > 0 && ! finished)
        {
            // WNOHANG polls without blocking. Once the child is reaped, finished stops the
            // destructor from signalling a pid that may since have been reused.
            if (::waitpid (pid, &status, WNOHANG) == pid)
                finished = true;
            else if (std::chrono::steady_clock::now() > deadline)
                return -1;
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        if (! finished)
            return -1;
        // Maps the status as a shell does: a child ended by SIGTERM (15) gives 143, and one
        // calling exit(2) gives 2.
        return WIFSIGNALED (status) ? 128 + WTERMSIG (status) : WEXITSTATUS (status);
    }

    // Only sends the signal; the result is seen later through wait.
    void signal (int number) { ::kill (pid, number); }

    // Reads the capture file; its text is complete only once the child has exited.
    juce::String stdoutText() const { return out.loadFileAsString(); }
    juce::String stderrText() const { return err.loadFileAsString(); }

private:
    juce::File out, err;
    // Stays -1 until a spawn succeeds; status is filled by waitpid, and finished is set once the
    // child is reaped.
    pid_t pid = -1;
    int status = 0;
    bool finished = false;
};

// Concatenates the parts in order; two 4-byte parts give an 8-byte block.
juce::MemoryBlock bytesOf (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& p : parts)
        all.append (p.getData(), p.getSize());
    return all;
}

// Copies exactly size bytes with no terminator, so "WAVE" gives 4 bytes.
juce::MemoryBlock text (const char* s, size_t size)
{
    return { s, size };
}

// Lowest byte first, keeping only the low bytes; 48000 (0xBB80) with 4 bytes gives 80 BB 00 00.
juce::MemoryBlock littleEndian (juce::uint32 value, int bytes)
{
    juce::MemoryBlock b;
    for (int i = 0; i < bytes; ++i)
        b.append (std::string (1, (char) ((value >> (8 * i)) & 0xff)).data(), 1);
    return b;
}

// Highest byte first; 100 in 4 bytes gives 00 00 00 64.
juce::MemoryBlock bigEndian (juce::uint32 value, int bytes)
{
    juce::MemoryBlock b;
    // Counts i down from bytes - 1 to 0.
    for (int i = bytes; --i >= 0;)
        b.append (std::string (1, (char) ((value >> (8 * i)) & 0xff)).data(), 1);
    return b;
}

// A 16-bit PCM WAV with the header fields given; extra chunks go before the audio data.
juce::MemoryBlock wav (int channels, juce::uint32 sampleRate, juce::uint32 declaredDataBytes, size_t dataBytes,
                       const juce::MemoryBlock& extraChunks = {})
{
    // Format tag 1, channels, rate, byte rate (rate × channels × 2), block align (channels × 2),
    // 16 bits; for 2 channels at 48000 that is a byte rate of 192000 and a block align of 4.
    const auto fmt =
        bytesOf ({ littleEndian (1, 2), littleEndian ((juce::uint32) channels, 2), littleEndian (sampleRate, 4),
                   littleEndian (sampleRate * (juce::uint32) channels * 2, 4),
                   littleEndian ((juce::uint32) channels * 2, 2), littleEndian (16, 2) });
    // The declared data size and the zero bytes actually present are separate parameters, so a
    // header can claim more than it holds; extra chunks sit before data, so a reader has to walk
    // past them first.
    const auto body =
        bytesOf ({ text ("WAVE", 4), text ("fmt ", 4), littleEndian ((juce::uint32) fmt.getSize(), 4), fmt, extraChunks,
                   text ("data", 4), littleEndian (declaredDataBytes, 4), juce::MemoryBlock (dataBytes, true) });
    // The RIFF size counts the body, that is, everything after the first 8 bytes.
    return bytesOf ({ text ("RIFF", 4), littleEndian ((juce::uint32) body.getSize(), 4), body });
}

// The channel count is stored in 2 bytes, so -5 becomes FF FB, which a signed reader takes as -5;
// the header declares 100 frames of 16 bits.
juce::MemoryBlock aiff (int channels)
{
    // COMM ends with a ten-byte sample-rate field, copied as given.
    const char rate48k[] = { 0x40, 0x0e, (char) 0xbb, (char) 0x80, 0, 0, 0, 0, 0, 0 };
    const auto comm =
        bytesOf ({ bigEndian ((juce::uint32) channels, 2), bigEndian (100, 4), bigEndian (16, 2), text (rate48k, 10) });
    // SSND starts with a zero offset and a zero block size, followed by 400 zero bytes of sample
    // data.
    const auto ssnd = bytesOf ({ bigEndian (0, 4), bigEndian (0, 4), juce::MemoryBlock (400, true) });
    const auto body = bytesOf ({ text ("AIFF", 4), text ("COMM", 4), bigEndian ((juce::uint32) comm.getSize(), 4), comm,
                                 text ("SSND", 4), bigEndian ((juce::uint32) ssnd.getSize(), 4), ssnd });
    // The FORM size counts everything after its own 8-byte header.
    return bytesOf ({ text ("FORM", 4), bigEndian ((juce::uint32) body.getSize(), 4), body });
}

class RenderFailures : public ::testing::Test
{
public:
    // A fatal failure here skips the test body. in.wav is made by the renderer itself, so every
    // case starts from an input it can read.
    void SetUp() override
    {
        dir = makeTestFolder ("render-failures-");
        ASSERT_TRUE (dir.getChildFile ("home").createDirectory().wasOk());
        ASSERT_EQ (run ({ "--make-demo-input", path ("in.wav") }), 0);
    }

    // Removes the folder and everything in it, including capture files and links.
    void TearDown() override { dir.deleteRecursively(); }

    // Builds an absolute path; the file need not exist.
    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    // Waits up to the default 120 s (a timeout gives -1) and copies both streams before the
    // process object is destroyed.
    int run (const juce::StringArray& args, const juce::String& shellPrefix = {})
    {
        RenderProcess process (dir, args, shellPrefix);
        const int code = process.wait();
        lastStdout = process.stdoutText();
        lastStderr = process.stderrText();
        return code;
    }

    // An ASSERT inside a helper returns only from the helper, so the calling test keeps running
    // after a failed write.
    void write (const char* name, const juce::MemoryBlock& data) const
    {
        ASSERT_TRUE (dir.getChildFile (name).replaceWithData (data.getData(), data.getSize()));
    }

    // Every file name in the folder (hidden ones too), apart from the captured streams; with
    // `below`, those in its subfolders too, as relative paths.
    juce::StringArray fileNames (bool below = false) const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, below, "*"))
            if (! f.getFileName().startsWith ("std"))
                names.add (f.getRelativePathFrom (dir));
        // Case-sensitive sorting keeps listings in a fixed order, so two listings can be compared
        // with ==.
        names.sort (false);
        return names;
    }

    juce::File dir;
    juce::String lastStdout, lastStderr;
};

// One row of the parameterised failure test.
struct FailureCase
{
    const char* name;
    std::function<void (RenderFailures&)> prepare; // makes the files the arguments name
    std::vector<const char*> args;                 // "@x" stands for the path of x in the folder
    // The exact exit status expected; the table uses 1 and 2.
    int exitCode;
    const char* message; // part of the one line on stderr
};

// gtest prints the parameter through this, so a failing row shows its name instead of raw bytes.
void PrintTo (const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row's prepare runs after SetUp, so in.wav and home already exist when it is called.
const std::vector<FailureCase> failureCases {
    { "ChannelCount65535",
      [] (RenderFailures& t) { t.write ("bad.wav", wav (65535, 48000, 1000, 1000)); },
      { "@bad.wav", "@out.wav" },
      1,
      "channel count" },
    { "NegativeAiffChannelCount",
      [] (RenderFailures& t) { t.write ("bad.aiff", aiff (-5)); },
      { "@bad.aiff", "@out.wav" },
      1,
      "channel count" },
    { "DataBeyondTheFile",
      [] (RenderFailures& t) { t.write ("bad.wav", wav (2, 48000, 0xfffffff0u, 400)); },
      { "@bad.wav", "@out.wav" },
      1,
      "data chunk declares more bytes than the file holds" },
    { "ChunkBeyondTheFile",
      [] (RenderFailures& t) {
          // A smpl chunk whose size field is far larger than the 64 bytes after it, placed before
          // data so the reader meets it first.
          t.write ("bad.wav",
                   wav (2, 48000, 400, 400,
                        bytesOf ({ text ("smpl", 4), littleEndian (0xfffffff0u, 4), juce::MemoryBlock (64, true) })));
      },
      { "@bad.wav", "@out.wav" },
      1,
      "smpl chunk declares more bytes" },
    { "SampleRateZero",
      [] (RenderFailures& t) { t.write ("bad.wav", wav (2, 0, 400, 400)); },
      { "@bad.wav", "@out.wav" },
      1,
      "cannot read" },
    { "SampleRateOneHertz",
      [] (RenderFailures& t) { t.write ("bad.wav", wav (2, 1, 400, 400)); },
      { "@bad.wav", "@out.wav" },
      1,
      "sample rate" },
    { "SampleRateTenMegahertz",
      [] (RenderFailures& t) { t.write ("bad.wav", wav (2, 10000000, 400, 400)); },
      { "@bad.wav", "@out.wav" },
      1,
      "sample rate" },
    { "NoFrames",
      [] (RenderFailures& t) { t.write ("empty.wav", wav (2, 48000, 0, 0)); },
      { "@empty.wav", "@out.wav" },
      2,
      "holds no audio" },
    { "ZeroBytes",
      [] (RenderFailures& t) { ASSERT_TRUE (t.dir.getChildFile ("empty.wav").create().wasOk()); },
      { "@empty.wav", "@out.wav" },
      2,
      "is empty" },
    { "NotAudio",
      [] (RenderFailures& t) { t.write ("notes.wav", text ("not audio at all", 16)); },
      { "@notes.wav", "@out.wav" },
      1,
      "not a WAV or AIFF file" },
    { "MissingInput", [] (RenderFailures&) {}, { "@missing.wav", "@out.wav" }, 1, "No such file" },
    { "InputIsAFifo",
      [] (RenderFailures& t) { ASSERT_EQ (mkfifo (t.path ("fifo.wav").toRawUTF8(), 0644), 0); },
      { "@fifo.wav", "@out.wav" },
      1,
      "a FIFO" },
    { "InputIsADevice", [] (RenderFailures&) {}, { "/dev/zero", "@out.wav" }, 1, "a device" },
    { "InputIsAFolder",
      [] (RenderFailures& t) { ASSERT_TRUE (t.dir.getChildFile ("folder").createDirectory()); },
      { "@folder", "@out.wav" },
      1,
      "a folder" },
    { "OutputIsTheInput", [] (RenderFailures&) {}, { "@in.wav", "@in.wav" }, 2, "is the INPUT file" },
    { "OutputIsTheInputByAnotherPath",
      [] (RenderFailures& t) { ASSERT_TRUE (t.dir.getChildFile ("sub").createDirectory()); },
      { "@in.wav", "@sub/../in.wav" },
      2,
      "is the INPUT file" },
    { "OutputIsTheInputThroughALinkedFolder",
      [] (RenderFailures& t) { ASSERT_TRUE (t.dir.createSymbolicLink (t.dir.getChildFile ("alias"), false)); },
      { "@in.wav", "@alias/in.wav" },
      2,
      "is the INPUT file" },
    { "OutputLinksToTheInput",
      [] (RenderFailures& t) {
          ASSERT_TRUE (t.dir.getChildFile ("in.wav").createSymbolicLink (t.dir.getChildFile ("link.wav"), false));
      },
      { "@in.wav", "@link.wav" },
      2,
      "is the INPUT file" },
    { "InputLinksToTheOutput",
      [] (RenderFailures& t) {
          ASSERT_TRUE (t.dir.getChildFile ("in.wav").createSymbolicLink (t.dir.getChildFile ("link.wav"), false));
      },
      { "@link.wav", "@in.wav" },
      2,
      "is the INPUT file" },
    { "OutputIsAFolder",
      [] (RenderFailures& t) { ASSERT_TRUE (t.dir.getChildFile ("folder").createDirectory()); },
      { "@in.wav", "@folder" },
      2,
      "is a folder" },
    { "EmptyOutputPath", [] (RenderFailures&) {}, { "@in.wav", "" }, 2, "not empty" },
    { "EmptyInputPath", [] (RenderFailures&) {}, { "", "@out.wav" }, 2, "not empty" },
    { "SavedStateOverTheInput",
      [] (RenderFailures&) {},
      { "@in.wav", "@out.wav", "--save-state", "@in.wav" },
      2,
      "is the INPUT or OUTPUT file" },
    { "SavedStateOverTheOutput",
      [] (RenderFailures&) {},
      { "@in.wav", "@out.wav", "--save-state", "@out.wav" },
      2,
      "is the INPUT or OUTPUT file" },
    { "EmptySavedStatePath",
      [] (RenderFailures&) {},
      { "@in.wav", "@out.wav", "--save-state", "" },
      2,
      "needs a file name" },
    { "StateFromADevice", [] (RenderFailures&) {}, { "--state", "/dev/zero", "@in.wav", "@out.wav" }, 1, "a device" },
    { "StateFromAFifo",
      [] (RenderFailures& t) { ASSERT_EQ (mkfifo (t.path ("fifo.state").toRawUTF8(), 0644), 0); },
      { "--state", "@fifo.state", "@in.wav", "@out.wav" },
      1,
      "a FIFO" },
    { "StateFromAFolder",
      [] (RenderFailures& t) { ASSERT_TRUE (t.dir.getChildFile ("folder").createDirectory()); },
      { "--state", "@folder", "@in.wav", "@out.wav" },
      1,
      "a folder" },
    { "HrtfFileCutShort",
      [] (RenderFailures& t) {
          // Writes a valid set, then keeps only the first half of its bytes.
          testsofa::write (t.dir.getChildFile ("whole.sofa"), testsofa::makeSet ({}));
          juce::MemoryBlock whole;
          t.dir.getChildFile ("whole.sofa").loadFileAsData (whole);
          t.write ("cut.sofa", juce::MemoryBlock (whole.getData(), whole.getSize() / 2));
      },
      { "--hrtf-file", "@cut.sofa", "@in.wav", "@out.wav" },
      1,
      "not a whole SOFA file" },
    { "HrtfFileOfAnotherConvention",
      [] (RenderFailures& t) {
          testsofa::write (t.dir.getChildFile ("general.sofa"), testsofa::makeSet ({}));
          // Renames the conventions attribute, so the file stays well formed but is of the wrong
          // kind.
          testsofa::rewriteAttribute (t.dir.getChildFile ("general.sofa"), "SOFAConventions", "GeneralFIR");
      },
      { "--hrtf-file", "@general.sofa", "@in.wav", "@out.wav" },
      1,
      "not a SimpleFreeFieldHRIR set" },
    { "HrtfFileWithADelayOfABillionSamples",
      [] (RenderFailures& t) {
          // Two delays per measurement, all zero except entries 8 and 9.
          auto set = testsofa::makeRawSet ({});
          set.delays.assign (set.measurements * 2, 0.0);
          set.delays[8] = set.delays[9] = 1.0e9;
          testsofa::writeRaw (t.dir.getChildFile ("delayed.sofa"), set);
      },
      { "--hrtf-file", "@delayed.sofa", "@in.wav", "@out.wav" },
      1,
      "its stored delays must lie between 0 and" },
    { "HrtfFileFromAFifo",
      [] (RenderFailures& t) { ASSERT_EQ (mkfifo (t.path ("fifo.sofa").toRawUTF8(), 0644), 0); },
      { "--hrtf-file", "@fifo.sofa", "@in.wav", "@out.wav" },
      1,
      "a FIFO" },
    { "HrtfFileFromADevice",
      [] (RenderFailures&) {},
      { "--hrtf-file", "/dev/zero", "@in.wav", "@out.wav" },
      1,
      "a device" },
    { "EmptyHrtfFilePath",
      [] (RenderFailures&) {},
      { "--hrtf-file", "", "@in.wav", "@out.wav" },
      2,
      "--hrtf-file needs a file name" },
    { "OutputInAMissingFolderSavesNoPreset",
      [] (RenderFailures&) {},
      { "--save-preset", "Mine", "@in.wav", "@missing/out.wav" },
      1,
      "cannot write" },
    { "SavedStateInAMissingFolder",
      [] (RenderFailures&) {},
      { "@in.wav", "@out.wav", "--save-state", "@missing/session.state" },
      1,
      "No such file or directory" },
    { "SavedStateBelowAFile",
      [] (RenderFailures&) {},
      { "@in.wav", "@out.wav", "--save-state", "@in.wav/session.state" },
      1,
      "Not a directory" },
    // Permissions do not stop root; a folder that takes no files does.
    { "SavedStateWhereNoFileCanBeMade",
      [] (RenderFailures&) {},
      { "@in.wav", "@out.wav", "--save-state", "/proc/corvane.state" },
      1,
      "cannot write /proc/corvane.state" },
    { "SavedStateInAMissingFolderSavesNoPreset",
      [] (RenderFailures&) {},
      { "--save-preset", "Mine", "@in.wav", "@out.wav", "--save-state", "@missing/session.state" },
      1,
      "No such file or directory" },
    { "PresetFolderBelowAFile",
      [] (RenderFailures& t) { t.write ("home/.local", text ("not a folder", 12)); },
      { "--save-preset", "Mine", "@in.wav", "@out.wav" },
      1,
      "cannot save the preset 'Mine'" },
    { "PresetFolderIsAFile",
      [] (RenderFailures& t) {
          // Makes the Presets folder so that User can be a plain file where the user preset folder
          // is expected.
          ASSERT_TRUE (t.dir.getChildFile ("home/.local/share/Corvane/Presets").createDirectory().wasOk());
          t.write ("home/.local/share/Corvane/Presets/User", text ("not a folder", 12));
      },
      { "--save-preset", "Mine" },
      1,
      "cannot save the preset 'Mine'" },
    { "PresetNameWithoutAFileName",
      [] (RenderFailures&) {},
      { "--save-preset", "..", "@in.wav", "@out.wav" },
      2,
      "no usable file name" },
    { "StateTooLarge",
      [] (RenderFailures& t) {
          // Ten zero bytes more than StateBlock::maxTextBytes.
          t.write ("big.state", juce::MemoryBlock ((size_t) StateBlock::maxTextBytes + 10, true));
      },
      { "--state", "@big.state", "@in.wav", "@out.wav" },
      1,
      "larger than" },
};

// Joins the fixture to the table rows so each row gets its own fresh folder.
class RenderFailure : public RenderFailures, public ::testing::WithParamInterface<FailureCase>
{
};

// Each failure is found before anything is rendered or saved: the right exit code, one line
// on stderr, no output file, state or preset, no temporary file, the input untouched.
TEST_P (RenderFailure, IsReportedBeforeRenderingAndLeavesNoFile)
{
    const auto& c = GetParam();
    // prepare runs before the snapshot, so the files a row makes count as already there.
    c.prepare (*this);
    const auto before = fileNames (true);
    juce::MemoryBlock input;
    ASSERT_TRUE (dir.getChildFile ("in.wav").loadFileAsData (input));

    juce::StringArray args;
    // "@sub/../in.wav" becomes <dir>/sub/../in.wav, left unnormalised so the renderer must resolve
    // it; other arguments, including "" and /dev/zero, pass through unchanged.
    for (const auto* a : c.args)
        args.add (juce::String (a).startsWithChar ('@') ? dir.getFullPathName() + "/" + (a + 1) : juce::String (a));

    EXPECT_EQ (run (args), c.exitCode) << lastStderr;
    EXPECT_TRUE (lastStderr.contains (c.message)) << lastStderr;
    // After trimming the end, no newline may remain, so stderr holds a single line.
    EXPECT_EQ (lastStderr.trimEnd().indexOfChar ('\n'), -1) << lastStderr;
    EXPECT_FALSE (lastStdout.contains ("rendered")) << lastStdout;
    // A recursive comparison, so nothing may appear or vanish anywhere, home included.
    EXPECT_EQ (fileNames (true), before);
    juce::MemoryBlock after;
    ASSERT_TRUE (dir.getChildFile ("in.wav").loadFileAsData (after));
    // The input must be byte for byte what it was before the run.
    EXPECT_EQ (after, input);
}

// Each test is named after its row, so row names must be unique and valid gtest names.
INSTANTIATE_TEST_SUITE_P (Cases, RenderFailure, ::testing::ValuesIn (failureCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (RenderFailures, AFullDiskIsAnErrorAndLeavesNoFile)
{
    // A file-size limit makes the writes fail part-way, as a full disk does.
    EXPECT_EQ (run ({ path ("in.wav"), path ("out.wav"), "--tail", "30" }, "ulimit -f 256"), 1) << lastStderr;
    // The message must name the final output path, not a temporary file.
    EXPECT_TRUE (lastStderr.startsWith ("corvane-render: cannot write " + path ("out.wav"))) << lastStderr;
    // Only the files from SetUp remain: neither a partial out.wav nor a temporary file.
    EXPECT_EQ (fileNames(), juce::StringArray ({ "home", "in.wav" }));
}

TEST_F (RenderFailures, DestinationChecksLeaveOnlyTheOutputs)
{
    // The preset folder does not exist yet: saving makes it.
    EXPECT_EQ (run ({ "--save-preset", "Mine", path ("in.wav"), path ("out.wav"), "--save-state", path ("s.state") }),
               0)
        << lastStderr;
    // The whole preset folder chain is created, and besides the outputs nothing else is left
    // behind.
    EXPECT_EQ (fileNames (true),
               juce::StringArray ({ "home", "home/.local", "home/.local/share", "home/.local/share/Corvane",
                                    "home/.local/share/Corvane/Presets", "home/.local/share/Corvane/Presets/User",
                                    "home/.local/share/Corvane/Presets/User/Mine.crvpreset", "in.wav", "out.wav",
                                    "s.state" }));
}

TEST_F (RenderFailures, InterruptAndTerminateRemoveTheTemporaryFile)
{
    // Each signal gets a new child in the same folder; the listing check at the end of each pass
    // confirms that the folder is back to its starting state.
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        RenderProcess process (dir, { path ("in.wav"), path ("out.wav"), "--tail", "3600" });

        // Wait until the temporary output exists, then stop the render.
        const auto hasTemporaryFile = [this] { return fileNames().joinIntoString (" ").contains (".out.wav.part-"); };
        // Polls for up to 2000 × 10 ms, that is 20 s.
        for (int i = 0; i < 2000 && ! hasTemporaryFile(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        ASSERT_TRUE (hasTemporaryFile());

        process.signal (signalNumber);
        // The child must end by the signal itself: 130 for SIGINT and 143 for SIGTERM, not a
        // normal exit.
        EXPECT_EQ (process.wait (30.0), 128 + signalNumber);
        EXPECT_EQ (fileNames(), juce::StringArray ({ "home", "in.wav" })) << signalNumber;
    }
}

TEST_F (RenderFailures, PresetListingEscapesNamesAndReportsEachBadFileOnce)
{
    const auto user = dir.getChildFile ("home/.local/share/Corvane/Presets/User");
    ASSERT_TRUE (user.createDirectory().wasOk());
    // A raw string, so the renderer's JSON parser sees the escapes and decodes an ESC character, a
    // newline and a backslash into the name.
    ASSERT_TRUE (user.getChildFile ("evil.crvpreset").replaceWithText (R"({"name": "Evil\u001b[31mRed\nLine\\"})"));
    ASSERT_TRUE (user.getChildFile ("truncated.crvpreset").replaceWithText (R"({"name": "Cut", "delayTime": 3)"));
    ASSERT_TRUE (user.getChildFile ("nested.crvpreset").replaceWithText (juce::String::repeatedString ("[", 100000)));
    ASSERT_EQ (mkfifo (user.getChildFile ("fifo.crvpreset").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (user.getChildFile ("zero.crvpreset"), false));

    // Constructing the processor scans the folder: it neither blocks on the FIFO nor reads
    // /dev/zero without end, nor overflows on the nesting.
    RenderProcess process (dir, { "--list-presets" });
    // The listing must finish within 60 s even with the FIFO, /dev/zero and the deep nesting in
    // the folder.
    ASSERT_EQ (process.wait (60.0), 0);

    const auto listing = process.stdoutText();
    // Each line is folder, tab, escaped name, tab, kind: ESC appears as \x1b, the newline as \x0a
    // and the backslash doubled.
    EXPECT_TRUE (listing.contains ("User\tEvil\\x1b[31mRed\\x0aLine\\\\\tuser\n")) << listing;
    EXPECT_FALSE (listing.containsChar ((juce::juce_wchar) 0x1b));
    // The truncated file is rejected, so its name never appears in the listing.
    EXPECT_FALSE (listing.contains ("Cut"));

    juce::StringArray lines;
    lines.addLines (process.stderrText().trimEnd());
    // The four bad files give exactly four stderr lines; evil.crvpreset is valid and is not
    // reported.
    EXPECT_EQ (lines.size(), 4) << process.stderrText();
    for (const auto* name : { "truncated.crvpreset", "nested.crvpreset", "fifo.crvpreset", "zero.crvpreset" })
    {
        int count = 0;
        for (const auto& line : lines)
            count += line.contains (name) ? 1 : 0;
        EXPECT_EQ (count, 1) << name;
    }
}
} // namespace
