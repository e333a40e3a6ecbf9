/*
 * When reversed, both conversions take 1 - proportion, so they stay inverses of each other; for
 * example, proportion 0.25 gives the value that juce::Slider gives for 0.75.
 */
#include "editor/ReverseSlider.h"

void ReverseSlider::setReversed (bool shouldBeReversed)
{
    if (reversed == shouldBeReversed)
        return;

    reversed = shouldBeReversed;
    repaint();
}

double ReverseSlider::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (reversed ? 1.0 - proportion : proportion);
}

double ReverseSlider::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return reversed ? 1.0 - proportion : proportion;
}
