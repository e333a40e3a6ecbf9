/*
 * Runs CustomHrtfFile reads on a low-priority thread of its own, one request at a time. load and
 * cancel replace or clear the waiting request under the lock and raise the generation. run takes
 * the waiting request together with that generation and reads the file under a stop condition that
 * watches the generation and a processor-time budget. It publishes the result only if no newer
 * load or cancel came in meanwhile. pending stays true from load until takeOutcome or cancel.
 */
#include "state/CustomHrtfLoader.h"

#include <ctime>

namespace
{
// Processor time the calling thread has used, in seconds.
double threadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace

CustomHrtfLoader::CustomHrtfLoader() : juce::Thread ("Corvane SOFA reader") {}

CustomHrtfLoader::~CustomHrtfLoader()
{
    // A step of a read (a parse or a trial load) cannot be interrupted; it is bounded by the
    // set checks, and the thread ends right after it.
    stopThread (-1);
}

// Raising generation makes a read still running for an older request stop at its next step and
// drop its result; an outcome not yet taken is discarded too.
void CustomHrtfLoader::load (const Request& request)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting = request;
        finished.reset();
        pendingFile = request.file;
        pending = true;
        generation.fetch_add (1, std::memory_order_relaxed);
    }
    startThread (juce::Thread::Priority::low);
    notify();
}

void CustomHrtfLoader::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    waiting.reset();
    finished.reset();
    pendingFile = juce::File();
    pending = false;
    generation.fetch_add (1, std::memory_order_relaxed);
    outcomeReady.notify_all();
}

bool CustomHrtfLoader::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return pending;
}

juce::File CustomHrtfLoader::getPendingFile() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return pendingFile;
}

std::optional<CustomHrtfLoader::Outcome> CustomHrtfLoader::takeOutcome()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! finished)
        return std::nullopt;
    // Moving from an optional leaves it holding a moved-from value, so the reset on the next line
    // is what empties finished.
    auto outcome = std::move (finished);
    finished.reset();
    pendingFile = juce::File();
    pending = false;
    return outcome;
}

void CustomHrtfLoader::waitForOutcome()
{
    std::unique_lock<std::mutex> guard (lock);
    outcomeReady.wait (guard, [this] { return ! pending || finished.has_value(); });
}

bool CustomHrtfLoader::isCurrent (std::uint64_t requestGeneration) const noexcept
{
    return generation.load (std::memory_order_relaxed) == requestGeneration;
}

void CustomHrtfLoader::run()
{
    while (! threadShouldExit())
    {
        std::optional<Request> request;
        std::uint64_t requestGeneration = 0;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // The swap empties waiting, so each request is read once, and the generation is read
            // in the same locked section, so it belongs to that request.
            request.swap (waiting);
            requestGeneration = generation.load (std::memory_order_relaxed);
        }
        if (! request)
        {
            wait (-1);
            continue;
        }

        const auto started = threadSeconds();
        CustomHrtfFile::Conditions conditions;
        conditions.expectedHash = request->expectedHash;
        // Polled between the read's steps. For example, a read begun at generation 3 stops once a
        // load raises the generation to 4.
        conditions.shouldStop = [this, started, requestGeneration] {
            return threadShouldExit() || ! isCurrent (requestGeneration) || threadSeconds() - started > budgetSeconds;
        };
        conditions.stopped =
            "it takes more than " + juce::String ((int) budgetSeconds) + " s of processor time to check and prepare";
        auto result = CustomHrtfFile::read (request->file, request->sampleRate, conditions);

        const std::lock_guard<std::mutex> guard (lock);
        // If a load or cancel came in during the read, the result is dropped; those calls have
        // already cleared finished themselves.
        if (isCurrent (requestGeneration))
        {
            finished = Outcome { std::move (*request), std::move (result) };
            outcomeReady.notify_all();
        }
    }
}
