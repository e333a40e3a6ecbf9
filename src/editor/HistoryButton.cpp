/*
 * Builds the undo and redo buttons. The constructor puts the UTF-8 arrow text into the button, and
 * paintButton draws the look and feel's background, then fills arrowPath scaled into a centred
 * square instead of drawing that text.
 */
#include "editor/HistoryButton.h"

namespace
{
const char* textFor (HistoryButton::Direction direction)
{
    return direction == HistoryButton::Direction::undo ? "\xe2\x86\xa9" : "\xe2\x86\xaa";
}
} // namespace

HistoryButton::HistoryButton (Direction d, const juce::String& tooltip) :
    juce::TextButton (juce::String (juce::CharPointer_UTF8 (textFor (d))), tooltip),
    direction (d)
{
}

juce::Path HistoryButton::arrowPath (Direction d)
{
    // Drawn for undo; redo is its mirror image.
    juce::Path hook;
    // The line runs right along y = 7. The arc then turns from its bottom point (6.5, 7) round the
    // right side to its top (6.5, 2.5), and the last segment heads back left, which forms the
    // hook.
    hook.startNewSubPath (2.0f, 7.0f);
    hook.lineTo (6.5f, 7.0f);
    hook.addCentredArc (6.5f, 4.75f, 2.25f, 2.25f, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    hook.lineTo (5.5f, 2.5f);

    juce::Path arrow;
    juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (arrow, hook);
    // The arrowhead has its tip at the hook's left end, (0, 7), and is filled together with the
    // stroked outline.
    arrow.addTriangle (0.0f, 7.0f, 3.2f, 4.6f, 3.2f, 9.4f);

    if (d == Direction::redo)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (10.0f, 0.0f));
    return arrow;
}

void HistoryButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground (g, *this, background, highlighted, down);

    // The square is half the shorter side. A 40 x 24 button, for example, gets a 12 px square at
    // (14, 6), and the 10-unit path is scaled by 1.2 into it.
    const auto size = juce::jmin ((float) getWidth(), (float) getHeight()) * 0.5f;
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre (size, size);
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId));
    g.fillPath (arrowPath (direction), juce::AffineTransform::scale (size / 10.0f).translated (box.getX(), box.getY()));
}
