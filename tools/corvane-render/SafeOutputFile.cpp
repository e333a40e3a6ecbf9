/*
 * Writes each output to a randomly named hidden sibling file and renames it onto the target only
 * in commit(); otherwise the destructor deletes it. The constructor stores the temporary path in
 * one atomic slot that the signal handler reads, and a destructor clears that slot only while it
 * still holds its own path. Every stream from openTemporary shares the object's Failure record,
 * CheckedFileStream keeps the first failed system call there, and commit() throws it instead of
 * renaming.
 */
#include "SafeOutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The temporary file being written, for the signal handlers: a path or nullptr.
std::atomic<const char*> temporaryPath { nullptr };

// Runs inside a signal handler, so it touches only the atomic slot and unlink; a null slot means
// there is nothing to remove.
extern "C" void removeTemporaryFileAndEnd (int signalNumber)
{
    if (const char* path = temporaryPath.load())
        ::unlink (path);

    // End the way the signal would have ended the process.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

juce::String systemError()
{
    // Reads errno, so it must run straight after the failing call, before anything else can
    // overwrite it.
    return juce::String (std::strerror (errno));
}

// An unbuffered stream on a file descriptor that records the first failure of a write, a
// seek, the flush to disk or the close.
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (int descriptor, std::shared_ptr<SafeOutputFile::Failure> f) :
        fd (descriptor),
        failure (std::move (f))
    {
    }

    ~CheckedFileStream() override
    {
        // fsync comes before close so that a full disk or an I/O error on delayed writes shows up;
        // a destructor cannot throw, so the failure is only stored for commit().
        if (::fsync (fd) != 0)
            fail ("cannot flush: ");
        if (::close (fd) != 0)
            fail ("cannot close: ");
    }

    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        // position moves only after lseek succeeds, so a failed seek leaves getPosition unchanged.
        if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return fail ("cannot seek: ");
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const char*> (data);
        // write may take fewer bytes than asked, so this loops: 4096 bytes taken as 3000 and then
        // 1096 advance position twice; EINTR retries, and any other failure or a zero result
        // stops.
        while (numBytes > 0)
        {
            const auto n = ::write (fd, bytes, numBytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail ("cannot write: ");
            bytes += n;
            numBytes -= (size_t) n;
            position += n;
        }
        return true;
    }

private:
    bool fail (const char* what)
    {
        // Only the first failure is kept, so a later close error cannot hide the write that
        // failed.
        if (failure->message.isEmpty())
            failure->message = what + systemError();
        return false;
    }

    int fd;
    // Shared so that the record outlives the stream, which the WAV writer deletes before commit()
    // reads the message.
    std::shared_ptr<SafeOutputFile::Failure> failure;
    juce::int64 position = 0;
};
} // namespace

void SafeOutputFile::removeTemporaryFilesOnSignals()
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, removeTemporaryFileAndEnd);
    std::signal (SIGXFSZ, SIG_IGN);
}

juce::String SafeOutputFile::checkCanCreate (const juce::File& target)
{
    // Registered with the signal handlers like any output; the destructor removes the file.
    SafeOutputFile probe (target);
    // O_EXCL refuses an existing file rather than truncating it; the empty file is removed by
    // probe's destructor, because probe is never committed.
    const int fd = ::open (probe.tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    ::close (fd);
    return {};
}

SafeOutputFile::SafeOutputFile (const juce::File& t) :
    target (t),
    temp (target.getSiblingFile ("." + target.getFileName() + ".part-" +
                                 juce::String::toHexString (juce::Random::getSystemRandom().nextInt()))),
    tempPath (temp.getFullPathName().toStdString())
{
    temporaryPath.store (tempPath.c_str());
}

SafeOutputFile::~SafeOutputFile()
{
    auto* expected = tempPath.c_str();
    temporaryPath.compare_exchange_strong (expected, nullptr);
    if (! committed)
        temp.deleteFile();
}

std::unique_ptr<juce::OutputStream> SafeOutputFile::openTemporary()
{
    const int fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw WriteError { "cannot write " + target.getFullPathName() + ": " + systemError() };
    return std::make_unique<CheckedFileStream> (fd, failure);
}

std::unique_ptr<juce::AudioFormatWriter> SafeOutputFile::createWavWriter (double sampleRate, int channels)
{
    auto stream = openTemporary();
    juce::WavAudioFormat wav;
    // The stream is released only once the writer exists: the writer then owns and deletes it, and
    // on failure the unique_ptr still does.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
    if (writer == nullptr)
        throw WriteError { "cannot create a 32-bit float WAV writer for " + juce::String (channels) + " channels" };
    stream.release();
    return writer;
}

void SafeOutputFile::writeBytes (const juce::MemoryBlock& data)
{
    // The stream is destroyed at the end of this statement, so its fsync and close, and any
    // failure they record, come before commit().
    openTemporary()->write (data.getData(), data.getSize());
}

void SafeOutputFile::commit()
{
    // Checked before the move so that a failed file never replaces the target; the destructor
    // deletes it instead.
    if (failure->message.isNotEmpty())
        throw WriteError { "cannot write " + target.getFullPathName() + ": " + failure->message };
    if (! temp.moveFileTo (target))
        throw WriteError { "cannot move the output into place at " + target.getFullPathName() };
    committed = true;
}
