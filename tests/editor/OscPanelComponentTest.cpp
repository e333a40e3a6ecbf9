/*
 * Tests the OSC settings panel against the OscController of a real CorvaneProcessor. The fixture
 * lays the panel out at 232 pixels wide and its preferred height; each test then drives the
 * panel's toggles and editable labels and reads the result back from the controller. Label edits
 * use synchronous notifications, so the controller is already updated when the next line checks
 * it. A label that refuses its text shows the controller's current value again. The static port
 * rule is checked on its own, and a snapshot draws the panel over a dark sidebar.
 */
#include "editor/OscPanelComponent.h"
#include "ComponentTestUtils.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class OscPanelTest : public ::testing::Test
{
protected:
    // The 232-pixel width fixes the positions the layout test expects, and the bounds are set
    // before any test reads child bounds.
    OscPanelTest() { panel.setBounds (0, 0, 232, OscPanelComponent::preferredHeight); }

    CorvaneProcessor processor;
    OscController& osc = processor.getOsc();
    // Declared after processor and osc, so member order builds the controller before the panel
    // takes a reference to it.
    OscPanelComponent panel { osc };
};
} // namespace

TEST_F (OscPanelTest, RowsSitUnderTheHeader)
{
    // Toggle widths come from their content, so the label positions are measured from them: the
    // receive port label starts 34 pixels past the receive toggle.
    const auto wR = panel.getReceiveToggle().getWidth();
    const auto wS = panel.getSendToggle().getWidth();
    // Each row is 20 pixels high, at y 16 and y 40, leaving a 4-pixel gap below the header row.
    EXPECT_EQ (panel.getReceiveToggle().getBounds(), juce::Rectangle<int> (0, 16, wR, 20));
    EXPECT_EQ (panel.getReceivePortLabel().getBounds(), juce::Rectangle<int> (wR + 34, 16, 54, 20));
    EXPECT_EQ (panel.getSendToggle().getBounds(), juce::Rectangle<int> (0, 40, wS, 20));
    EXPECT_EQ (panel.getSendAddressLabel().getBounds(), juce::Rectangle<int> (wS + 4, 40, 90, 20));
    EXPECT_EQ (panel.getSendPortLabel().getBounds(), juce::Rectangle<int> (wS + 98, 40, 48, 20));
}

TEST_F (OscPanelTest, TogglesSwitchTheControllersEndpoints)
{
    // A port the system just handed out, so that receiving binds nothing another test uses.
    {
        // Binding to port 0 lets the system pick a free port. The socket closes at the end of this
        // block, before the toggle below may bind that port.
        juce::DatagramSocket socket (false);
        socket.bindToPort (0, "127.0.0.1");
        ASSERT_TRUE (osc.setReceivePort (socket.getBoundPort()));
    }
    // The check is against the starting state rather than a fixed value, so it holds whatever the
    // controller's default is.
    const auto receiving = osc.isReceiveEnabled();
    panel.getReceiveToggle().triggerClick();
    // triggerClick posts the click as a message, so pending messages must be dispatched before the
    // state can change.
    ComponentTestUtils::dispatchPendingMessages();
    EXPECT_NE (osc.isReceiveEnabled(), receiving);

    const auto sending = osc.isSendEnabled();
    panel.getSendToggle().triggerClick();
    ComponentTestUtils::dispatchPendingMessages();
    EXPECT_NE (osc.isSendEnabled(), sending);
}

TEST_F (OscPanelTest, PortLabelsAcceptOnlyPortsFrom1024To65535)
{
    // Both port labels go through the same checks, each paired with a getter for the matching
    // controller port.
    const std::pair<juce::Label*, std::function<int()>> labels[] = {
        { &panel.getReceivePortLabel(), [this] { return osc.getReceivePort(); } },
        { &panel.getSendPortLabel(), [this] { return osc.getSendPort(); } },
    };
    for (const auto& [label, port] : labels)
    {
        const auto old = port();
        // A port below the range (80), above it (70000), empty text, non-digits and a negative
        // number must each leave both the port and the label at the old value.
        for (const auto* text : { "80", "70000", "", "12ab", "-5000" })
        {
            label->setText (text, juce::sendNotificationSync);
            EXPECT_EQ (port(), old) << text;
            EXPECT_EQ (label->getText(), juce::String (old)) << text;
        }

        // Surrounding spaces are trimmed, so 9000 is accepted and the label shows it without the
        // spaces.
        label->setText (" 9000 ", juce::sendNotificationSync);
        EXPECT_EQ (port(), 9000);
        EXPECT_EQ (label->getText(), "9000");
    }
}

TEST_F (OscPanelTest, SendAddressMustBeDottedDecimal)
{
    auto& label = panel.getSendAddressLabel();

    // Typed text is trimmed before the check.
    label.setText (" 192.168.1.20 ", juce::sendNotificationSync);
    EXPECT_EQ (osc.getSendIP(), "192.168.1.20");
    EXPECT_EQ (label.getText(), "192.168.1.20");

    // Each of these is refused: a leading zero in an octet, four digits, an empty or missing
    // octet, five octets, an octet above 255, letters, and empty text.
    for (const auto* text : { "192.168.01.20", "1.2.3.04", "1234.1.1.1", "1.2.3.", "1.2.3", "256.1.1.1", "10..1.1",
                              "1.2.3.4.5", "a.b.c.d", "" })
    {
        label.setText (text, juce::sendNotificationSync);
        EXPECT_EQ (osc.getSendIP(), "192.168.1.20") << text;
        EXPECT_EQ (label.getText(), "192.168.1.20") << text;
    }
}

TEST_F (OscPanelTest, AnOscPortChangeWaitsWhileThePortIsBeingTyped)
{
    auto& label = panel.getReceivePortLabel();
    // While the editor is open, refresh must keep the typed text. Once it closes, refresh shows
    // the controller's new port, 5000.
    const auto typed = label.getText();
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    ASSERT_TRUE (osc.setReceivePort (5000));
    panel.refresh();
    EXPECT_EQ (label.getText(), typed);

    label.hideEditor (true);
    panel.refresh();
    EXPECT_EQ (label.getText(), "5000");
}

TEST (OscPanelRules, ParsesPorts)
{
    // Both 1024 and 65535 are accepted, so the range is inclusive at each end. A decimal, or
    // leading zeros on an in-range value, is refused.
    EXPECT_EQ (OscPanelComponent::parseOscPort ("1024"), 1024);
    EXPECT_EQ (OscPanelComponent::parseOscPort (" 65535 "), 65535);
    EXPECT_FALSE (OscPanelComponent::parseOscPort ("1023").has_value());
    EXPECT_FALSE (OscPanelComponent::parseOscPort ("65536").has_value());
    EXPECT_FALSE (OscPanelComponent::parseOscPort ("9000.5").has_value());
    EXPECT_FALSE (OscPanelComponent::parseOscPort ("0009000").has_value());
}

TEST_F (OscPanelTest, WritesSnapshot)
{
    // The dark background shows the panel as it looks in the sidebar.
    struct Sidebar : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff12141a)); }
    } sidebar;
    sidebar.setSize (232, OscPanelComponent::preferredHeight);
    sidebar.addAndMakeVisible (panel);
    // The byte count only guards against an empty or trivial file; the image itself is there to be
    // looked at.
    EXPECT_GT (ComponentTestUtils::writeSnapshot (sidebar, "osc-panel.png").getSize(), 500);
    // The panel is a fixture member that outlives this local sidebar, so it is detached before the
    // sidebar is destroyed.
    sidebar.removeChildComponent (&panel);
}
