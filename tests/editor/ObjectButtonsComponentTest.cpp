/*
 * Tests for the row of twelve numbered object buttons bound to the processor's editor context. The
 * fixture places the row where the editor does. Tests set object parameters on the processor and
 * read each button's fill and text colours, toggle state and position. Colours combine two inputs
 * at once: which object is selected and whether its enabled parameter is on.
 */
#include "editor/ObjectButtonsComponent.h"
#include "EditorAreaFixture.h"
#include "ProcessorTestUtils.h"
#include "editor/Colours_CRV.h"
#include "editor/ObjectColours.h"

namespace
{
class ObjectButtonsTest : public EditorAreaFixture
{
protected:
    ObjectButtonsTest()
    {
        // The row sits at editor position (8, 468); child bounds are relative to it, hence the
        // translate in the first test.
        buttons.setBounds (8, 468, ObjectButtonsComponent::preferredWidth, ObjectButtonsComponent::preferredHeight);
    }

    // Helpers that read a button's fill and text colour after the component has restyled it.
    juce::Colour fill (int i) { return buttons.getButton (i).findColour (juce::TextButton::buttonColourId); }
    juce::Colour text (int i) { return buttons.getButton (i).findColour (juce::TextButton::textColourOffId); }

    ObjectButtonsComponent buttons { processor.getEditorContext() };
};
} // namespace

TEST_F (ObjectButtonsTest, ButtonsSitAlongTheStripsTopRow)
{
    // Editor x of each button, with the row at x 8.
    const int xs[] = { 8, 54, 100, 146, 191, 236, 281, 326, 371, 416, 461, 506 };
    for (int i = 0; i < 12; ++i)
    {
        // The first three buttons are 43 px wide and the rest 42, with 3 px gaps: 8 + 43 + 3 = 54
        // and 146 + 42 + 3 = 191.
        EXPECT_EQ (buttons.getButton (i).getBounds().translated (8, 468),
                   juce::Rectangle<int> (xs[i], 468, i < 3 ? 43 : 42, 22));
        EXPECT_EQ (buttons.getButton (i).getButtonText(), juce::String (i + 1));
    }
}

TEST_F (ObjectButtonsTest, ButtonsShowSelectionAndEnabledStateAtOnce)
{
    testutils::setParameter (processor, "object2_enabled", 1.0f);
    testutils::setParameter (processor, "object7_enabled", 0.0f);
    testutils::setParameter (processor, "object12_enabled", 0.0f);

    int clicked = -1;
    buttons.onObjectClicked = [&clicked] (int index) { clicked = index; };
    // Calling onClick directly reports the index; selection is applied separately by the owner.
    buttons.getButton (6).onClick();
    EXPECT_EQ (clicked, 6);
    buttons.setSelectedObject (clicked);

    // Enabled but unselected: the object colour at alpha 0x40 fills, and the text takes the object
    // colour. Selected but disabled: a recessed fill with object-coloured text. Disabled and
    // unselected: dim text.
    EXPECT_EQ (fill (1), ObjectColours::forObject (1).withAlpha ((juce::uint8) 0x40));
    EXPECT_EQ (text (1), ObjectColours::forObject (1));
    EXPECT_EQ (fill (6), Colours_CRV::bgRecessed);
    EXPECT_EQ (text (6), ObjectColours::forObject (6));
    EXPECT_EQ (text (11), Colours_CRV::textDim);
    EXPECT_TRUE (buttons.getButton (6).getToggleState());
    EXPECT_FALSE (buttons.getButton (0).getToggleState());

    // The enabled parameter shows with no timer, whoever changes it.
    testutils::setParameter (processor, "object7_enabled", 1.0f);
    // Selected and enabled: a stronger 0x66 fill with primary text.
    EXPECT_EQ (fill (6), ObjectColours::forObject (6).withAlpha ((juce::uint8) 0x66));
    EXPECT_EQ (text (6), Colours_CRV::textPrimary);
}
