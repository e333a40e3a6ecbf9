#pragma once

#include "state/CustomHrtfFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

// Reads users' SOFA files (CustomHrtfFile) on a thread of its own, so that neither a large set
// nor a hostile one holds up the thread that asks: the owner hands over a request and takes
// the outcome later. A newer request replaces one still waiting; a read in progress for an
// older one stops at its next step and its outcome is dropped. Every read has a time budget,
// in processor time of the reading thread so that a busy machine does not refuse a good set:
// a set that takes longer to check and prepare is refused. The reads' memory is bounded by
// the file's size limit and the set checks.
class CustomHrtfLoader : private juce::Thread
{
public:
    static constexpr double budgetSeconds = 60.0;

    struct Request
    {
        juce::File file;
        double sampleRate = 44100.0;              // Hz, for the trial load
        std::optional<juce::String> expectedHash; // a session's reference; none for a file a user chose
    };

    struct Outcome
    {
        Request request;
        CustomHrtfFile::Result result;
    };

    CustomHrtfLoader();
    // Stops the thread, waiting for the step of a read in progress to end.
    ~CustomHrtfLoader() override;

    // Any thread.
    void load (const Request& request);
    // Drops the waiting request, the one in progress and an outcome not yet taken.
    void cancel();
    // Whether the latest request has not yet been taken as an outcome.
    bool isBusy() const;
    // The file of the latest request while isBusy().
    juce::File getPendingFile() const;
    // The latest request's outcome once it is ready, only once.
    std::optional<Outcome> takeOutcome();
    // Blocks until the latest request's outcome is ready (at once when there is none).
    void waitForOutcome();

private:
    void run() override;
    bool isCurrent (std::uint64_t generation) const noexcept;

    mutable std::mutex lock;
    std::condition_variable outcomeReady;
    std::optional<Request> waiting;              // guarded by lock
    std::optional<Outcome> finished;             // guarded by lock
    juce::File pendingFile;                      // guarded by lock
    bool pending = false;                        // guarded by lock: the latest request's outcome is not taken
    std::atomic<std::uint64_t> generation { 0 }; // of the latest request; written under lock

    JUCE_DECLARE_NON_COPYABLE (CustomHrtfLoader)
};
