#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

// An output file written through a hidden temporary file beside the target and renamed into
// place only when every byte was written, so that no failure leaves a partial file behind:
// not a full disk, not an exception, not SIGINT, SIGTERM or SIGHUP (the temporary file is
// removed before the process ends by the signal). Every write, the final flush to disk and
// the close are checked.
class SafeOutputFile
{
public:
    // Thrown on a failed write; corvane-render turns it into one line on stderr and exit 1.
    struct WriteError
    {
        juce::String message;
    };

    // Installs the handlers that remove the current temporary file on SIGINT, SIGTERM and
    // SIGHUP, and ignores SIGXFSZ so that a file-size limit fails a write instead of ending
    // the process. Call once, before any output is created.
    static void removeTemporaryFilesOnSignals();

    // Whether an output can be written at target at all, found before any work is done: the
    // temporary file is created empty and removed again (permissions alone show neither a
    // read-only file system nor a folder that not even root may write into). The reason it
    // cannot, or an empty string.
    static juce::String checkCanCreate (const juce::File& target);

    explicit SafeOutputFile (const juce::File& target);
    ~SafeOutputFile();

    SafeOutputFile (const SafeOutputFile&) = delete;
    SafeOutputFile& operator= (const SafeOutputFile&) = delete;

    // A 32-bit float WAV writer on the temporary file. The writer owns the stream; destroy it
    // before commit() so that it finishes the header.
    std::unique_ptr<juce::AudioFormatWriter> createWavWriter (double sampleRate, int channels);

    // Writes data as the whole temporary file.
    void writeBytes (const juce::MemoryBlock& data);

    // Moves the temporary file into place; throws WriteError when any write, the flush or the
    // close failed, or the move does.
    void commit();

    // The first failed operation on the file so far, or an empty string.
    juce::String getFailure() const { return failure->message; }

    struct Failure
    {
        juce::String message; // empty while every operation succeeded
    };

private:
    std::unique_ptr<juce::OutputStream> openTemporary();

    juce::File target, temp;
    std::string tempPath; // registered with the signal handlers, which may only use plain C
    std::shared_ptr<Failure> failure = std::make_shared<Failure>();
    bool committed = false;
};
