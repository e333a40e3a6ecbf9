/*
 * Tests the top bar's configuration selectors (input format, output format, panning algorithm and
 * HRTF profile) against the processor's session model. Choices made in the combo boxes must write
 * the session and request a host notification, without adding an undo step. Changes made elsewhere
 * (setters, undo, state restore, presets, other threads) must show in the boxes without anything
 * being written back. Output items follow the channels of the host bus, the algorithm box follows
 * the rendered output format, and the profile menu can load a SOFA file and explain when one is
 * refused.
 */
#include "editor/ConfigurationSelectorsComponent.h"
#include "ComponentTestUtils.h"
#include "EditorAreaFixture.h"
#include "ProcessorTestUtils.h"
#include "spatial/BinauralRenderer.h"
#include "spatial/OutputFormat.h"

#include <thread>

namespace
{
class ConfigurationSelectorsTest : public EditorAreaFixture
{
protected:
    ConfigurationSelectorsTest()
    {
        // The selectors sit at x 510 in an 820-wide window, so the tests can check positions in
        // window coordinates.
        window.setSize (820, 580);
        window.addAndMakeVisible (selectors);
        selectors.setBounds (510, 8, ConfigurationSelectorsComponent::preferredWidth,
                             ConfigurationSelectorsComponent::preferredHeight);
    }

    juce::Component window;
    // processor comes from the base fixture and is built before this member, so its editor context
    // exists when the selectors are constructed.
    ConfigurationSelectorsComponent selectors { processor.getEditorContext() };
    juce::ComboBox& input = selectors.getInputFormatBox();
    juce::ComboBox& output = selectors.getOutputFormatBox();
    juce::ComboBox& algorithm = selectors.getAlgorithmBox();
    juce::ComboBox& profile = selectors.getProfileBox();
};
} // namespace

TEST_F (ConfigurationSelectorsTest, SelectorsSitInTheTopBarsRightGroups)
{
    // The algorithm and profile boxes share one slot; later tests show that only one of them is
    // visible at a time.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &input, { 510, 22, 70, 22 } },
        { &output, { 586, 22, 110, 22 } },
        { &algorithm, { 702, 22, 110, 22 } },
        { &profile, { 702, 22, 110, 22 } },
        { &selectors.getAlgorithmLabel(), { 702, 8, 110, 12 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (window.getLocalArea (component, component->getLocalBounds()), bounds);

    const auto lefts = selectors.getGroupLefts();
    // Each group starts where the previous one ends plus 6: the input box at 510 is 70 wide, which
    // puts the output box at 586, and 586 + 110 + 6 gives 702.
    EXPECT_EQ (selectors.getX() + lefts[0], 510);
    EXPECT_EQ (selectors.getX() + lefts[1], 586);
    EXPECT_EQ (selectors.getX() + lefts[2], 702);
}

TEST_F (ConfigurationSelectorsTest, ChoicesWriteTheSessionAndTellTheHostWithoutAnUndoStep)
{
    const auto before = undoSteps();
    // Any request already pending is drained first, so each check below sees only the request its
    // own choice caused.
    session().takeHostNotificationRequest();

    // Item IDs are the stored values plus one: ID 1 gives input format 0 and, below, ID 4 gives
    // profile 3.
    input.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (session().getSettings().inputFormat, 0);
    EXPECT_TRUE (session().takeHostNotificationRequest());

    profile.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (session().getSettings().hrtfProfile, 3);
    EXPECT_TRUE (session().takeHostNotificationRequest());

    EXPECT_EQ (undoSteps(), before);
}

TEST_F (ConfigurationSelectorsTest, OutputItemsFollowTheHostBusAtOnce)
{
    // The bus is published from prepareToPlay on any thread; the selectors hear of it on the
    // message thread's next turn, with no timer.
    session().setHostOutputChannels (8);
    // Dispatching lets the selectors handle the bus change the session posted for the message
    // thread.
    ComponentTestUtils::dispatchPendingMessages();
    // With an 8-channel bus, items 8, 16 and 19 are disabled; 16 and 19 come back once the bus
    // carries 16 channels.
    const std::pair<int, bool> cases[] = { { 1, true }, { 2, true },  { 3, true },   { 7, true },  { 8, false },
                                           { 9, true }, { 10, true }, { 16, false }, { 18, true }, { 19, false } };
    for (const auto& [id, enabled] : cases)
        EXPECT_EQ (output.isItemEnabled (id), enabled) << id;

    session().setHostOutputChannels (16);
    ComponentTestUtils::dispatchPendingMessages();
    EXPECT_TRUE (output.isItemEnabled (16));
    EXPECT_TRUE (output.isItemEnabled (20));
}

TEST_F (ConfigurationSelectorsTest, AlgorithmAndProfileFollowTheRenderedFormat)
{
    session().setHostOutputChannels (16);
    session().setAlgorithm (Panner::knn);

    // Stereo output replaces the KNN panner with the first stereo encoding. The box then lists the
    // five encodings, and ID 8 is stored index 7 plus one.
    output.setSelectedId (2, juce::sendNotificationSync); // Stereo
    EXPECT_EQ (session().getSettings().algorithm, StereoEncoding::equalPower);
    EXPECT_TRUE (algorithm.isVisible());
    EXPECT_FALSE (profile.isVisible());
    EXPECT_EQ (algorithm.getNumItems(), 5);
    EXPECT_EQ (algorithm.getSelectedId(), 8);
    EXPECT_EQ (algorithm.getText(), "Equal Power");

    output.setSelectedId (5, juce::sendNotificationSync); // 5.1 Surround
    // Going back to loudspeakers gives constant power rather than the earlier KNN.
    EXPECT_EQ (session().getSettings().algorithm, Panner::constantPower);
    EXPECT_EQ (algorithm.getNumItems(), 7);
    EXPECT_EQ (algorithm.getText(), "Constant Power");

    // ID 6 is stored index 5, which is VBAP in the panner order.
    algorithm.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (session().getSettings().algorithm, Panner::vbap);

    output.setSelectedId (18, juce::sendNotificationSync); // 1st Order Ambi
    EXPECT_FALSE (algorithm.isEnabled());
    // An Ambisonic output disables the box and dims it to half alpha, and its text names neither a
    // panner nor an encoding.
    EXPECT_NEAR (algorithm.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (algorithm.getText(), "Ambisonics Encode");

    output.setSelectedId (1, juce::sendNotificationSync); // Binaural
    EXPECT_TRUE (profile.isVisible());
    EXPECT_TRUE (selectors.getProfileLabel().isVisible());
    EXPECT_FALSE (algorithm.isVisible());
    EXPECT_FALSE (selectors.getAlgorithmLabel().isVisible());
    // outputFormat 0 is binaural, from item ID 1 minus one.
    EXPECT_EQ (session().getSettings().outputFormat, 0);
}

TEST_F (ConfigurationSelectorsTest, OutputFormatFallsBackToWhatTheHostBusCarries)
{
    struct Case
    {
        int hostChannels, itemId;
        OutputFormat expected;
    };
    // The session stores the chosen item whatever the bus, while the active format falls back to
    // one the bus can carry. For example, 9.1.6 Atmos on 8 channels renders as 7.1, and a
    // 12-channel bus carries second-order Ambisonics as chosen.
    const Case cases[] = {
        { 8, 16, OutputFormat::surround71 }, // 9.1.6 Atmos on 8 channels
        { 8, 2, OutputFormat::stereo },        { 8, 1, OutputFormat::binaural },
        { 8, 9, OutputFormat::octaphonic },    // fits as chosen
        { 2, 7, OutputFormat::binaural },      // 7.1 Surround on a stereo bus
        { 4, 19, OutputFormat::quadraphonic }, // 2nd order Ambisonics needs 9
        { 6, 13, OutputFormat::surround51 },   { 12, 19, OutputFormat::ambisonic2 },
    };
    for (const auto& c : cases)
    {
        session().setHostOutputChannels (c.hostChannels);
        output.setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (session().getSettings().outputFormat, c.itemId - 1);
        EXPECT_EQ (session().getActiveOutputFormat(), (int) c.expected) << c.hostChannels << " " << c.itemId;
    }
}

// Every writer that is not the selectors (undo, a preset, a state restore, a setter called
// from another thread) shows at once, and showing it writes nothing back: no further change
// reaches the session, so the host hears of nothing more.
TEST_F (ConfigurationSelectorsTest, ChangesFromElsewhereShowAtOnceAndWriteNothingBack)
{
    session().setHostOutputChannels (16);
    ComponentTestUtils::dispatchPendingMessages();

    // The selected indices must equal the stored values. The profile box is visible exactly when
    // the active format is binaural, and either the profile or the algorithm ID equals its value
    // plus one.
    const auto expectShown = [this] (const char* what) {
        SCOPED_TRACE (what);
        const auto& s = session().getSettings();
        EXPECT_EQ (input.getSelectedItemIndex(), s.inputFormat);
        EXPECT_EQ (output.getSelectedItemIndex(), s.outputFormat);
        const auto binaural = session().getActiveOutputFormat() == (int) OutputFormat::binaural;
        EXPECT_EQ (profile.isVisible(), binaural);
        if (binaural)
            EXPECT_EQ (profile.getSelectedId(), s.hrtfProfile + 1);
        else
            EXPECT_EQ (algorithm.getSelectedId(), s.algorithm.storedIndex() + 1);

        // A copy is taken before refreshing, so the check after it shows that redrawing the boxes
        // changed no setting and requested nothing from the host.
        const auto settled = s;
        session().takeHostNotificationRequest();
        selectors.refresh();
        ComponentTestUtils::dispatchPendingMessages();
        EXPECT_FALSE (session().takeHostNotificationRequest());
        EXPECT_EQ (session().getSettings(), settled);
    };

    auto& controller = processor.getSessionController();
    session().setOutputFormat ((int) OutputFormat::surround51);
    session().setAlgorithm (Panner::mdap);
    session().setInputFormat (1);
    controller.captureUndoState ("Surround");
    expectShown ("setters");

    session().setOutputFormat ((int) OutputFormat::stereo);
    controller.captureUndoState ("Stereo");
    expectShown ("stereo");

    // Undo goes back to the state captured as "Surround", so the output is 5.1 again.
    controller.performInternalUndo();
    EXPECT_EQ (session().getSettings().outputFormat, (int) OutputFormat::surround51);
    expectShown ("undo");

    // The state saved here holds the 5.1 settings; the binaural changes made next must be
    // overwritten when it is restored.
    juce::MemoryBlock stored;
    processor.getStateInformation (stored);
    session().setOutputFormat ((int) OutputFormat::binaural);
    session().setHrtfProfile (2);
    expectShown ("binaural");
    processor.setStateInformation (stored.getData(), (int) stored.getSize());
    EXPECT_EQ (session().getSettings().outputFormat, (int) OutputFormat::surround51);
    expectShown ("state restore");

    controller.loadPreset (3);
    expectShown ("preset");

    // join waits for the setter to finish, and dispatching then delivers the update the selectors
    // receive on the message thread.
    std::thread ([this] { session().setInputFormat (0); }).join();
    ComponentTestUtils::dispatchPendingMessages();
    EXPECT_EQ (session().getSettings().inputFormat, 0);
    expectShown ("another thread");
}

TEST_F (ConfigurationSelectorsTest, TheProfileMenuLoadsASofaFileAndShowsWhyOneIsRefused)
{
    // There are six profile items (Simple and the five embedded sets), then the custom set at
    // index 6 and the load command at index 7.
    ASSERT_EQ (profile.getNumItems(), 8);
    EXPECT_EQ (profile.getItemText (6), "Custom SOFA");
    EXPECT_EQ (profile.getItemText (7), juce::String::fromUTF8 ("Load SOFA file\xe2\x80\xa6"));
    EXPECT_EQ (profile.getItemId (7), ConfigurationSelectorsComponent::loadSofaItemId);

    // The menu follows the session. (Choosing the last item opens the system's file chooser,
    // which a test cannot drive; the chooser hands its file to loadSofaFile.)
    session().setHrtfProfile (2);
    // Profile 2 shows as item ID 3.
    EXPECT_EQ (profile.getSelectedId(), 3);

    // The temp file name serves only as a unique path, which is then created as a folder.
    const auto folder = juce::File::createTempFile ("sofa-selectors");
    ASSERT_TRUE (folder.createDirectory());
    const auto notSofa = folder.getChildFile ("notes.sofa");
    ASSERT_TRUE (notSofa.replaceWithText ("not a SOFA file"));
    selectors.loadSofaFile (notSofa);
    // A refused file leaves the profile as it was and shows a notice bubble, parented to the
    // window, with the reason also in the tooltip.
    EXPECT_EQ (session().getSettings().hrtfProfile, 2);
    ASSERT_NE (selectors.getHrtfNoticeBubble(), nullptr);
    EXPECT_TRUE (selectors.getHrtfNoticeBubble()->isVisible());
    EXPECT_EQ (selectors.getHrtfNoticeBubble()->getParentComponent(), &window);
    EXPECT_TRUE (profile.getTooltip().contains ("not a whole SOFA file")) << profile.getTooltip();

    // A set the built-in profile 3 holds, as a user's file, loads and is selected.
    int size = 0;
    // The data of embedded profile 3 is written out as if it were a user's file, to give a SOFA
    // file that loads.
    const char* data = BinauralRenderer::profileData (3, size);
    const auto precise = folder.getChildFile ("precise.sofa");
    ASSERT_TRUE (precise.replaceWithData (data, (size_t) size));
    selectors.loadSofaFile (precise);
    // ID 7 is profile 6, the custom set. A successful load clears the tooltip and removes the
    // notice bubble.
    EXPECT_EQ (profile.getSelectedId(), 7);
    EXPECT_EQ (profile.getTooltip(), "");
    EXPECT_EQ (selectors.getHrtfNoticeBubble(), nullptr);
    folder.deleteRecursively();
}
