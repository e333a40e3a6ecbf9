/*
 * Lays out and drives the top bar's configuration selectors, turning each menu choice into a
 * session model setter call and rebuilding what the menus show from the session whenever it
 * reports a change. Every write back into a control uses dontSendNotification and happens only
 * where the shown value differs, so a refresh never triggers an onChange and never writes to the
 * session. refresh fans out into three helpers: output items enabled by the host's channel count,
 * the algorithm menu's item set and selection, and the HRTF profile with its notice bubble.
 * Picking "Load SOFA file…" opens an asynchronous chooser whose result goes through loadSofaFile.
 */
#include "editor/ConfigurationSelectorsComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/OutputFormat.h"
#include "vocabulary/RenderAlgorithm.h"

namespace
{
// Layout in the component (px): captions over controls, three groups from the left.
constexpr int labelHeight = 12;
constexpr int controlY = 14;
constexpr int controlHeight = 22;
constexpr int inputWidth = 70;
constexpr int outputX = 76;
constexpr int selectorX = 192;
constexpr int selectorWidth = 110;
// These asserts make the build fail if the layout constants and the header's preferred size drift
// apart: 192 + 110 = 302 and 14 + 22 = 36.
static_assert (ConfigurationSelectorsComponent::preferredWidth == selectorX + selectorWidth);
static_assert (ConfigurationSelectorsComponent::preferredHeight == controlY + controlHeight);

// Adds the names as consecutive item ids from firstId.
template <typename Names>
void addItems (juce::ComboBox& box, const Names& names, int firstId)
{
    // The ids are consecutive, so the menu stays correct only while the names' order matches the
    // stored indices that follow the first one.
    for (const char* name : names)
        box.addItem (name, firstId++);
}

// The algorithm menu's item ids are the stored algorithm indices plus one (0 selects nothing).
int menuIdOf (RenderAlgorithm algorithm)
{
    return algorithm.storedIndex() + 1;
}

RenderAlgorithm algorithmOfMenuId (int id)
{
    // The inverse of menuIdOf: item id 3 maps back to stored index 2.
    return RenderAlgorithm::fromStoredIndex (id - 1);
}
} // namespace

ConfigurationSelectorsComponent::ConfigurationSelectorsComponent (const EditorContext& contextToUse) :
    context (contextToUse)
{
    // Each label takes the shared look-and-feel, which the destructor later clears from every
    // child.
    for (auto [label, text] : { std::pair { &inputFormatLabel, "INPUT" }, std::pair { &outputFormatLabel, "OUTPUT" },
                                std::pair { &algorithmLabel, "ALGORITHM" }, std::pair { &profileLabel, "PROFILE" } })
    {
        styleTopBarLabel (*label, text, *lookAndFeel);
        label->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*label);
    }
    for (auto* box : { &algorithmBox, &profileBox, &outputFormatBox, &inputFormatBox })
    {
        box->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*box);
    }

    inputFormatBox.addItemList ({ "Mono", "Stereo" }, 1);
    // Item index 0 is Mono and 1 is Stereo; the index is passed on as the session's input format
    // value.
    inputFormatBox.onChange = [this] { context.session.setInputFormat (inputFormatBox.getSelectedItemIndex()); };

    // Item ids are the format id plus one, because id 0 means nothing is selected in a ComboBox.
    for (const auto& info : outputFormatRegistry)
        outputFormatBox.addItem (info.displayName, info.id + 1);
    // The processor follows the session's output format (and falls back when the host's bus is
    // narrower).
    outputFormatBox.onChange = [this] { context.session.setOutputFormat (outputFormatBox.getSelectedItemIndex()); };

    algorithmBox.onChange = [this] {
        // Id 0 means the box has no selection or holds only the ambisonic text, so no algorithm is
        // sent to the session.
        if (algorithmBox.getSelectedId() > 0)
            context.session.setAlgorithm (algorithmOfMenuId (algorithmBox.getSelectedId()));
    };

    // Profiles 0..customHrtfProfile get ids 1..customHrtfProfile + 1, below loadSofaItemId (100).
    for (int profile = 0; profile <= customHrtfProfile; ++profile)
        profileBox.addItem (hrtfProfileItemText (profile), profile + 1);
    profileBox.addSeparator();
    profileBox.addItem (juce::String::fromUTF8 ("Load SOFA file\xe2\x80\xa6"), loadSofaItemId);
    profileBox.onChange = [this] {
        // The load item is not a profile. The selection is put back without notification, so the
        // session keeps its profile and this handler does not run again.
        if (profileBox.getSelectedId() == loadSofaItemId)
        {
            // The menu shows the profile in use until a file is chosen and loads.
            profileBox.setSelectedId (context.session.getSettings().hrtfProfile + 1, juce::dontSendNotification);
            chooseSofaFile();
        }
        else if (profileBox.getSelectedId() > 0)
            context.session.setHrtfProfile (profileBox.getSelectedId() - 1);
    };

    // The controls are filled before the listener is added, so they start out showing the current
    // settings.
    refresh();
    context.session.addListener (this);
}

ConfigurationSelectorsComponent::~ConfigurationSelectorsComponent()
{
    // The listener is removed first so that sessionChanged cannot reach controls while they are
    // being torn down.
    context.session.removeListener (this);
    hrtfNoticeBubble.reset();
    // Children drop their pointer to the shared look-and-feel before this component's reference to
    // it goes.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void ConfigurationSelectorsComponent::sessionChanged()
{
    refresh();
}

void ConfigurationSelectorsComponent::refresh()
{
    const auto& settings = context.session.getSettings();
    // Each index is compared before it is set, so a refresh that finds nothing changed leaves the
    // control alone.
    if (inputFormatBox.getSelectedItemIndex() != settings.inputFormat)
        inputFormatBox.setSelectedItemIndex (settings.inputFormat, juce::dontSendNotification);
    if (outputFormatBox.getSelectedItemIndex() != settings.outputFormat)
        outputFormatBox.setSelectedItemIndex (settings.outputFormat, juce::dontSendNotification);

    refreshOutputFormatItems();
    refreshAlgorithm();
    refreshHrtfProfile();
}

void ConfigurationSelectorsComponent::refreshOutputFormatItems()
{
    // A format wider than the host's bus stays listed but cannot be chosen.
    const auto n = context.session.getHostOutputChannels();
    // The starting value of -1 makes the first call always set the enabled flags; later calls skip
    // the loop until the channel count changes.
    if (n == shownHostOutputChannels)
        return;

    shownHostOutputChannels = n;
    for (int item = 0; item < numOutputFormats; ++item)
        outputFormatBox.setItemEnabled (item + 1, n >= outputFormatRegistry[item].numChannels);
}

void ConfigurationSelectorsComponent::refreshAlgorithm()
{
    const auto& info = outputFormatInfo (context.session.getActiveOutputFormat());
    // Binaural shows PROFILE in the shared slot and hides ALGORITHM, so the algorithm menu is left
    // untouched.
    const bool binaural = info.id == (int) OutputFormat::binaural;

    profileBox.setVisible (binaural);
    profileLabel.setVisible (binaural);
    algorithmBox.setVisible (! binaural);
    algorithmLabel.setVisible (! binaural);
    if (binaural)
        return;

    if (info.isAmbisonic)
    {
        algorithmBox.setEnabled (false);
        algorithmBox.setAlpha (0.5f);
        // The items are cleared only when switching into this mode; the text is set on every call
        // because it stands in for any selection.
        if (shownAlgorithmItems != AlgorithmItems::ambisonicText)
        {
            algorithmBox.clear (juce::dontSendNotification);
            shownAlgorithmItems = AlgorithmItems::ambisonicText;
        }
        algorithmBox.setText ("Ambisonics Encode", juce::dontSendNotification);
        return;
    }

    algorithmBox.setEnabled (true);
    algorithmBox.setAlpha (1.0f);
    const auto wanted = info.isStereo ? AlgorithmItems::stereoEncodings : AlgorithmItems::panners;
    // The items are rebuilt only when the family changes, so a refresh within one family keeps the
    // current selection.
    if (wanted != shownAlgorithmItems)
    {
        algorithmBox.clear (juce::dontSendNotification);
        if (wanted == AlgorithmItems::panners)
            addItems (algorithmBox, pannerNames, menuIdOf (Panner::ambisonics));
        else
            addItems (algorithmBox, stereoEncodingNames, menuIdOf (StereoEncoding::equalPower));
        shownAlgorithmItems = wanted;
    }

    // The processor keeps the algorithm in the rendered format's family; until it has after a
    // fallback of the host's bus, the box shows what it will be.
    const auto algorithm = SessionModel::algorithmForFormat (context.session.getSettings().algorithm, info.id);
    // The shown id comes from the algorithm mapped into this format's family, not from the stored
    // setting as it stands.
    if (algorithmBox.getSelectedId() != menuIdOf (algorithm))
        algorithmBox.setSelectedId (menuIdOf (algorithm), juce::dontSendNotification);
}

void ConfigurationSelectorsComponent::refreshHrtfProfile()
{
    const int id = context.session.getSettings().hrtfProfile + 1;
    if (profileBox.getSelectedId() != id)
        profileBox.setSelectedId (id, juce::dontSendNotification);

    const auto& notice = context.session.getHrtfNotice();
    // A notice that has not changed is skipped, so the bubble does not come back on every session
    // change.
    if (notice == shownHrtfNotice)
        return;
    shownHrtfNotice = notice;
    profileBox.setTooltip (notice);
    // Any earlier bubble is dismissed before a new one is shown; an empty notice clears both the
    // tooltip and the bubble.
    hrtfNoticeBubble.reset();
    if (notice.isEmpty())
        return;

    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (notice, makeFont (lookAndFeel->getSansRegular(), 11.5f), Colours_CRV::textPrimary);
    // The bubble points at the profile box and is given 8000 ms.
    hrtfNoticeBubble = showBubble (*this, profileBox.getBounds(), text, 8000);
}

void ConfigurationSelectorsComponent::chooseSofaFile()
{
    // The chooser is held in a member because it has to outlive launchAsync until the callback
    // runs.
    sofaChooser =
        std::make_unique<juce::FileChooser> ("Load a SOFA file (SimpleFreeFieldHRIR)", juce::File(), "*.sofa");
    sofaChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<ConfigurationSelectorsComponent> (this)] (const juce::FileChooser& c) {
            // The SafePointer skips the load if this component was deleted while the dialog was
            // open; a default File means the dialog was cancelled.
            if (safe != nullptr && c.getResult() != juce::File())
                safe->loadSofaFile (c.getResult());
        });
}

void ConfigurationSelectorsComponent::loadSofaFile (const juce::File& file)
{
    // The loader is optional; the profile refresh runs whether or not it is set, so the menu and
    // notice show the session's result.
    if (context.loadCustomHrtf)
        context.loadCustomHrtf (file);
    refreshHrtfProfile();
}

std::array<int, 3> ConfigurationSelectorsComponent::getGroupLefts() const
{
    // The group's left edge is read from whichever selector is visible; both share selectorX.
    const auto& selector = profileBox.isVisible() ? profileBox : algorithmBox;
    return { inputFormatBox.getX(), outputFormatBox.getX(), selector.getX() };
}

void ConfigurationSelectorsComponent::resized()
{
    inputFormatLabel.setBounds (0, 0, inputWidth, labelHeight);
    inputFormatBox.setBounds (0, controlY, inputWidth, controlHeight);
    outputFormatLabel.setBounds (outputX, 0, selectorWidth, labelHeight);
    outputFormatBox.setBounds (outputX, controlY, selectorWidth, controlHeight);
    // ALGORITHM and PROFILE share one slot; refreshAlgorithm shows only one of them at a time.
    for (auto* label : { &algorithmLabel, &profileLabel })
        label->setBounds (selectorX, 0, selectorWidth, labelHeight);
    for (auto* box : { &algorithmBox, &profileBox })
        box->setBounds (selectorX, controlY, selectorWidth, controlHeight);
}
