#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// When a knob's edit is an undo step: a drag released more than 20 ms after it was grabbed
// records one step under the name its knob was given; a shorter one was a click and records
// none. The knob's attachment makes the drag one gesture; this only times it. Message thread.
class KnobUndoRule
{
public:
    static constexpr double minimumDragMs = 20.0;

    // `record` takes the step's name (the owner records its undo step there).
    explicit KnobUndoRule (std::function<void (const juce::String& undoName)> record);

    void install (juce::Slider& knob, const juce::String& undoName);

    // The millisecond clock that times drags; high-resolution time unless replaced.
    void setClock (std::function<double()> millisecondClock);

private:
    std::function<void (const juce::String&)> record;
    std::function<double()> clock;
    double dragStartTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (KnobUndoRule)
};
