#include "editor/CorvaneEditor.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"
#include "spatial/BinauralProfiles.h"
#include "spatial/LayoutBuilder.h"
#include "spatial/OutputFormat.h"
#include "vocabulary/RenderAlgorithm.h"

#include <cmath>

const char* const CorvaneEditor::makerWebPage = "";

namespace
{
constexpr int headerHeight = 52;
constexpr int sidebarOuterWidth = 264;
constexpr int stripHeight = 120;

constexpr int topLabelY = 8;
constexpr int topLabelHeight = 12;
constexpr int topControlY = 22;
constexpr int topControlHeight = 22;

// Adds the names as consecutive item ids from firstId.
template <typename Names>
void addItems (juce::ComboBox& box, const Names& names, int firstId)
{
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
    return RenderAlgorithm::fromStoredIndex (id - 1);
}

const juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Dotted-note icon in a 30 x 30 design space: a tilted head, stem and flag, and the dot.
juce::Path dottedNoteIcon()
{
    juce::Path icon;
    juce::Path head;
    head.addEllipse (6.0f, 22.5f, 10.0f, 7.0f);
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

// Triplet icon in a 30 x 30 design space: a beam over three stemmed note heads.
juce::Path tripletIcon()
{
    juce::Path icon;
    icon.addRoundedRectangle (7.0f, 4.0f, 21.1f, 2.2f, 0.4f);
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

// The maker's mark in a 250 x 250 design space: eight nodes joined by seven strokes.
juce::Path linkLogoIcon()
{
    const juce::Point<float> nodes[] = { { 30, 40 },  { 30, 210 },  { 90, 125 }, { 160, 125 },
                                         { 220, 40 }, { 220, 210 }, { 125, 40 }, { 125, 210 } };
    const std::pair<int, int> strokes[] = { { 0, 2 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 3, 5 }, { 6, 2 }, { 7, 3 } };

    juce::Path lines;
    for (const auto& [from, to] : strokes)
        lines.addLineSegment ({ nodes[from], nodes[to] }, 8.0f);

    juce::Path icon;
    icon.addPath (lines);
    for (const auto& node : nodes)
        icon.addEllipse (node.x - 14.0f, node.y - 14.0f, 28.0f, 28.0f);
    icon.setUsingNonZeroWinding (true);
    return icon;
}

} // namespace

//==============================================================================
CorvaneEditor::CorvaneEditor (const EditorContext& contextToUse) :
    juce::AudioProcessorEditor (contextToUse.processor),
    clock ([] { return juce::Time::getMillisecondCounterHiRes(); }),
    context (contextToUse),
    linkButton (std::make_unique<StyledButton> ("HLW", Colours_CRV::accentStellar, lookAndFeel->getRobotoMedium())),
    tempoSyncButton ("TIME", Colours_CRV::accentStellar, lookAndFeel->getMonoMedium()),
    dottedButton ({}, Colours_CRV::accentSync, lookAndFeel->getMonoMedium()),
    tripletButton ({}, Colours_CRV::accentSync, lookAndFeel->getMonoMedium()),
    objectStrip (contextToUse),
    toneSection (contextToUse),
    oscPanel (contextToUse.osc),
    airToggle ("AIR", Colours_CRV::accentStellar, lookAndFeel->getMonoMedium()),
    modToggle ("MOD", Colours_CRV::accentRose, lookAndFeel->getMonoMedium()),
    undoButton (std::make_unique<HistoryButton> (HistoryButton::Direction::undo, "Undo")),
    redoButton (std::make_unique<HistoryButton> (HistoryButton::Direction::redo, "Redo"))
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());

    setupMap();
    setupDrawer();
    setupSidebar();
    setupTopBar();
    addAndMakeVisible (oscPanel);
    setupObjectButtons();
    addAndMakeVisible (toneSection);

    setLookAndFeel (&lookAndFeel.get());
    setSize (editorWidth, editorHeight);
    setWantsKeyboardFocus (true);

    globalOffsetDrawer.toFront (false);

    selectObject (0);
    resized();
    context.controller.captureUndoState ("Initial State");
    updateUndoButtons();
    startTimer (visibleTimerMs);
}

CorvaneEditor::~CorvaneEditor()
{
    stopTimer();
    aboutBubble.reset();
    spatialMap.removeListener (this);

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    if (presetSaveOverlay.isOnDesktop())
        presetSaveOverlay.close();

    syncModeAttachment.reset();
    sliderAttachments.clear();

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
juce::RangedAudioParameter* CorvaneEditor::parameter (const juce::String& id) const
{
    return context.parameters.getParameter (id);
}

float CorvaneEditor::parameterValue (const juce::String& id, float fallback) const
{
    if (auto* p = parameter (id))
        return p->convertFrom0to1 (p->getValue());
    return fallback;
}

void CorvaneEditor::setParameterValue (const juce::String& id, float value)
{
    if (auto* p = parameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

juce::Slider& CorvaneEditor::getGlobalKnob (const juce::String& parameterId)
{
    for (auto [id, knob] : { std::pair<const char*, juce::Slider*> { ParamIDs::inputGain, &inputGainKnob },
                             { ParamIDs::delayTime, &delayTimeKnob },
                             { ParamIDs::noteDivision, &noteDivisionKnob },
                             { ParamIDs::feedback, &feedbackKnob },
                             { ParamIDs::filterHP, &filterHPKnob },
                             { ParamIDs::filterLP, &filterLPKnob },
                             { ParamIDs::dryWet, &dryWetKnob },
                             { ParamIDs::wobbleAmount, &wobbleAmountKnob },
                             { ParamIDs::wobbleMorph, &wobbleMorphKnob } })
        if (parameterId == id)
            return *knob;
    return outputGainKnob;
}

juce::Label& CorvaneEditor::getGlobalKnobLabel (const juce::String& parameterId)
{
    for (auto [id, label] : { std::pair<const char*, juce::Label*> { ParamIDs::inputGain, &inputGainLabel },
                              { ParamIDs::delayTime, &timeLabel },
                              { ParamIDs::noteDivision, &timeLabel },
                              { ParamIDs::feedback, &feedbackLabel },
                              { ParamIDs::filterHP, &filterHPLabel },
                              { ParamIDs::filterLP, &filterLPLabel },
                              { ParamIDs::dryWet, &dryWetLabel },
                              { ParamIDs::wobbleAmount, &wobbleAmountLabel },
                              { ParamIDs::wobbleMorph, &wobbleMorphLabel } })
        if (parameterId == id)
            return *label;
    return outputGainLabel;
}

//==============================================================================
void CorvaneEditor::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& labelText,
                               juce::Colour accent)
{
    styleRotaryKnob (knob, lookAndFeel.get());
    knob.setColour (juce::Slider::thumbColourId, accent);
    addAndMakeVisible (knob);

    styleLabel (label, labelText, *lookAndFeel);
    label.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (label);
}

void CorvaneEditor::installKnobUndoRule (juce::Slider& knob, const juce::String& parameterId)
{
    knob.onDragStart = [this] { dragStartTime = clock(); };
    knob.onDragEnd = [this, parameterId] {
        if (clock() - dragStartTime > minimumKnobDragMs)
            context.controller.captureUndoState ("Adjust " + parameterId);
    };
}

void CorvaneEditor::setupSidebar()
{
    const std::array<GlobalKnob, 8> knobs { {
        { ParamIDs::inputGain, "INPUT", &inputGainKnob, &inputGainLabel },
        { ParamIDs::delayTime, "TIME", &delayTimeKnob, &timeLabel },
        { ParamIDs::noteDivision, "TIME", &noteDivisionKnob, &timeLabel },
        { ParamIDs::feedback, "FEEDBACK", &feedbackKnob, &feedbackLabel },
        { ParamIDs::filterHP, "HP", &filterHPKnob, &filterHPLabel },
        { ParamIDs::filterLP, "LP", &filterLPKnob, &filterLPLabel },
        { ParamIDs::dryWet, "DRY/WET", &dryWetKnob, &dryWetLabel },
        { ParamIDs::outputGain, "OUTPUT", &outputGainKnob, &outputGainLabel },
    } };

    auto& tree = context.parameters;
    for (const auto& k : knobs)
    {
        const juce::String id (k.parameterId);
        const bool isFilter = id == ParamIDs::filterHP || id == ParamIDs::filterLP;
        const bool isMix = id == ParamIDs::dryWet || id == ParamIDs::outputGain;
        const auto accent =
            isFilter ? Colours_CRV::accentViolet : (isMix ? Colours_CRV::accentAmber : Colours_CRV::accentStellar);
        setupKnob (*k.knob, *k.label, k.labelText, accent);

        if (tree.getParameter (id) != nullptr)
            sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, id, *k.knob));

        if (isFilter)
        {
            k.knob->setVisible (false);
            k.label->setVisible (false);
        }
        else
        {
            installKnobUndoRule (*k.knob, id);
        }
    }

    setupKnob (wobbleAmountKnob, wobbleAmountLabel, "AMOUNT", Colours_CRV::accentRose);
    setupKnob (wobbleMorphKnob, wobbleMorphLabel, "MORPH", Colours_CRV::accentRose);
    for (auto [knob, id] : { std::pair<juce::Slider*, const char*> { &wobbleAmountKnob, ParamIDs::wobbleAmount },
                             std::pair<juce::Slider*, const char*> { &wobbleMorphKnob, ParamIDs::wobbleMorph } })
    {
        if (tree.getParameter (id) != nullptr)
            sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, id, *knob));
        installKnobUndoRule (*knob, id);
    }

    // Toggles show their parameter whoever changes it; a click is one gesture and one undo step.
    // What else follows a toggle's state: the time knobs and note buttons, the wobble knobs.
    const std::array<std::tuple<juce::Button*, const char*, const char*, std::function<void()>>, 3> toggles { {
        { &tempoSyncButton, ParamIDs::tempoSync, "Toggle Tempo Sync", [this] { updateTempoSyncDisplay(); } },
        { &modToggle, ParamIDs::wobbleEnabled, "Toggle Modulation", [this] { refreshModulationState(); } },
        { &airToggle, ParamIDs::airAbsorption, "Toggle Air Absorption", {} },
    } };
    for (auto [button, id, undoName, follow] : toggles)
    {
        button->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*button);
        auto* p = parameter (id);
        if (p == nullptr)
            continue;
        auto attachment = std::make_unique<ToggleAttachment> (
            *button, *p, [this, name = juce::String (undoName)] { context.controller.captureUndoState (name); });
        if (follow)
            attachment->onStateShown = [follow] (bool) { follow(); };
        toggleAttachments.push_back (std::move (attachment));
    }
    modulationEnabled = modToggle.getToggleState();

    dottedButton.setIcon (dottedNoteIcon(), 1.0f);
    tripletButton.setIcon (tripletIcon(), 1.0f);
    for (auto* button : { &dottedButton, &tripletButton })
    {
        button->setLookAndFeel (&lookAndFeel.get());
        button->setClickingTogglesState (false);
        addChildComponent (*button);
    }
    dottedButton.onClick = [this] { syncModeButtonClicked (true); };
    tripletButton.onClick = [this] { syncModeButtonClicked (false); };
    const auto syncMode = juce::roundToInt (parameterValue (ParamIDs::syncMode));
    dottedButton.setToggleState (syncMode == 1, juce::dontSendNotification);
    tripletButton.setToggleState (syncMode == 2, juce::dontSendNotification);

    syncModeBox.setLookAndFeel (&lookAndFeel.get());
    syncModeBox.addItemList ({ utf8 ("\xe2\x99\xa9"), utf8 ("\xe2\x99\xa9."), utf8 ("\xe2\x99\xa9\xc2\xb3") }, 1);
    addChildComponent (syncModeBox);
    if (tree.getParameter (ParamIDs::syncMode) != nullptr)
        syncModeAttachment = std::make_unique<ComboBoxAttachment> (tree, ParamIDs::syncMode, syncModeBox);

    updateTempoSyncDisplay();
}

void CorvaneEditor::setupTopBarLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (lookAndFeel->getMonoMedium(), 9.5f, 0.1f));
    label.setColour (juce::Label::textColourId, Colours_CRV::textDim);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBorderSize ({});
    label.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (label);
}

void CorvaneEditor::setupTopBar()
{
    linkButton->setFontHeight (11.5f);
    linkButton->setIcon (linkLogoIcon(), 0.036f);
    linkButton->setIconHeight (250.0f * 0.036f);
    linkButton->setPreferredHeight (17);
    linkButton->setLookAndFeel (&lookAndFeel.get());
    linkButton->onClick = [this] { linkButtonClicked(); };
    addAndMakeVisible (*linkButton);

    setupTopBarLabel (presetLabel, "PRESET");
    presetButton.setComponentID ("presetButton");
    for (auto* button : { &presetButton, &previousPresetButton, &nextPresetButton, &savePresetButton })
    {
        button->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*button);
    }
    presetButton.onClick = [this] { showPresetMenu(); };
    previousPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (1); };
    savePresetButton.onClick = [this] { showSaveOverlay(); };
    updatePresetButtonText();

    for (auto* button : { undoButton.get(), redoButton.get() })
    {
        button->setLookAndFeel (&lookAndFeel.get());
        button->setColour (juce::TextButton::buttonColourId, Colours_CRV::bgRecessed);
        button->setColour (juce::TextButton::textColourOffId, Colours_CRV::textSecondary);
        addAndMakeVisible (*button);
    }
    undoButton->onClick = [this] {
        context.controller.performInternalUndo();
        updatePresetButtonText();
        updateUndoButtons();
    };
    redoButton->onClick = [this] {
        context.controller.performInternalRedo();
        updatePresetButtonText();
        updateUndoButtons();
    };

    setupTopBarLabel (inputModeLabel, "INPUT");
    setupTopBarLabel (outputFormatLabel, "OUTPUT");
    setupTopBarLabel (algorithmLabel, "ALGORITHM");
    setupTopBarLabel (profileLabel, "PROFILE");

    for (auto* box : { &algorithmBox, &profileBox, &outputFormatBox, &inputModeBox })
    {
        box->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*box);
    }

    algorithmBox.onChange = [this] {
        if (algorithmBox.getSelectedId() > 0)
            context.session.setAlgorithm (algorithmOfMenuId (algorithmBox.getSelectedId()));
    };

    for (int profile = 0; profile <= customHrtfProfile; ++profile)
        profileBox.addItem (hrtfProfileItemText (profile), profile + 1);
    profileBox.addSeparator();
    profileBox.addItem (juce::String::fromUTF8 ("Load SOFA file\xe2\x80\xa6"), loadSofaItemId);
    profileBox.setSelectedId (context.session.getSettings().hrtfProfile + 1, juce::dontSendNotification);
    profileBox.onChange = [this] {
        if (profileBox.getSelectedId() == loadSofaItemId)
        {
            // The menu shows the profile in use until a file is chosen and loads.
            profileBox.setSelectedId (context.session.getSettings().hrtfProfile + 1, juce::dontSendNotification);
            chooseSofaFile();
        }
        else if (profileBox.getSelectedId() > 0)
            context.session.setHrtfProfile (profileBox.getSelectedId() - 1);
    };

    for (const auto& info : outputFormatRegistry)
        outputFormatBox.addItem (info.displayName, info.id + 1);
    outputFormatBox.setSelectedItemIndex (context.session.getSettings().outputFormat, juce::dontSendNotification);
    outputFormatBox.onChange = [this] { outputFormatChosen(); };

    inputModeBox.addItemList ({ "Mono", "Stereo" }, 1);
    inputModeBox.setSelectedItemIndex (context.session.getSettings().inputFormat, juce::dontSendNotification);
    inputModeBox.onChange = [this] { context.session.setInputFormat (inputModeBox.getSelectedItemIndex()); };

    refreshAlgorithmSelectors();
}

void CorvaneEditor::setupObjectButtons()
{
    objectStrip.setClock ([this] { return clock(); });
    addAndMakeVisible (objectStrip);

    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        auto& button = objectButtons[(size_t) i];
        button.setButtonText (juce::String (i + 1));
        button.setClickingTogglesState (false);
        button.setLookAndFeel (&lookAndFeel.get());
        button.onClick = [this, i] { selectObject (i); };
        addAndMakeVisible (button);
    }
}

void CorvaneEditor::setupMap()
{
    addAndMakeVisible (spatialMap);
    spatialMap.addListener (this);
    spatialMap.setTrajectorySource (&drawnTrajectories);

    // A drag is one gesture on the object's azimuth and distance.
    spatialMap.onDragStart = [this] (int index) {
        for (auto [attachment, name] :
             { std::pair { &mapDragAzimuth, ParamIDs::azimuth }, std::pair { &mapDragDistance, ParamIDs::distance } })
            if (auto* p = parameter (ParamIDs::objectParam (index, name)))
            {
                *attachment = std::make_unique<juce::ParameterAttachment> (*p, [] (float) {});
                (*attachment)->beginGesture();
            }
    };
    spatialMap.onDragEnd = [this] (int) {
        for (auto* attachment : { &mapDragAzimuth, &mapDragDistance })
            if (*attachment != nullptr)
            {
                (*attachment)->endGesture();
                attachment->reset();
            }
        context.controller.captureUndoState ("Move Object");
        updateUndoButtons();
    };
}

void CorvaneEditor::objectPositionChanged (int index, float azimuthDegrees, float distance)
{
    // Inside a drag the gesture's attachments write; a move from elsewhere writes directly.
    if (mapDragAzimuth != nullptr && mapDragDistance != nullptr)
    {
        mapDragAzimuth->setValueAsPartOfGesture (azimuthDegrees);
        mapDragDistance->setValueAsPartOfGesture (distance);
        return;
    }
    setParameterValue (ParamIDs::objectParam (index, ParamIDs::azimuth), azimuthDegrees);
    setParameterValue (ParamIDs::objectParam (index, ParamIDs::distance), distance);
}

void CorvaneEditor::objectSelected (int index)
{
    selectObject (index);
}

void CorvaneEditor::setupDrawer()
{
    addAndMakeVisible (globalOffsetDrawer);
    globalOffsetDrawer.setOpenImmediately (context.session.isDrawerOpen());

    // The knobs show their parameters whoever moves them (host automation, OSC, undo).
    for (int offset = 0; offset < GlobalOffsetDelta::numOffsets; ++offset)
        if (auto* p = parameter (ParamIDs::globalOffsetIds[offset]))
            drawerAttachments[(size_t) offset] =
                std::make_unique<juce::ParameterAttachment> (*p, [this, offset] (float value) {
                    if (std::abs (value - (float) globalOffsetDrawer.getKnob (offset).getValue()) > 1.0e-6f)
                        globalOffsetDrawer.setKnobValue (offset, value);
                });
    for (auto& attachment : drawerAttachments)
        if (attachment != nullptr)
            attachment->sendInitialUpdate();

    // A drag is one gesture; the knob sets its parameter and the objects follow it by the
    // session's rule at once.
    globalOffsetDrawer.onDragStart = [this] (int offset) { context.globalOffsets.beginGesture (offset); };
    globalOffsetDrawer.onValueDelta = [this] (int offset, float) {
        if (auto& attachment = drawerAttachments[(size_t) offset])
            attachment->setValueAsPartOfGesture ((float) globalOffsetDrawer.getKnob (offset).getValue());
        context.globalOffsets.applyParameterChanges();
    };
    globalOffsetDrawer.onDragEnd = [this] (int) {
        context.globalOffsets.endGesture();
        context.controller.captureUndoState ("Adjust Global Tap");
    };
    globalOffsetDrawer.onOpenChanged = [this] {
        context.session.setDrawerOpen (globalOffsetDrawer.isOpen());
        globalOffsetDrawer.setBounds (globalOffsetDrawer.getX(), globalOffsetDrawer.getY(),
                                      globalOffsetDrawer.getCurrentWidth(), globalOffsetDrawer.getHeight());
        globalOffsetDrawer.repaint();
    };
}

void CorvaneEditor::syncModeButtonClicked (bool dotted)
{
    auto& clicked = dotted ? dottedButton : tripletButton;
    auto& other = dotted ? tripletButton : dottedButton;

    const bool nowOn = ! clicked.getToggleState();
    clicked.setToggleState (nowOn, juce::dontSendNotification);
    if (nowOn)
        other.setToggleState (false, juce::dontSendNotification);

    if (auto* p = parameter (ParamIDs::syncMode))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (nowOn ? (dotted ? 1.0f : 2.0f) : 0.0f));
        p->endChangeGesture();
    }
    context.controller.captureUndoState ("Change Sync Mode");
}

void CorvaneEditor::updateTempoSyncDisplay()
{
    const bool sync = parameterValue (ParamIDs::tempoSync) > 0.5f;
    const auto accent = sync ? Colours_CRV::accentSync : Colours_CRV::accentStellar;

    delayTimeKnob.setVisible (! sync);
    noteDivisionKnob.setVisible (sync);
    syncModeBox.setVisible (false);
    dottedButton.setVisible (sync);
    tripletButton.setVisible (sync);

    tempoSyncButton.setToggleState (sync, juce::dontSendNotification);
    tempoSyncButton.setButtonText (sync ? "SYNC" : "TIME");
    tempoSyncButton.setAccent (accent);
    styleLabel (timeLabel, "TIME", *lookAndFeel);
    delayTimeKnob.setColour (juce::Slider::thumbColourId, accent);
    noteDivisionKnob.setColour (juce::Slider::thumbColourId, accent);
}

void CorvaneEditor::outputFormatChosen()
{
    // The processor follows the session's output format (and falls back when the host's bus
    // is narrower).
    context.session.setOutputFormat (outputFormatBox.getSelectedItemIndex());
}

void CorvaneEditor::linkButtonClicked()
{
    const juce::String address (makerWebPage);
    if (address.isNotEmpty())
        juce::URL (address).launchInDefaultBrowser();
    else
        showAboutBubble();
}

void CorvaneEditor::showAboutBubble()
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    const auto titleFont = makeFont (lookAndFeel->getSansBold(), 13.0f);
    const auto bodyFont = makeFont (lookAndFeel->getSansRegular(), 11.5f);
    text.append (juce::String ("Corvane ") + JucePlugin_VersionString + "\n", titleFont, Colours_CRV::textPrimary);
    text.append ("\nFonts: DM Sans (SIL Open Font License 1.1), JetBrains Mono and Roboto (Apache License 2.0).\n"
                 "\nHRTF data: profiles Immersive, Natural, Precise and Spatial are modelled by Corvane's build; "
                 "Studio Ref is the MIT KEMAR data set (Bill Gardner and Keith Martin, MIT Media Lab, 1994), "
                 "free to use when the authors are cited.\n"
                 "\nUser presets: " +
                     context.controller.getPresetLibrary().getPresetDirectory().getFullPathName(),
                 bodyFont, Colours_CRV::textSecondary);

    aboutBubble = std::make_unique<juce::BubbleMessageComponent> (250);
    aboutBubble->setColour (juce::BubbleComponent::backgroundColourId, Colours_CRV::bgPanel);
    aboutBubble->setColour (juce::BubbleComponent::outlineColourId, Colours_CRV::borderSubtle);
    aboutBubble->setAllowedPlacement (juce::BubbleComponent::below);
    addChildComponent (*aboutBubble);

    // The bubble centres itself under its target; the target is moved right just enough to
    // keep the whole bubble inside the editor.
    const auto button = linkButton->getBounds();
    aboutBubble->showAt (button, text, 0, true, false);
    const auto centreX = juce::jmax (button.getCentreX(), aboutBubble->getWidth() / 2 + 4);
    aboutBubble->showAt (juce::Rectangle<int> (centreX - 1, button.getY(), 2, button.getHeight()), text, 0, true,
                         false);
}

//==============================================================================
void CorvaneEditor::selectObject (int index)
{
    selectedObject = juce::jlimit (0, ParamIDs::numObjects - 1, index);
    objectStrip.selectObject (selectedObject);
    spatialMap.setSelectedObject (selectedObject);
    spatialMap.repaint();
    for (int i = 0; i < ParamIDs::numObjects; ++i)
        objectButtons[(size_t) i].setToggleState (i == selectedObject, juce::dontSendNotification);
    updateObjectButtonColours();
    repaint();
}

void CorvaneEditor::updateObjectButtonColours()
{
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        const auto colour = SpatialMapComponent::objectColours[(size_t) i];
        const bool enabled = parameterValue (ParamIDs::objectParam (i, ParamIDs::enabled)) > 0.5f;
        const bool selected = i == selectedObject;

        juce::Colour fill, text;
        if (enabled)
        {
            fill = colour.withAlpha ((juce::uint8) (selected ? 0x66 : 0x40));
            text = selected ? Colours_CRV::textPrimary : colour;
        }
        else
        {
            fill = Colours_CRV::bgRecessed;
            text = selected ? colour : Colours_CRV::textDim;
        }

        auto& button = objectButtons[(size_t) i];
        if (button.findColour (juce::TextButton::buttonColourId) != fill ||
            button.findColour (juce::TextButton::textColourOffId) != text)
        {
            button.setColour (juce::TextButton::buttonColourId, fill);
            button.setColour (juce::TextButton::buttonOnColourId, fill);
            button.setColour (juce::TextButton::textColourOffId, text);
            button.setColour (juce::TextButton::textColourOnId, text);
        }
    }
}

void CorvaneEditor::updatePresetButtonText()
{
    const auto& names = context.controller.getPresetLibrary().getPresets();
    const auto index = context.session.getCurrentPresetIndex();
    const auto text =
        juce::isPositiveAndBelow (index, (int) names.size()) ? names[(size_t) index].name : juce::String ("Preset...");
    if (presetButton.getButtonText() != text)
        presetButton.setButtonText (text);
}

void CorvaneEditor::updateUndoButtons()
{
    const auto& history = context.controller.getUndoManager();
    const bool canUndo = history.getHistoryIndex() > 0;
    const bool canRedo = history.getHistoryIndex() < history.getNumSnapshots() - 1;

    undoButton->setEnabled (canUndo);
    undoButton->setAlpha (canUndo ? 1.0f : 0.3f);
    redoButton->setEnabled (canRedo);
    redoButton->setAlpha (canRedo ? 1.0f : 0.3f);
}

//==============================================================================
juce::PopupMenu CorvaneEditor::buildPresetMenu (const std::vector<CategorizedPreset>& presets, int currentPresetIndex)
{
    juce::PopupMenu menu, subMenu;
    juce::String category;
    bool hasFactory = false, hasUser = false, hasUserCategory = false;

    const auto flush = [&] {
        if (category.isNotEmpty() && subMenu.getNumItems() > 0)
            menu.addSubMenu (category, subMenu);
        subMenu = juce::PopupMenu();
        hasFactory = hasUser = false;
    };

    for (const auto& entry : presets)
    {
        if (entry.category != category)
        {
            flush();
            category = entry.category;
        }
        hasUserCategory = hasUserCategory || entry.category == "User";

        if (! entry.isFactory && ! hasUser && hasFactory)
            subMenu.addSeparator();
        subMenu.addItem (entry.presetIndex + 1, entry.name, true, entry.presetIndex == currentPresetIndex);
        (entry.isFactory ? hasFactory : hasUser) = true;
    }
    flush();

    if (! hasUserCategory)
    {
        juce::PopupMenu empty;
        empty.addItem (-1, "(empty)", false, false);
        menu.addSubMenu ("User", empty);
    }
    return menu;
}

void CorvaneEditor::showPresetMenu()
{
    auto menu = buildPresetMenu (context.controller.getPresetLibrary().getCategorizedPresets(),
                                 context.session.getCurrentPresetIndex());
    menu.setLookAndFeel (&lookAndFeel.get());

    juce::Component::SafePointer<CorvaneEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&presetButton)
                            .withMinimumWidth (presetButton.getWidth())
                            .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards),
                        [safeThis] (int result) {
                            if (safeThis != nullptr && result > 0)
                                safeThis->loadPresetFromEditor (result - 1);
                        });
}

int CorvaneEditor::steppedPresetIndex (const std::vector<int>& menuOrder, int currentIndex, int direction)
{
    const auto n = (int) menuOrder.size();
    if (n == 0)
        return -1;

    const auto found = std::find (menuOrder.begin(), menuOrder.end(), currentIndex);
    if (found == menuOrder.end())
        return direction < 0 ? menuOrder[(size_t) (n - 1)] : menuOrder[(size_t) (1 % n)];

    const auto position = (int) std::distance (menuOrder.begin(), found);
    return menuOrder[(size_t) (((position + (direction < 0 ? -1 : 1)) % n + n) % n)];
}

void CorvaneEditor::stepPreset (int direction)
{
    const auto index = steppedPresetIndex (context.controller.getPresetLibrary().getPresetMenuOrder(),
                                           context.session.getCurrentPresetIndex(), direction);
    if (index >= 0)
        loadPresetFromEditor (index);
}

void CorvaneEditor::loadPresetFromEditor (int presetIndex)
{
    globalOffsetDrawer.setUpdating (true);
    for (int offset = 0; offset < GlobalOffsetDelta::numOffsets; ++offset)
        globalOffsetDrawer.setKnobValue (offset, 0.0);
    globalOffsetDrawer.setUpdating (false);

    context.controller.choosePreset (presetIndex);
    updatePresetButtonText();
    updateUndoButtons();
}

void CorvaneEditor::showSaveOverlay()
{
    juce::String defaultName;
    for (const auto& entry : context.controller.getPresetLibrary().getCategorizedPresets())
    {
        if (! entry.isFactory && entry.presetIndex == context.session.getCurrentPresetIndex())
        {
            const auto& names = context.controller.getPresetLibrary().getPresets();
            if (juce::isPositiveAndBelow (entry.presetIndex, (int) names.size()))
                defaultName = names[(size_t) entry.presetIndex].name;
            break;
        }
    }

    presetSaveOverlay.onSave = [this] (const juce::String& name) {
        context.controller.saveUserPreset (name, "User");
        updatePresetButtonText();
    };
    presetSaveOverlay.show (getScreenBounds(), defaultName, *lookAndFeel);
}

//==============================================================================
bool CorvaneEditor::keyPressed (const juce::KeyPress& key)
{
    const bool isZ = key.getKeyCode() == 'Z' || key.getKeyCode() == 'z';
    if (! isZ)
        return false;

    const auto modifiers = key.getModifiers().getRawFlags() &
        (juce::ModifierKeys::commandModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier |
         juce::ModifierKeys::altModifier);
    if (modifiers == juce::ModifierKeys::commandModifier)
        context.controller.performInternalUndo();
    else if (modifiers == (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier))
        context.controller.performInternalRedo();
    else
        return false;

    updatePresetButtonText();
    updateUndoButtons();
    return true;
}

void CorvaneEditor::visibilityChanged()
{
    startTimer (isVisible() ? visibleTimerMs : hiddenTimerMs);
}

//==============================================================================
int CorvaneEditor::linkButtonWidth() const
{
    return juce::roundToInt ((float) textWidth (makeFont (lookAndFeel->getRobotoMedium(), 11.5f, 0.08f), "HLW") +
                             17.5f);
}

void CorvaneEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto t = juce::jmin (h, headerHeight);
    const auto s = juce::jmin (w, sidebarOuterWidth);
    const auto sx = w - s + 16;
    const auto sw = w < 32 ? 0 : s - 32;
    const auto m = (h - t) - juce::jmin (h - t, stripHeight);
    const auto st = m + t;

    frame.sidebarX = sx;
    frame.sidebarWidth = sw;
    frame.stripTop = st;
    frame.mapArea = { 0, t, w - s, m };

    // Top bar.
    const auto linkHeight = linkButton->getPreferredHeight() > 0 ? linkButton->getPreferredHeight() : 18;
    linkButton->setBounds (10, 26 - linkHeight / 2, linkButtonWidth(), linkHeight);

    presetLabel.setBounds (240, topLabelY, 120, topLabelHeight);
    presetButton.setBounds (240, topControlY, 120, topControlHeight);
    previousPresetButton.setBounds (362, topControlY, 22, topControlHeight);
    nextPresetButton.setBounds (384, topControlY, 22, topControlHeight);
    savePresetButton.setBounds (408, topControlY, 40, topControlHeight);
    undoButton->setBounds (456, topControlY, 22, topControlHeight);
    redoButton->setBounds (478, topControlY, 22, topControlHeight);

    inputModeLabel.setBounds (w - 310, topLabelY, 70, topLabelHeight);
    inputModeBox.setBounds (w - 310, topControlY, 70, topControlHeight);
    outputFormatLabel.setBounds (w - 234, topLabelY, 110, topLabelHeight);
    outputFormatBox.setBounds (w - 234, topControlY, 110, topControlHeight);
    for (auto* label : { &algorithmLabel, &profileLabel })
        label->setBounds (w - 118, topLabelY, 110, topLabelHeight);
    for (auto* box : { &algorithmBox, &profileBox })
        box->setBounds (w - 118, topControlY, 110, topControlHeight);

    // DELAY.
    frame.delayHeaderY = t + 6;
    const auto mx = sx + (sw - 232) / 2;
    inputGainLabel.setBounds (mx, t + 24, 72, 12);
    inputGainKnob.setBounds (mx, t + 36, 72, 54);
    timeLabel.setBounds (mx + 80, t + 24, 72, 12);
    delayTimeKnob.setBounds (mx + 80, t + 36, 72, 54);
    noteDivisionKnob.setBounds (mx + 80, t + 36, 72, 54);
    feedbackLabel.setBounds (mx + 160, t + 24, 72, 12);
    feedbackKnob.setBounds (mx + 160, t + 36, 72, 54);
    tempoSyncButton.setBounds (mx + 91, t + 92, 50, 18);
    dottedButton.setBounds (mx + 91, t + 112, 24, 18);
    tripletButton.setBounds (mx + 117, t + 112, 24, 18);

    // MOD.
    frame.modHeaderY = t + 138;
    const auto vx = sx + (sw - 152) / 2;
    wobbleAmountLabel.setBounds (vx, t + 152, 72, 12);
    wobbleAmountKnob.setBounds (vx, t + 164, 72, 54);
    wobbleMorphLabel.setBounds (vx + 80, t + 152, 72, 12);
    wobbleMorphKnob.setBounds (vx + 80, t + 164, 72, 54);

    // TONE: its header toggle sits 2 px above the header line.
    frame.toneHeaderY = t + 222;
    toneSection.setBounds (sx, frame.toneHeaderY - 2, sw, ToneSectionComponent::preferredHeight);

    // MIX.
    frame.mixHeaderY = t + 372;
    dryWetLabel.setBounds (vx, t + 386, 72, 12);
    dryWetKnob.setBounds (vx, t + 398, 72, 54);
    outputGainLabel.setBounds (vx + 80, t + 386, 72, 12);
    outputGainKnob.setBounds (vx + 80, t + 398, 72, 54);

    const auto placeHeaderToggle = [sx, sw] (IndicatorToggle& toggle, int headerY, const juce::Typeface::Ptr& face) {
        const auto width = IndicatorToggle::getPreferredWidth (face, toggle.getButtonText());
        toggle.setBounds (sx + sw - width, headerY - 2, width, 18);
    };
    placeHeaderToggle (modToggle, frame.modHeaderY, lookAndFeel->getMonoMedium());
    placeHeaderToggle (airToggle, frame.mixHeaderY, lookAndFeel->getMonoMedium());

    // OSC.
    const auto f = juce::jmax (h - t - 12, 0) + t + 6;
    frame.oscHeaderY = f - 60;
    oscPanel.setBounds (sx, frame.oscHeaderY, sw, OscPanelComponent::preferredHeight);

    // Object strip: the buttons over the selected object's controls.
    objectStrip.setBounds (0, st, w - s, h - st);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        const auto x = i < 3 ? 8 + 46 * i : 146 + 45 * (i - 3);
        objectButtons[(size_t) i].setBounds (x, st + 8, i < 3 ? 43 : 42, 22);
    }

    // Map area and drawer.
    spatialMap.setBounds (frame.mapArea);
    globalOffsetDrawer.setBounds (0, t, globalOffsetDrawer.getCurrentWidth(), m);
    globalOffsetDrawer.toFront (false);
}

//==============================================================================
void CorvaneEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (Colours_CRV::bgVoid);

    // Top bar with its glow line.
    g.setColour (Colours_CRV::bgHeader);
    g.fillRect (0, 0, w, headerHeight);
    g.setColour (Colours_CRV::borderSubtle);
    g.drawLine (0.0f, (float) headerHeight, (float) w, (float) headerHeight, 1.0f);
    juce::ColourGradient glow (Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0), 0.0f, (float) headerHeight,
                               Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0), (float) w, (float) headerHeight,
                               false);
    glow.addColour (0.2, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x1f));
    glow.addColour (0.5, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x33));
    glow.addColour (0.8, Colours_CRV::accentStellar.withAlpha ((juce::uint8) 0x1f));
    g.setGradientFill (glow);
    g.fillRect (0, headerHeight, w, 2);

    // Sidebar and strip panels.
    g.setColour (Colours_CRV::bgPanel);
    g.fillRect (w - sidebarOuterWidth, headerHeight, sidebarOuterWidth, h - headerHeight);
    g.setColour (Colours_CRV::borderDim);
    g.drawLine ((float) (w - sidebarOuterWidth), (float) headerHeight, (float) (w - sidebarOuterWidth), (float) h,
                1.0f);

    g.setColour (Colours_CRV::bgPanel);
    g.fillRect (0, h - stripHeight, w - sidebarOuterWidth, stripHeight);
    g.setColour (Colours_CRV::borderDim);
    g.drawLine (0.0f, (float) (h - stripHeight), (float) (w - sidebarOuterWidth), (float) (h - stripHeight), 1.0f);
    g.drawLine ((float) (w - sidebarOuterWidth), (float) (h - stripHeight), (float) (w - sidebarOuterWidth), (float) h,
                1.0f);

    // Title and version.
    const auto link = linkButtonWidth();
    const auto titleFont = makeFont (lookAndFeel->getSansMedium(), 17.0f, 0.02f);
    const auto titleWidth = textWidth (titleFont, "Corvane");
    g.setFont (titleFont);
    g.setColour (Colours_CRV::textPrimary);
    g.drawText ("Corvane", link + 16, 0, titleWidth + 4, headerHeight, juce::Justification::centredLeft, false);
    g.setFont (makeFont (lookAndFeel->getMonoRegular(), 11.0f));
    g.setColour (Colours_CRV::textDim);
    // The header shows "v" with the major and minor version; the about bubble gives all of it.
    const auto shortVersion = juce::String (JucePlugin_VersionString).upToLastOccurrenceOf (".", false, false);
    g.drawText ("v" + shortVersion, link + titleWidth + 20, 0, 40, headerHeight, juce::Justification::centredLeft,
                false);

    // Separators between the top-bar groups.
    g.setColour (Colours_CRV::borderDim);
    const auto separatorAt = [&g] (int edgeX, int x) {
        if (edgeX > 0)
            g.fillRect (x, 14, 1, 24);
    };
    separatorAt (savePresetButton.getRight(), savePresetButton.getRight() + 4);
    separatorAt (inputModeBox.getX(), inputModeBox.getX() - 4);
    separatorAt (outputFormatBox.getX(), outputFormatBox.getX() - 4);
    const auto& selectorBox = profileBox.isVisible() ? profileBox : algorithmBox;
    separatorAt (selectorBox.getX(), selectorBox.getX() - 4);

    // Section headers.
    const auto sx = frame.sidebarX;
    const auto sw = frame.sidebarWidth;
    drawSectionHeader (g, *lookAndFeel, sx, frame.delayHeaderY, sw, "DELAY");
    drawSectionHeader (g, *lookAndFeel, sx, frame.modHeaderY, sw - (modToggle.getWidth() + 4), "MOD");
    drawSectionHeader (g, *lookAndFeel, sx, frame.mixHeaderY, sw - (airToggle.getWidth() + 4), "MIX");
}

//==============================================================================
void CorvaneEditor::refreshModulationState()
{
    const bool mod = parameterValue (ParamIDs::wobbleEnabled) > 0.5f;
    if (mod == modulationEnabled && mod == wobbleAmountKnob.isEnabled())
        return;

    modulationEnabled = mod;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &wobbleAmountKnob, &wobbleMorphKnob,
                                                                        &wobbleAmountLabel, &wobbleMorphLabel })
    {
        c->setEnabled (mod);
        c->setAlpha (mod ? 1.0f : 0.3f);
    }
    repaint();
}

void CorvaneEditor::refreshOutputFormatItems()
{
    const auto n = context.session.getHostOutputChannels();
    if (n == cachedHostOutputChannels)
        return;

    cachedHostOutputChannels = n;
    for (int item = 0; item < numOutputFormats; ++item)
        outputFormatBox.setItemEnabled (item + 1, n >= outputFormatRegistry[item].numChannels);
}

void CorvaneEditor::chooseSofaFile()
{
    sofaChooser =
        std::make_unique<juce::FileChooser> ("Load a SOFA file (SimpleFreeFieldHRIR)", juce::File(), "*.sofa");
    sofaChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::Component::SafePointer<CorvaneEditor> (this)] (const juce::FileChooser& c) {
                                  if (safe != nullptr && c.getResult() != juce::File())
                                      safe->loadSofaFile (c.getResult());
                              });
}

void CorvaneEditor::loadSofaFile (const juce::File& file)
{
    if (context.loadCustomHrtf)
        context.loadCustomHrtf (file);
    refreshHrtfProfile();
}

void CorvaneEditor::refreshHrtfProfile()
{
    const int id = context.session.getSettings().hrtfProfile + 1;
    if (profileBox.getSelectedId() != id)
        profileBox.setSelectedId (id, juce::dontSendNotification);

    const auto& notice = context.session.getHrtfNotice();
    if (notice == shownHrtfNotice)
        return;
    shownHrtfNotice = notice;
    profileBox.setTooltip (notice);
    if (notice.isEmpty())
    {
        hrtfNoticeBubble.reset();
        return;
    }

    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (notice, makeFont (lookAndFeel->getSansRegular(), 11.5f), Colours_CRV::textPrimary);
    hrtfNoticeBubble = std::make_unique<juce::BubbleMessageComponent> (250);
    hrtfNoticeBubble->setColour (juce::BubbleComponent::backgroundColourId, Colours_CRV::bgPanel);
    hrtfNoticeBubble->setColour (juce::BubbleComponent::outlineColourId, Colours_CRV::borderSubtle);
    hrtfNoticeBubble->setAllowedPlacement (juce::BubbleComponent::below);
    addChildComponent (*hrtfNoticeBubble);
    hrtfNoticeBubble->showAt (profileBox.getBounds(), text, 8000, true, false);
}

void CorvaneEditor::refreshAlgorithmSelectors()
{
    const auto& info = outputFormatInfo (context.session.getActiveOutputFormat());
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
        if (cachedAlgorithmItemSet != 1)
        {
            algorithmBox.clear (juce::dontSendNotification);
            cachedAlgorithmItemSet = 1;
        }
        algorithmBox.setText ("Ambisonics Encode", juce::dontSendNotification);
        return;
    }

    algorithmBox.setEnabled (true);
    algorithmBox.setAlpha (1.0f);
    const int wanted = info.isStereo ? 2 : 3;
    if (wanted != cachedAlgorithmItemSet)
    {
        algorithmBox.clear (juce::dontSendNotification);
        if (wanted == 3)
            addItems (algorithmBox, pannerNames, menuIdOf (Panner::ambisonics));
        else
            addItems (algorithmBox, stereoEncodingNames, menuIdOf (StereoEncoding::equalPower));
        cachedAlgorithmItemSet = wanted;
    }

    // The processor keeps the algorithm in the rendered format's family; until its next tick
    // after a fallback the box shows what it will be.
    const auto algorithm = SessionModel::algorithmForFormat (context.session.getSettings().algorithm, info.id);
    if (algorithmBox.getSelectedId() != menuIdOf (algorithm))
        algorithmBox.setSelectedId (menuIdOf (algorithm), juce::dontSendNotification);
}

void CorvaneEditor::refreshTempoSync()
{
    const auto syncMode = juce::roundToInt (parameterValue (ParamIDs::syncMode));
    dottedButton.setToggleState (syncMode == 1, juce::dontSendNotification);
    tripletButton.setToggleState (syncMode == 2, juce::dontSendNotification);
}

void CorvaneEditor::refreshMapAnimation()
{
    // One tick is 1/30 s of map time; a sounding object's ripple repeats every 90 ticks.
    mapTime += 0.033333335f;
    spatialMap.setTime (mapTime);
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        auto& level = smoothedLevels[(size_t) i];
        level = 0.7f * context.peakLevels[(size_t) i].load (std::memory_order_relaxed) + 0.3f * level;
        spatialMap.setLevel (i, level);

        auto& ripple = ripplePhases[(size_t) i];
        if (level > 0.01f)
        {
            const auto next = ripple + 0.011111112f;
            ripple = next >= 1.0f ? ripple - 0.98888886f : next;
        }
        else
        {
            ripple = 0.0f;
        }
        spatialMap.setRipplePhase (i, ripple);
    }
    spatialMap.setListenerYaw (parameterValue (ParamIDs::listenerYaw));
    spatialMap.repaint();
}

void CorvaneEditor::refreshMapObjects()
{
    drawnTrajectories = context.trajectories.readAll();
    auto& osc = context.osc;
    for (int i = 0; i < ParamIDs::numObjects; ++i)
    {
        SpatialMapComponent::ObjectState state;
        state.enabled = parameterValue (ParamIDs::objectParam (i, ParamIDs::enabled)) > 0.5f;

        const auto& trajectory = drawnTrajectories[(size_t) i];
        if (trajectory.isActive())
        {
            const auto position = trajectory.getEffectivePosition();
            state.azimuth = position.azimuth;
            state.elevation = position.elevation;
            state.distance = position.distance;
        }
        else
        {
            state.azimuth = parameterValue (ParamIDs::objectParam (i, ParamIDs::azimuth));
            state.elevation = parameterValue (ParamIDs::objectParam (i, ParamIDs::elevation));
            state.distance = parameterValue (ParamIDs::objectParam (i, ParamIDs::distance), 0.5f);
        }
        spatialMap.setObject (i, state);
        spatialMap.setOscActive (i, osc.isHeld (i));

        const auto shape = juce::roundToInt (parameterValue (ParamIDs::objectParam (i, ParamIDs::trajectoryShape)));
        const bool forward = parameterValue (ParamIDs::objectParam (i, ParamIDs::trajectoryDirection)) < 0.5f;
        spatialMap.setTrajectory (i, SpatialMapComponent::trajectoryStateOf (trajectory, shape, forward));
    }
    spatialMap.repaint();
}

void CorvaneEditor::timerCallback()
{
    if (isVisible())
        refreshMapAnimation();
    refreshMapObjects();
    updateObjectButtonColours();
    objectStrip.updateInputChannelVisibility();
    objectStrip.updateTrajectoryControls();
    refreshModulationState();
    objectStrip.updateEnabledState();
    refreshOutputFormatItems();
    refreshAlgorithmSelectors();
    refreshHrtfProfile();

    oscPanel.refresh();

    updatePresetButtonText();

    refreshTempoSync();

    updateUndoButtons();
    repaint();
}
