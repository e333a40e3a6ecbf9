#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// Dispatches one pending message-loop event; JUCE's own runDispatchLoopUntil is built on it
// but is compiled out here because the plug-in forbids modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace messagequeue
{
// Delivers every message already posted to the message thread (call it there).
inline void drain()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace messagequeue
