/*
 * Builds and runs the save-name window. The constructor styles the field and buttons, and it
 * routes Return and Save to confirm and Cancel to close. show puts the component on the desktop as
 * a temporary always-on-top window and enters a modal state. confirm hands the trimmed name to
 * onSave and then closes, while close undoes show in the reverse order. Escape, or any input
 * elsewhere while the window is modal, also closes it; the look-and-feel is set on each show and
 * cleared in the destructor.
 */
#include "editor/PresetSaveOverlay.h"

#include "editor/CRVLookAndFeel.h"
#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

namespace
{
const juce::Colour saveText { 0xff0a0d12 };
const juce::Colour cancelFill { 0xff120508 };
const juce::Colour cancelText { 0xffed5e5e };
} // namespace

PresetSaveOverlay::PresetSaveOverlay()
{
    nameEditor.setColour (juce::TextEditor::backgroundColourId, Colours_CRV::bgRecessed);
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameEditor.setColour (juce::TextEditor::outlineColourId, Colours_CRV::borderDim);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, Colours_CRV::accentStellar);
    nameEditor.setColour (juce::TextEditor::highlightColourId,
                          Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x59));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameEditor.setJustification (juce::Justification::centred);
    nameEditor.setTextToShowWhenEmpty ("Enter preset name...", Colours_CRV::textDim);
    // Escape goes on to keyPressed below; Return arrives through onReturnKey.
    nameEditor.setEscapeAndReturnKeysConsumed (false);
    // Return confirms exactly as the Save button does, so an empty name keeps the window open
    // either way.
    nameEditor.onReturnKey = [this] { confirm(); };
    addAndMakeVisible (nameEditor);

    saveButton.setColour (juce::TextButton::buttonColourId, Colours_CRV::accentStellar);
    saveButton.setColour (juce::TextButton::textColourOffId, saveText);
    saveButton.onClick = [this] { confirm(); };
    addAndMakeVisible (saveButton);

    cancelButton.setColour (juce::TextButton::buttonColourId, cancelFill);
    cancelButton.setColour (juce::TextButton::textColourOffId, cancelText);
    cancelButton.onClick = [this] { close(); };
    addAndMakeVisible (cancelButton);

    // The component is sized here so that resized lays out the children before the first show.
    setSize (overlayWidth, overlayHeight);
}

PresetSaveOverlay::~PresetSaveOverlay()
{
    // If the window is still up at destruction, it leaves the modal state and the desktop first.
    if (isOnDesktop())
        close();

    // This drops the look-and-feel that show set, which this component does not own.
    setLookAndFeel (nullptr);
}

void PresetSaveOverlay::show (juce::Rectangle<int> editorScreenBounds, const juce::String& defaultName,
                              juce::LookAndFeel& lookAndFeelToUse)
{
    // false means setting the default name sends no change message.
    nameEditor.setText (defaultName, false);
    setLookAndFeel (&lookAndFeelToUse);
    // The size is reset before centring, so setCentrePosition always works from the fixed 260 x
    // 130.
    setSize (overlayWidth, overlayHeight);
    setCentrePosition (editorScreenBounds.getCentre());

    // Always-on-top is set first so the window is created with it rather than recreated.
    setAlwaysOnTop (true);
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    setVisible (true);
    toFront (true);
    // There is no callback or loop here, so show returns at once and clicks outside go to
    // inputAttemptWhenModal.
    enterModalState (true);

    // Focus and select-all come after the window exists, so the first keystroke replaces the
    // default name.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void PresetSaveOverlay::close()
{
    // Leaving the modal state comes first, which mirrors the order in show.
    exitModalState (0);
    removeFromDesktop();
    setVisible (false);
    // clear() also drops the field's undo history, so the next session starts afresh.
    nameEditor.clear();
}

void PresetSaveOverlay::confirm()
{
    // For example, "  Pad  " is saved as "Pad", and a name made only of spaces trims to empty.
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
        return;

    if (onSave != nullptr)
        onSave (name);

    // The window closes only for a non-empty name, whether or not onSave is set.
    close();
}

void PresetSaveOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.fillAll (Colours_CRV::bgPanel);
    g.setColour (Colours_CRV::bgPanel);
    g.fillRoundedRectangle (bounds, 6.0f);
    // The outline is inset half a pixel so that the 1 px stroke stays inside the bounds.
    g.setColour (Colours_CRV::borderSubtle);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    // If the current look-and-feel is not a CRVLookAndFeel, such as before show has set one, a
    // plain bold 13 pt font is used instead.
    auto* crv = dynamic_cast<CRVLookAndFeel*> (&getLookAndFeel());
    g.setColour (Colours_CRV::textDim);
    g.setFont (crv != nullptr ? makeFont (crv->getSansBold(), 13.0f) : juce::Font (13.0f, juce::Font::bold));
    g.drawText ("SAVE PRESET", juce::Rectangle<int> (0, 10, getWidth(), 28), juce::Justification::centred, false);
}

void PresetSaveOverlay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The two 76 px buttons with a 10 px gap span 162 px and are centred 40 px above the bottom;
    // at width 260, Save starts at x 49 and Cancel at x 135.
    nameEditor.setBounds (24, 42, w - 48, 26);
    saveButton.setBounds ((w - 162) / 2, h - 40, 76, 26);
    cancelButton.setBounds (saveButton.getX() + 86, h - 40, 76, 26);
}

bool PresetSaveOverlay::keyPressed (const juce::KeyPress& key)
{
    // Only a bare Escape closes the window; with a modifier held the key is left unhandled.
    if (key.getKeyCode() == juce::KeyPress::escapeKey &&
        key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
    {
        close();
        return true;
    }

    return false;
}

void PresetSaveOverlay::inputAttemptWhenModal()
{
    // A click outside while the window is modal cancels it like Cancel does, and the typed name is
    // discarded.
    close();
}
