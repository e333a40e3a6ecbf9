/*
 * Tests the top bar as it sits in a window-sized parent: its controls land at fixed pixel
 * rectangles, the undo and redo buttons follow the session controller's history, their arrow text,
 * tooltips and paths stay as given, and the link button opens the about bubble in the window. The
 * fixture builds the bar from the processor's editor context and measures nested controls in the
 * window's coordinates, so one table of rectangles covers the preset browser, the selectors and
 * the bar's own buttons.
 */
#include "editor/TopBarComponent.h"
#include "ComponentTestUtils.h"
#include "EditorAreaFixture.h"
#include "ProcessorTestUtils.h"

namespace
{
// The bar inside a window-sized parent, as the editor holds it.
class TopBarTest : public EditorAreaFixture
{
protected:
    // The window gets its size first and the bar is added before its bounds are set, so the bar's
    // layout runs once at the full 820-pixel width and the preferred height.
    TopBarTest()
    {
        window.setSize (820, 580);
        window.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 820, TopBarComponent::preferredHeight);
    }

    // Maps the component's own bounds into the window's coordinates, so a button nested inside the
    // preset browser or the selectors compares against absolute positions.
    juce::Rectangle<int> inWindow (juce::Component& c) { return window.getLocalArea (&c, c.getLocalBounds()); }

    juce::Component window;
    // Members are built in declaration order, so the window exists before the bar; the processor
    // comes from the fixture base, which is built before either member.
    TopBarComponent bar { processor.getEditorContext() };
};
} // namespace

TEST_F (TopBarTest, ControlsSitAtTheirPlaces)
{
    auto& presets = bar.getPresetBrowser();
    auto& selectors = bar.getSelectors();
    // The algorithm and profile boxes are both expected at the same rectangle, 702,22,110,22.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &presets.getPresetButton(), { 240, 22, 120, 22 } },
        { &presets.getPreviousButton(), { 362, 22, 22, 22 } },
        { &presets.getNextButton(), { 384, 22, 22, 22 } },
        { &presets.getSaveButton(), { 408, 22, 40, 22 } },
        { &bar.getUndoButton(), { 456, 22, 22, 22 } },
        { &bar.getRedoButton(), { 478, 22, 22, 22 } },
        { &selectors.getInputFormatBox(), { 510, 22, 70, 22 } },
        { &selectors.getOutputFormatBox(), { 586, 22, 110, 22 } },
        { &selectors.getAlgorithmBox(), { 702, 22, 110, 22 } },
        { &selectors.getProfileBox(), { 702, 22, 110, 22 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (inWindow (*component), bounds);

    // The link button is checked by its left edge, vertical centre and height only, not by a full
    // rectangle.
    EXPECT_EQ (bar.getLinkButton().getX(), 10);
    EXPECT_EQ (bar.getLinkButton().getBounds().getCentreY(), 26);
    EXPECT_EQ (bar.getLinkButton().getHeight(), 17);
}

TEST_F (TopBarTest, UndoAndRedoStepThroughTheHistoryAndShowWhereTheyCan)
{
    // With nothing captured yet, both history buttons are disabled and drawn at about 0.3 alpha.
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_NEAR (bar.getUndoButton().getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE (bar.getRedoButton().isEnabled());
    EXPECT_NEAR (bar.getRedoButton().getAlpha(), 0.3f, 0.01f);

    // The value before the edit, which undo must bring back.
    const auto feedback = value (ParamIDs::feedback);
    testutils::setParameter (processor, ParamIDs::feedback, 0.7f);
    processor.getSessionController().captureUndoState ("Adjust feedback");
    // The buttons are refreshed explicitly here; the test does not wait for any notification.
    bar.updateUndoButtons();
    EXPECT_TRUE (bar.getUndoButton().isEnabled());
    EXPECT_FLOAT_EQ (bar.getUndoButton().getAlpha(), 1.0f);

    // Calls the click handler directly, with no mouse event, so only the history step and the
    // refresh that follows it are tested.
    bar.getUndoButton().onClick();
    EXPECT_NEAR (value (ParamIDs::feedback), feedback, 1.0e-4f);
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_TRUE (bar.getRedoButton().isEnabled());

    bar.getRedoButton().onClick();
    EXPECT_NEAR (value (ParamIDs::feedback), 0.7f, 1.0e-4f);
    EXPECT_TRUE (bar.getUndoButton().isEnabled());
    EXPECT_FALSE (bar.getRedoButton().isEnabled());
}

TEST_F (TopBarTest, HistoryButtonsKeepTheirArrowTextAndTooltips)
{
    // The expected text is given as UTF-8 bytes and compared as a juce::String.
    EXPECT_EQ (bar.getUndoButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xa9")));
    EXPECT_EQ (bar.getRedoButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xaa")));
    EXPECT_EQ (bar.getUndoButton().getTooltip(), "Undo");
    EXPECT_EQ (bar.getRedoButton().getTooltip(), "Redo");

    // The redo arrow is the undo arrow mirrored about the box's vertical centre line.
    const auto undo = HistoryButton::arrowPath (HistoryButton::Direction::undo).getBounds();
    const auto redo = HistoryButton::arrowPath (HistoryButton::Direction::redo).getBounds();
    // Reflection about x = 5 maps a right edge r to a left edge 10 - r: if the redo arrow ended at
    // 8, the undo arrow would have to start at 2.
    EXPECT_NEAR (undo.getX(), 10.0f - redo.getRight(), 1.0e-4f);
    EXPECT_NEAR (undo.getY(), redo.getY(), 1.0e-4f);
}

TEST_F (TopBarTest, LinkButtonShowsTheAboutBubbleInTheWindowWhileNoAddressIsSet)
{
    ASSERT_STREQ (TopBarComponent::makerWebPage, "");
    bar.getLinkButton().onClick();
    auto* bubble = bar.getAboutBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isVisible());
    // The bubble is parented to the window, not to the bar, so it may reach below the bar's
    // preferred height, as the last check requires.
    EXPECT_EQ (bubble->getParentComponent(), &window);
    EXPECT_TRUE (window.getLocalBounds().contains (bubble->getBounds()));
    EXPECT_GT (bubble->getBottom(), TopBarComponent::preferredHeight);
}
