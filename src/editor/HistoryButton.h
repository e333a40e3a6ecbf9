#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The undo or redo button of the top bar. Its text stays "↩" or "↪", but none of the embedded
// typefaces carries those two arrows, so the button draws a hooked arrow of its own in the
// text colour over the look and feel's background.
class HistoryButton : public juce::TextButton
{
public:
    enum class Direction
    {
        undo,
        redo
    };

    HistoryButton (Direction direction, const juce::String& tooltip);

    Direction getDirection() const noexcept { return direction; }

    // The arrow in a 10 x 10 box: a hook bending back to the left (undo) or the right (redo).
    static juce::Path arrowPath (Direction direction);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Direction direction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryButton)
};
