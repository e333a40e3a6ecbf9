/*
 * Tests the modal popup used to name a preset. It checks the fixed 260 by 130 layout, and how show
 * opens it as a temporary window centred on an editor rectangle, with the shared look and feel and
 * the given name selected. The fixture records every name passed to onSave, so a test can tell a
 * save from a dismissal, and its destructor closes any overlay a test left open. Button clicks are
 * dispatched through the message queue, while key presses and the modal-input callback are called
 * directly. Saving trims the name, refuses blank ones and clears the field along with its undo
 * history.
 */
#include <gtest/gtest.h>

#include "ComponentTestUtils.h"
#include "editor/CRVLookAndFeel.h"
#include "editor/PresetSaveOverlay.h"

#include <vector>

using ComponentTestUtils::dispatchPendingMessages;

namespace
{
// The screen rectangle the overlay centres on; its centre is (510, 370).
const juce::Rectangle<int> editorOnScreen { 100, 80, 820, 580 };

struct OverlayFixture
{
    OverlayFixture()
    {
        ComponentTestUtils::ignoreXProtocolErrors();
        // Records each saved name in order, so an empty array means nothing was saved.
        overlay.onSave = [this] (const juce::String& name) { saved.add (name); };
    }

    ~OverlayFixture() { overlay.close(); }

    void show (const juce::String& name = {}) { overlay.show (editorOnScreen, name, *lookAndFeel); }

    void clickSave()
    {
        overlay.getSaveButton().triggerClick();
        // triggerClick posts the click, so the handler only runs once messages are dispatched.
        dispatchPendingMessages();
    }

    // Declared before the overlay, so it is destroyed after the overlay that uses it.
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    PresetSaveOverlay overlay;
    juce::StringArray saved;
};
} // namespace

TEST (PresetSaveOverlay, LayoutAt260By130)
{
    PresetSaveOverlay overlay;
    EXPECT_EQ (overlay.getBounds().getWidth(), 260);
    EXPECT_EQ (overlay.getBounds().getHeight(), 130);
    // The name field runs from x 24 to 236, leaving 24 pixels at each side of 260. The two 76-wide
    // buttons have a 10-pixel gap between them and 49 pixels at each outer edge.
    EXPECT_EQ (overlay.getNameEditor().getBounds(), juce::Rectangle<int> (24, 42, 212, 26));
    EXPECT_EQ (overlay.getSaveButton().getBounds(), juce::Rectangle<int> (49, 90, 76, 26));
    EXPECT_EQ (overlay.getCancelButton().getBounds(), juce::Rectangle<int> (135, 90, 76, 26));
}

TEST (PresetSaveOverlay, ShowsAsAModalWindowCentredOnTheEditor)
{
    OverlayFixture f;
    f.show ("My Echoes");

    EXPECT_TRUE (f.overlay.isOnDesktop());
    EXPECT_TRUE (f.overlay.isVisible());
    EXPECT_TRUE (f.overlay.isCurrentlyModal());
    EXPECT_TRUE (f.overlay.isAlwaysOnTop());
    // A 260 by 130 overlay centred at (510, 370) puts its top-left corner at (380, 305).
    EXPECT_EQ (f.overlay.getScreenBounds().getCentre(), editorOnScreen.getCentre());
    EXPECT_EQ (&f.overlay.getLookAndFeel(), &*f.lookAndFeel);
    EXPECT_EQ (f.overlay.getNameEditor().getText(), "My Echoes");
    // All 9 characters of "My Echoes" are selected, so typing replaces the whole name.
    EXPECT_EQ (f.overlay.getNameEditor().getHighlightedRegion(), juce::Range<int> (0, 9));
    auto* peer = f.overlay.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_NE (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_NE (peer->getStyleFlags() & juce::ComponentPeer::windowHasDropShadow, 0);
}

TEST (PresetSaveOverlay, RefusesBlankNames)
{
    // Empty text, spaces and mixed whitespace each trim to nothing, and every case gets a fresh
    // fixture.
    for (const auto* name : { "", "   ", " \t " })
    {
        OverlayFixture f;
        f.show();
        f.overlay.getNameEditor().setText (name, false);
        f.clickSave();

        EXPECT_TRUE (f.saved.isEmpty()) << "'" << name << "'";
        EXPECT_TRUE (f.overlay.isOnDesktop());
        EXPECT_TRUE (f.overlay.isCurrentlyModal());
    }
}

TEST (PresetSaveOverlay, SaveTrimsTheNameAndCloses)
{
    OverlayFixture f;
    f.show();
    // Typing at the caret, rather than setText, puts the text into the undo history that saving
    // must clear.
    f.overlay.getNameEditor().insertTextAtCaret ("  Slow Orbit  ");
    f.clickSave();

    EXPECT_EQ (f.saved, juce::StringArray ("Slow Orbit"));
    EXPECT_FALSE (f.overlay.isOnDesktop());
    EXPECT_FALSE (f.overlay.isCurrentlyModal());
    EXPECT_TRUE (f.overlay.getNameEditor().isEmpty());
    // The typing is forgotten: nothing to undo back into the next session.
    EXPECT_FALSE (f.overlay.getNameEditor().undo());
}

TEST (PresetSaveOverlay, ReturnInTheNameFieldSaves)
{
    OverlayFixture f;
    f.show ("Tape Room");
    // The field reports Return as not consumed but still acts on it. The save then arrives through
    // a posted message, which is why messages are dispatched next.
    EXPECT_FALSE (f.overlay.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchPendingMessages();

    EXPECT_EQ (f.saved, juce::StringArray ("Tape Room"));
    EXPECT_FALSE (f.overlay.isOnDesktop());
}

TEST (PresetSaveOverlay, EscapeCancelAndClicksOutsideCloseWithoutSaving)
{
    enum class Way
    {
        escape,
        escapeFromTheNameField,
        cancel,
        clickOutside
    };

    for (const auto way : { Way::escape, Way::escapeFromTheNameField, Way::cancel, Way::clickOutside })
    {
        OverlayFixture f;
        f.show ("Unsaved");

        switch (way)
        {
            // The overlay consumes plain Escape and closes.
            case Way::escape: EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); break;
            case Way::escapeFromTheNameField:
                // The field lets Escape through to the overlay.
                EXPECT_FALSE (f.overlay.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
                EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
                break;
            case Way::cancel:
                f.overlay.getCancelButton().triggerClick();
                dispatchPendingMessages();
                break;
            // JUCE calls inputAttemptWhenModal when a click lands outside a modal component, so
            // calling it here stands for such a click.
            case Way::clickOutside: f.overlay.inputAttemptWhenModal(); break;
        }

        EXPECT_FALSE (f.overlay.isOnDesktop()) << (int) way;
        EXPECT_FALSE (f.overlay.isCurrentlyModal()) << (int) way;
        // Every way of closing also empties the name field.
        EXPECT_TRUE (f.overlay.getNameEditor().isEmpty()) << (int) way;
        EXPECT_TRUE (f.saved.isEmpty()) << (int) way;
    }
}

TEST (PresetSaveOverlay, EscapeWithModifiersAndOtherKeysAreNotHandled)
{
    OverlayFixture f;
    f.show ("Kept");
    // Only unmodified Escape closes the overlay. Shift+Escape and a letter both return false and
    // leave it open.
    EXPECT_FALSE (
        f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (f.overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (f.overlay.isOnDesktop());
    EXPECT_TRUE (f.saved.isEmpty());
}

TEST (PresetSaveOverlay, WritesSnapshot)
{
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    PresetSaveOverlay overlay;
    // No show call applies the look and feel here, so it is set by hand.
    overlay.setLookAndFeel (&*lookAndFeel);
    overlay.getNameEditor().setText ("Cathedral Echoes", false);
    EXPECT_GT (ComponentTestUtils::writeSnapshot (overlay, "preset-save-overlay.png").getSize(), 1000);

    // The second snapshot records how the empty field is drawn.
    overlay.getNameEditor().clear();
    EXPECT_GT (ComponentTestUtils::writeSnapshot (overlay, "preset-save-overlay-empty.png").getSize(), 1000);
}
