/*
 * Builds the two note icons as filled paths. Outlines such as the stem and flag are turned into
 * filled shapes by stroking, so one fillPath draws each whole icon.
 */
#include "editor/NoteIcons.h"

namespace NoteIcons
{
juce::Path dotted()
{
    juce::Path icon;
    juce::Path head;
    head.addEllipse (6.0f, 22.5f, 10.0f, 7.0f);
    // Rotates the head by -20 degrees about its own centre (11, 26), which tilts it without moving
    // it.
    head.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (-20.0f), 11.0f, 26.0f));
    icon.addPath (head);

    juce::Path stem;
    stem.startNewSubPath (15.4f, 25.0f);
    stem.lineTo (16.5f, 6.0f);
    stem.cubicTo (17.5f, 9.5f, 21.0f, 10.5f, 22.5f, 13.0f);
    stem.cubicTo (23.5f, 15.0f, 23.0f, 17.0f, 21.5f, 19.0f);
    juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stem, stem);
    icon.addPath (stem);

    icon.addEllipse (22.0f, 23.5f, 5.0f, 5.0f);
    return icon;
}

juce::Path triplet()
{
    juce::Path icon;
    icon.addRoundedRectangle (7.0f, 4.0f, 21.1f, 2.2f, 0.4f);
    // Three notes 10 units apart. Each stem sits on the right side of its head and runs from y
    // 22.5 up to the beam at y 4.
    for (const auto x : { 0.8f, 10.8f, 20.8f })
    {
        juce::Path head;
        head.addEllipse (x, 20.5f, 8.4f, 6.0f);
        const auto centre = juce::Point<float> (x + 4.2f, 23.5f);
        head.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (-20.0f), centre.x, centre.y));
        icon.addPath (head);
        icon.addRectangle (x + 6.9f, 4.0f, 1.3f, 18.5f);
    }
    return icon;
}
} // namespace NoteIcons
