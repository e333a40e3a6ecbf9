#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose direction can be flipped: when reversed, the start of its track (left,
// bottom or the start angle) stands for its maximum. Values, ranges, skew and the wheel
// behave as in juce::Slider; only the mapping between value and position is mirrored.
class ReverseSlider : public juce::Slider
{
public:
    ReverseSlider() = default;

    void setReversed (bool shouldBeReversed);
    bool isReversed() const noexcept { return reversed; }

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    bool reversed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverseSlider)
};
