/*
 * Builds the TONE section by binding the four filter parameters to the graph through
 * ParameterAttachments and filterEnabled to the FLT toggle through a ToggleAttachment. Parameter
 * changes come in through show, which pushes them into the graph and repaints both so the readout
 * follows. The graph's drag callbacks open and close gestures on the dragged handle's cutoff and Q
 * and write values inside them, and drag end records an undo step. A parameter that cannot be
 * found leaves a null slot, and every use skips it.
 */
#include "editor/ToneSectionComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

namespace
{
// The order must match the Value enum; the static_assert checks only the count.
const char* const filterParameterIds[] = { ParamIDs::filterHP, ParamIDs::filterLP, ParamIDs::filterHPQ,
                                           ParamIDs::filterLPQ };

constexpr int headerHeight = 22;
constexpr int graphHeight = 104;
} // namespace

ToneSectionComponent::ToneSectionComponent (const EditorContext& contextToUse) :
    context (contextToUse),
    filterToggle ("FLT", Colours_CRV::accentViolet, lookAndFeel->getMonoMedium())
{
    static_assert (std::size (filterParameterIds) == numValues);

    addAndMakeVisible (filterGraph);
    // The toggle uses the shared look and feel, which the destructor detaches.
    filterToggle.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (filterToggle);

    // value is captured by copy so each callback knows which slot it updates.
    for (int value = 0; value < numValues; ++value)
        if (auto* parameter = context.parameters.getParameter (filterParameterIds[value]))
            attachments[(size_t) value] = std::make_unique<juce::ParameterAttachment> (
                *parameter, [this, value] (float realValue) { show (value, realValue); });

    if (auto* parameter = context.parameters.getParameter (ParamIDs::filterEnabled))
    {
        enabledAttachment = std::make_unique<ToggleAttachment> (
            filterToggle, *parameter, [this] { context.controller.captureUndoState ("Toggle Filter"); });
        // The ToggleAttachment has already sent its initial update before this callback exists, so
        // the graph's enabled state is synced by hand just below.
        enabledAttachment->onStateShown = [this] (bool on) {
            filterGraph.setFilterEnabled (on);
            repaint();
        };
        filterGraph.setFilterEnabled (filterToggle.getToggleState());
    }

    // A handle drag is a gesture on its cutoff and Q; moving it sets both cutoffs as the
    // graph reports them.
    const auto withDragged = [this] (bool isHighPass, auto action) {
        // Picks the high-pass or low-pass cutoff and Q pair, skipping any missing attachment.
        for (const auto value :
             isHighPass ? std::array<int, 2> { highPass, highPassQ } : std::array<int, 2> { lowPass, lowPassQ })
            if (auto& attachment = attachments[(size_t) value])
                action (*attachment);
    };
    filterGraph.onDragStart = [withDragged] (bool isHighPass) {
        withDragged (isHighPass, [] (juce::ParameterAttachment& a) { a.beginGesture(); });
    };
    // The gestures end before the undo capture, so the step holds the final values.
    filterGraph.onDragEnd = [this, withDragged] (bool isHighPass) {
        withDragged (isHighPass, [] (juce::ParameterAttachment& a) { a.endGesture(); });
        context.controller.captureUndoState ("Adjust Filter");
    };
    // Writes go nowhere for a parameter that was not found.
    const auto set = [this] (int value, float realValue) {
        if (auto& attachment = attachments[(size_t) value])
            attachment->setValueAsPartOfGesture (realValue);
    };
    filterGraph.onFrequencyChange = [set] (float highPassHz, float lowPassHz) {
        set (highPass, highPassHz);
        set (lowPass, lowPassHz);
    };
    filterGraph.onHighPassQChange = [set] (float q) { set (highPassQ, q); };
    filterGraph.onLowPassQChange = [set] (float q) { set (lowPassQ, q); };

    // Runs only after every callback is wired, so each current value goes through show into the
    // graph.
    for (auto& attachment : attachments)
        if (attachment != nullptr)
            attachment->sendInitialUpdate();
}

ToneSectionComponent::~ToneSectionComponent()
{
    filterToggle.setLookAndFeel (nullptr);
}

void ToneSectionComponent::show (int value, float realValue)
{
    // value is always 0..3 here, so the default case handles lowPassQ.
    switch (value)
    {
        case highPass: filterGraph.setHighPassFrequency (realValue); break;
        case lowPass: filterGraph.setLowPassFrequency (realValue); break;
        case highPassQ: filterGraph.setHighPassQ (realValue); break;
        default: filterGraph.setLowPassQ (realValue); break;
    }
    filterGraph.repaint();
    // Repaints the section itself so the readout under the graph shows the new value.
    repaint();
}

juce::String ToneSectionComponent::filterReadout (float highPassHz, float highPassQ, float lowPassHz, float lowPassQ)
{
    const auto frequency = [] (float hz) {
        // Example: 2500 Hz shows as 2.5k and 820 Hz as 820; 999.6 Hz rounds to 1000 without a k
        // because it is below the threshold.
        return hz >= 1000.0f ? juce::String (hz * 0.001f, 1) + "k" : juce::String (juce::roundToInt (hz));
    };
    // Example: "HP 80  Res 0.71    LP 2.5k  Res 0.71".
    return "HP " + frequency (highPassHz) + "  Res " + juce::String (highPassQ, 2) + "    LP " + frequency (lowPassHz) +
        "  Res " + juce::String (lowPassQ, 2);
}

void ToneSectionComponent::resized()
{
    // The toggle ends at the right edge, 2 px above the header line; the graph and the readout
    // follow.
    const auto width = IndicatorToggle::getPreferredWidth (lookAndFeel->getMonoMedium(), filterToggle.getButtonText());
    filterToggle.setBounds (getWidth() - width, 0, width, 18);
    filterGraph.setBounds (0, headerHeight, getWidth(), graphHeight);
}

void ToneSectionComponent::paint (juce::Graphics& g)
{
    // The header line stops 4 px short of the toggle.
    drawSectionHeader (g, *lookAndFeel, 0, 2, getWidth() - (filterToggle.getWidth() + 4), "TONE");

    g.setFont (makeFont (lookAndFeel->getMonoRegular(), 11.0f, 0.04f));
    // The readout dims to 30% while the filter is off.
    g.setColour (Colours_CRV::textDim.withAlpha (filterGraph.isFilterEnabled() ? 1.0f : 0.3f));
    // The readout is a 12 px strip 2 px below the graph, matching the graph's width.
    g.drawText (filterReadout (filterGraph.getHighPassFrequency(), filterGraph.getHighPassQ(),
                               filterGraph.getLowPassFrequency(), filterGraph.getLowPassQ()),
                filterGraph.getX(), filterGraph.getBottom() + 2, filterGraph.getWidth(), 12,
                juce::Justification::centred, false);
}
