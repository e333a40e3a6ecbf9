/*
 * Times the drags of each installed knob and calls record with that knob's undo name when a drag
 * lasts longer than minimumDragMs.
 */
#include "editor/KnobUndoRule.h"

KnobUndoRule::KnobUndoRule (std::function<void (const juce::String& undoName)> recordToUse) :
    record (std::move (recordToUse)),
    clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

void KnobUndoRule::install (juce::Slider& knob, const juce::String& undoName)
{
    // install replaces any onDragStart and onDragEnd the knob already had, and all installed knobs
    // share one dragStartTime.
    knob.onDragStart = [this] { dragStartTime = clock(); };
    knob.onDragEnd = [this, undoName] {
        if (clock() - dragStartTime > minimumDragMs)
            record (undoName);
    };
}

void KnobUndoRule::setClock (std::function<double()> millisecondClock)
{
    clock = std::move (millisecondClock);
}
