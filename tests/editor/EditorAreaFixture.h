#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

// A processor with the window's first undo step, for testing one area of the window on its
// own: a hand-driven millisecond clock for knob drags, and readers of the undo history and of
// parameters in their real units.
class EditorAreaFixture : public ::testing::Test
{
protected:
    EditorAreaFixture() { processor.getSessionController().captureUndoState ("Initial State"); }

    int undoSteps() const { return processor.getSessionController().getUndoManager().getNumSnapshots(); }

    juce::String lastUndoName() const
    {
        const auto& history = processor.getSessionController().getUndoManager();
        return history.getSnapshot (history.getNumSnapshots() - 1)[PluginUndoManager::transactionNameKey].toString();
    }

    float value (const juce::String& id)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    SessionModel& session() { return processor.getSession(); }

    CorvaneProcessor processor;
    double nowMs = 1000.0;
};
