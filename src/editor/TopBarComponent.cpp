/*
 * Builds and lays out the editor's top bar: a captioned link button with a drawn node-and-stroke
 * icon, the painted title and short version, the preset browser, undo and redo buttons, and the
 * configuration selectors. The undo and redo buttons act on the controller reached through the
 * editor context and then refresh their own enabled state; a loaded preset triggers the same
 * refresh. The link button opens makerWebPage in a browser when it is not empty, and otherwise
 * shows an owned about bubble. Positions are fixed x offsets, except the selectors, which sit 310
 * px in from the right edge.
 */
#include "editor/TopBarComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

const char* const TopBarComponent::makerWebPage = "";

namespace
{
// Captions sit at y 8 over the controls at y 22 (px).
constexpr int groupY = 8;

// The maker's mark in a 250 x 250 design space: eight nodes joined by seven strokes.
juce::Path linkLogoIcon()
{
    // Node coordinates in the 250 x 250 design space; the strokes below refer to them by index.
    const juce::Point<float> nodes[] = { { 30, 40 },  { 30, 210 },  { 90, 125 }, { 160, 125 },
                                         { 220, 40 }, { 220, 210 }, { 125, 40 }, { 125, 210 } };
    // Each pair is a (from, to) index into nodes, giving the seven strokes.
    const std::pair<int, int> strokes[] = { { 0, 2 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 3, 5 }, { 6, 2 }, { 7, 3 } };

    juce::Path lines;
    // Each stroke becomes an 8-unit-thick segment between its two nodes.
    for (const auto& [from, to] : strokes)
        lines.addLineSegment ({ nodes[from], nodes[to] }, 8.0f);

    juce::Path icon;
    icon.addPath (lines);
    // A 28-unit circle, radius 14, is centred on each node, over the stroke ends.
    for (const auto& node : nodes)
        icon.addEllipse (node.x - 14.0f, node.y - 14.0f, 28.0f, 28.0f);
    // Non-zero winding fills the overlaps between circles and strokes as one solid shape; with
    // even-odd filling they would cut holes.
    icon.setUsingNonZeroWinding (true);
    return icon;
}
} // namespace

TopBarComponent::TopBarComponent (const EditorContext& contextToUse) :
    context (contextToUse),
    linkButton ("HLW", Colours_CRV::accentStellar, lookAndFeel->getRobotoMedium()),
    presetBrowser (contextToUse),
    undoButton (HistoryButton::Direction::undo, "Undo"),
    redoButton (HistoryButton::Direction::redo, "Redo"),
    selectors (contextToUse)
{
    linkButton.setFontHeight (11.5f);
    // At scale 0.036 the 250-unit design is drawn 250 x 0.036 = 9 px tall, which the next line
    // states as the icon height.
    linkButton.setIcon (linkLogoIcon(), 0.036f);
    linkButton.setIconHeight (250.0f * 0.036f);
    linkButton.setPreferredHeight (17);
    // The buttons draw with the shared look-and-feel; the destructor takes it off them again.
    linkButton.setLookAndFeel (&lookAndFeel.get());
    linkButton.onClick = [this] { linkButtonClicked(); };
    addAndMakeVisible (linkButton);

    addAndMakeVisible (presetBrowser);
    // Loading a preset can change what the history holds, so the undo and redo state is read
    // again.
    presetBrowser.onPresetLoaded = [this] { updateUndoButtons(); };

    for (auto* button : { &undoButton, &redoButton })
    {
        button->setLookAndFeel (&lookAndFeel.get());
        button->setColour (juce::TextButton::buttonColourId, Colours_CRV::bgRecessed);
        button->setColour (juce::TextButton::textColourOffId, Colours_CRV::textSecondary);
        addAndMakeVisible (*button);
    }
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };

    addAndMakeVisible (selectors);
    // Sets the starting enabled state and alpha from whatever history the controller already
    // holds.
    updateUndoButtons();
}

TopBarComponent::~TopBarComponent()
{
    // The bubble goes first, while the bar and its link button still exist.
    aboutBubble.reset();
    // Every button that was given the shared look-and-feel drops it before the members are
    // destroyed.
    for (auto* button : std::initializer_list<juce::Button*> { &linkButton, &undoButton, &redoButton })
        button->setLookAndFeel (nullptr);
}

void TopBarComponent::undo()
{
    context.controller.performInternalUndo();
    updateUndoButtons();
}

void TopBarComponent::redo()
{
    context.controller.performInternalRedo();
    updateUndoButtons();
}

void TopBarComponent::updateUndoButtons()
{
    const auto& history = context.controller.getUndoManager();
    // Each pair couples a button with the history query that decides it: canUndo for undo, canRedo
    // for redo.
    for (auto [button, enabled] :
         { std::pair { &undoButton, history.canUndo() }, std::pair { &redoButton, history.canRedo() } })
    {
        button->setEnabled (enabled);
        button->setAlpha (enabled ? 1.0f : 0.3f);
    }
}

void TopBarComponent::linkButtonClicked()
{
    // A non-empty address opens in the default browser; an empty one falls back to the about
    // bubble.
    const juce::String address (makerWebPage);
    if (address.isNotEmpty())
        juce::URL (address).launchInDefaultBrowser();
    else
        showAboutBubble();
}

void TopBarComponent::showAboutBubble()
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    const auto titleFont = makeFont (lookAndFeel->getSansBold(), 13.0f);
    const auto bodyFont = makeFont (lookAndFeel->getSansRegular(), 11.5f);
    // The title line carries the full version string, unlike the header, which trims its last
    // part.
    text.append (juce::String ("Corvane ") + JucePlugin_VersionString + "\n", titleFont, Colours_CRV::textPrimary);
    text.append ("\nFonts: DM Sans (SIL Open Font License 1.1), JetBrains Mono and Roboto (Apache License 2.0).\n"
                 "\nHRTF data: profiles Immersive, Natural, Precise and Spatial are modelled by Corvane's build; "
                 "Studio Ref is the MIT KEMAR data set (Bill Gardner and Keith Martin, MIT Media Lab, 1994), "
                 "free to use when the authors are cited.\n"
                 "\nUser presets: " +
                     context.controller.getPresetLibrary().getPresetDirectory().getFullPathName(),
                 bodyFont, Colours_CRV::textSecondary);

    // The bubble centres itself under its target; the target is moved right just enough to
    // keep the whole bubble inside the window.
    const auto button = linkButton.getBounds();
    // The bubble is first placed on the button itself, so that its width is known before the real
    // placement below.
    aboutBubble = showBubble (*this, button, text, 0);
    // Example: with the button centred at x 40 and a 300 px bubble, the centre moves to 300 / 2 +
    // 4 = 154, leaving 4 px on the left.
    const auto centreX = juce::jmax (button.getCentreX(), aboutBubble->getWidth() / 2 + 4);
    // A 2 px target centred on centreX, as tall as the button.
    const auto target = juce::Rectangle<int> (centreX - 1, button.getY(), 2, button.getHeight());
    // The target is mapped into the bubble's parent's coordinates; 0 ms keeps the bubble until a
    // mouse click removes it, and it is not deleted by itself because aboutBubble owns it.
    aboutBubble->showAt (aboutBubble->getParentComponent()->getLocalArea (this, target), text, 0, true, false);
}

int TopBarComponent::linkButtonWidth() const
{
    // The caption's width in the button's font with 0.08 tracking, plus 17.5 px, rounded to whole
    // pixels.
    return juce::roundToInt ((float) textWidth (makeFont (lookAndFeel->getRobotoMedium(), 11.5f, 0.08f), "HLW") +
                             17.5f);
}

void TopBarComponent::resized()
{
    const auto w = getWidth();
    // An unset (zero or negative) preferred height falls back to 18 px.
    const auto linkHeight = linkButton.getPreferredHeight() > 0 ? linkButton.getPreferredHeight() : 18;
    // The button is centred vertically on y 26, half of the bar's 52 px height.
    linkButton.setBounds (10, 26 - linkHeight / 2, linkButtonWidth(), linkHeight);

    // The preset browser starts at x 240, at the captions' row.
    presetBrowser.setBounds (240, groupY, PresetBrowserComponent::preferredWidth,
                             PresetBrowserComponent::preferredHeight);
    // Undo and redo are two adjacent 22 px squares on the controls' row, at x 456 and 478.
    undoButton.setBounds (456, 22, 22, 22);
    redoButton.setBounds (478, 22, 22, 22);
    // The selectors are anchored to the right edge so that they follow the bar's width.
    selectors.setBounds (w - 310, groupY, ConfigurationSelectorsComponent::preferredWidth,
                         ConfigurationSelectorsComponent::preferredHeight);
}

void TopBarComponent::paint (juce::Graphics& g)
{
    // Title and version.
    const auto link = linkButtonWidth();
    // Title and version are placed after the link button's width, so they move with its caption.
    const auto titleFont = makeFont (lookAndFeel->getSansMedium(), 17.0f, 0.02f);
    const auto titleWidth = textWidth (titleFont, "Corvane");
    g.setFont (titleFont);
    g.setColour (Colours_CRV::textPrimary);
    // The title starts 16 px right of the link button's width and is centred vertically over the
    // bar's full height.
    g.drawText ("Corvane", link + 16, 0, titleWidth + 4, preferredHeight, juce::Justification::centredLeft, false);
    g.setFont (makeFont (lookAndFeel->getMonoRegular(), 11.0f));
    g.setColour (Colours_CRV::textDim);
    // The header shows "v" with the major and minor version; the about bubble gives all of it.
    const auto shortVersion = juce::String (JucePlugin_VersionString).upToLastOccurrenceOf (".", false, false);
    // The version starts 20 px past the end of the title.
    g.drawText ("v" + shortVersion, link + titleWidth + 20, 0, 40, preferredHeight, juce::Justification::centredLeft,
                false);

    // Separators between the groups: after the preset controls and before each selector.
    g.setColour (Colours_CRV::borderDim);
    // A separator is drawn only where its edge is past x 0; a child that has not been laid out yet
    // gets none.
    const auto separatorAt = [&g] (int edgeX, int x) {
        if (edgeX > 0)
            g.fillRect (x, 14, 1, 24);
    };
    separatorAt (presetBrowser.getRight(), presetBrowser.getRight() + 4);
    for (const auto left : selectors.getGroupLefts())
        separatorAt (selectors.getX() + left, selectors.getX() + left - 4);
}
