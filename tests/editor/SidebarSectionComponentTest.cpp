/*
 * Tests the sidebar's modulation and mix sections, both built on the fixture's processor: where
 * the two knobs, their labels and the switch sit, how long a knob drag must last to leave an undo
 * step, what a switch click records, and how parameter changes reach the switch and the knobs'
 * enabled state. Each section reads time through an injected clock, so a test decides how long a
 * drag lasted by moving nowMs by hand. Every parameter set through testutils::setParameter is
 * expected to show in the sections at once, with no timer tick in between.
 */
#include "editor/SidebarSectionComponent.h"
#include "EditorAreaFixture.h"
#include "ProcessorTestUtils.h"

namespace
{
class SidebarSectionTest : public EditorAreaFixture
{
protected:
    SidebarSectionTest()
    {
        for (auto* section : { &mod, &mix })
        {
            // The lambda captures this, so the sections read the current nowMs on each call and
            // see every later change the tests make to it.
            section->setClock ([this] { return nowMs; });
            // The layout checks depend on this width: two 72 px knobs at x 40 and 120 leave 40 px
            // on each side, since 40 + 72 + 8 + 72 + 40 = 232.
            section->setSize (232, SidebarSectionComponent::preferredHeight);
        }
    }

    // The second constructor argument picks which parameters the section's knobs and switch drive,
    // as the tables in the tests below list.
    SidebarSectionComponent mod { processor.getEditorContext(), SidebarSectionComponent::mod };
    SidebarSectionComponent mix { processor.getEditorContext(), SidebarSectionComponent::mix };
};
} // namespace

TEST_F (SidebarSectionTest, KnobsSitInTwoCentredColumnsUnderTheSwitch)
{
    for (auto* section : { &mod, &mix })
    {
        // Labels take a 12 px row above the knobs (y 16 to 28), and the switch takes the top 18
        // px, flush with the right edge.
        EXPECT_EQ (section->getKnob (0).getBounds(), juce::Rectangle<int> (40, 28, 72, 54));
        EXPECT_EQ (section->getKnob (1).getBounds(), juce::Rectangle<int> (120, 28, 72, 54));
        EXPECT_EQ (section->getKnobLabel (1).getBounds(), juce::Rectangle<int> (120, 16, 72, 12));
        EXPECT_EQ (section->getSwitch().getRight(), 232);
        EXPECT_EQ (section->getSwitch().getY(), 0);
        EXPECT_EQ (section->getSwitch().getHeight(), 18);
    }
    EXPECT_EQ (mod.getKnobLabel (0).getText(), "AMOUNT");
    EXPECT_EQ (mix.getKnobLabel (0).getText(), "DRY/WET");
    EXPECT_EQ (mix.getKnobLabel (1).getText(), "OUTPUT");
}

TEST_F (SidebarSectionTest, AKnobDragLongerThan20MsIsOneUndoStepNamedForItsParameter)
{
    const std::tuple<juce::Slider*, const char*> knobs[] = {
        { &mod.getKnob (0), ParamIDs::wobbleAmount },
        { &mod.getKnob (1), ParamIDs::wobbleMorph },
        { &mix.getKnob (0), ParamIDs::dryWet },
        { &mix.getKnob (1), ParamIDs::outputGain },
    };
    for (auto [knob, id] : knobs)
    {
        const auto before = undoSteps();
        // This drag lasts exactly 20 ms and records no undo step, even though it moved the knob to
        // its minimum.
        knob->onDragStart();
        knob->setValue (knob->getMinimum(), juce::sendNotificationSync);
        nowMs += 20.0;
        knob->onDragEnd();
        EXPECT_EQ (undoSteps(), before) << id;

        // This drag moves nothing but lasts 50 ms, so it records the step, and the value the short
        // drag set is still in place.
        knob->onDragStart();
        nowMs += 50.0;
        knob->onDragEnd();
        EXPECT_EQ (undoSteps(), before + 1) << id;
        EXPECT_EQ (lastUndoName(), juce::String ("Adjust ") + id);
        EXPECT_FLOAT_EQ (value (id), (float) knob->getMinimum()) << id;
    }
}

TEST_F (SidebarSectionTest, SwitchesFlipTheirParameterAndRecordTheirUndoName)
{
    const std::tuple<SidebarSectionComponent*, const char*, const char*> cases[] = {
        { &mod, ParamIDs::wobbleEnabled, "Toggle Modulation" },
        { &mix, ParamIDs::airAbsorption, "Toggle Air Absorption" },
    };
    for (auto [section, id, undoName] : cases)
    {
        auto& button = section->getSwitch();
        const auto before = value (id);
        for (int click = 0; click < 2; ++click)
        {
            const auto count = undoSteps();
            button.onClick();
            // The first click flips the value across 0.5 and the second brings back the starting
            // value; each click adds its own named undo step.
            const auto expected = click == 0 ? (before >= 0.5f ? 0.0f : 1.0f) : before;
            EXPECT_FLOAT_EQ (value (id), expected) << id;
            EXPECT_EQ (button.getToggleState(), expected > 0.5f) << id;
            EXPECT_EQ (undoSteps(), count + 1);
            EXPECT_EQ (lastUndoName(), undoName);
        }
    }
}

TEST_F (SidebarSectionTest, ModulationOffGreysTheWobbleKnobsAndAirLeavesTheMixAlone)
{
    // No click is involved: the switch state and the greyed knobs and labels (alpha 0.3, disabled)
    // come from the parameter alone.
    testutils::setParameter (processor, ParamIDs::wobbleEnabled, 0.0f);
    EXPECT_FALSE (mod.getSwitch().getToggleState());
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_FALSE (mod.getKnob (k).isEnabled());
        EXPECT_NEAR (mod.getKnob (k).getAlpha(), 0.3f, 0.01f);
        EXPECT_NEAR (mod.getKnobLabel (k).getAlpha(), 0.3f, 0.01f);
    }

    testutils::setParameter (processor, ParamIDs::wobbleEnabled, 1.0f);
    EXPECT_TRUE (mod.getSwitch().getToggleState());
    EXPECT_TRUE (mod.getKnob (0).isEnabled());
    EXPECT_FLOAT_EQ (mod.getKnob (1).getAlpha(), 1.0f);

    // Air absorption only drives the mix switch, so the mix knobs stay enabled at full opacity.
    testutils::setParameter (processor, ParamIDs::airAbsorption, 0.0f);
    EXPECT_FALSE (mix.getSwitch().getToggleState());
    EXPECT_TRUE (mix.getKnob (0).isEnabled());
    EXPECT_FLOAT_EQ (mix.getKnob (1).getAlpha(), 1.0f);
}
