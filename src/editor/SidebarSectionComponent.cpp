/*
 * Defines the MOD and MIX contents and builds a section from one of them. Each knob gets styling,
 * a label, a slider attachment when its parameter exists, and a drag undo rule. The switch gets a
 * ToggleAttachment whose onStateShown drives showSwitch, and showSwitch greys the knobs only for
 * contents whose switch enables them. Every child uses the shared look-and-feel, which the
 * destructor clears from each one.
 */
#include "editor/SidebarSectionComponent.h"

#include "editor/Colours_CRV.h"
#include "editor/EditorWidgets.h"

// switchEnablesKnobs is true here, so turning MOD off disables and dims both wobble knobs.
const SidebarSectionComponent::Contents SidebarSectionComponent::mod {
    "MOD",
    "MOD",
    Colours_CRV::accentRose,
    ParamIDs::wobbleEnabled,
    "Toggle Modulation",
    true,
    { { { ParamIDs::wobbleAmount, "AMOUNT", Colours_CRV::accentRose },
        { ParamIDs::wobbleMorph, "MORPH", Colours_CRV::accentRose } } },
};

// switchEnablesKnobs is false here, so the AIR switch never greys out DRY/WET or OUTPUT.
const SidebarSectionComponent::Contents SidebarSectionComponent::mix {
    "MIX",
    "AIR",
    Colours_CRV::accentStellar,
    ParamIDs::airAbsorption,
    "Toggle Air Absorption",
    false,
    { { { ParamIDs::dryWet, "DRY/WET", Colours_CRV::accentAmber },
        { ParamIDs::outputGain, "OUTPUT", Colours_CRV::accentAmber } } },
};

SidebarSectionComponent::SidebarSectionComponent (const EditorContext& contextToUse, const Contents& contentsToUse) :
    context (contextToUse),
    contents (contentsToUse),
    sectionSwitch (contents.switchText, contents.switchAccent, lookAndFeel->getMonoMedium()),
    knobUndoRule ([this] (const juce::String& name) { context.controller.captureUndoState (name); })
{
    // knobs, labels and contents.knobs all hold exactly two entries, so one index serves all
    // three.
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        const auto& knob = contents.knobs[k];
        styleRotaryKnob (knobs[k], lookAndFeel.get());
        knobs[k].setColour (juce::Slider::thumbColourId, knob.accent);
        addAndMakeVisible (knobs[k]);
        styleLabel (labels[k], knob.label, *lookAndFeel);
        labels[k].setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (labels[k]);

        // A parameter missing from the tree leaves the knob unbound, but the knob still gets its
        // undo rule.
        if (context.parameters.getParameter (knob.parameterId) != nullptr)
            knobAttachments[k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                context.parameters, knob.parameterId, knobs[k]);
        knobUndoRule.install (knobs[k], juce::String ("Adjust ") + knob.parameterId);
    }

    sectionSwitch.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (sectionSwitch);
    // Without its parameter, the switch has no attachment, and the knobs keep whatever state the
    // initial showSwitch gave them.
    if (auto* parameter = context.parameters.getParameter (contents.switchParameterId))
    {
        switchAttachment = std::make_unique<ToggleAttachment> (
            sectionSwitch, *parameter,
            [this, name = juce::String (contents.switchUndoName)] { context.controller.captureUndoState (name); });
        // The greying follows each state the attachment shows, not only clicks on the switch.
        switchAttachment->onStateShown = [this] (bool on) { showSwitch (on); };
    }
    // The current state is applied now, so the knobs start greyed out or not without waiting for a
    // change.
    showSwitch (sectionSwitch.getToggleState());
}

SidebarSectionComponent::~SidebarSectionComponent()
{
    // Every child had the shared look-and-feel set on it, so each reference is removed here.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void SidebarSectionComponent::setClock (std::function<double()> millisecondClock)
{
    knobUndoRule.setClock (std::move (millisecondClock));
}

void SidebarSectionComponent::showSwitch (bool on)
{
    // MIX returns here, so its knobs stay enabled and fully opaque.
    if (! contents.switchEnablesKnobs)
        return;

    for (size_t k = 0; k < knobs.size(); ++k)
        for (juce::Component* c :
             { static_cast<juce::Component*> (&knobs[k]), static_cast<juce::Component*> (&labels[k]) })
        {
            c->setEnabled (on);
            // A disabled knob takes no drags; alpha 0.3 dims both the knob and its label.
            c->setAlpha (on ? 1.0f : disabledAlpha);
        }
}

void SidebarSectionComponent::resized()
{
    // The switch ends at the right edge, 2 px above the header line; two knob columns 80 px
    // apart, centred.
    const auto width = IndicatorToggle::getPreferredWidth (lookAndFeel->getMonoMedium(), sectionSwitch.getButtonText());
    sectionSwitch.setBounds (getWidth() - width, 0, width, 18);

    // Two 72 px columns 80 px apart take 152 px; at width 200 they sit at x 24 and x 104.
    const auto x = (getWidth() - 152) / 2;
    for (int k = 0; k < 2; ++k)
    {
        labels[(size_t) k].setBounds (x + 80 * k, 16, 72, 12);
        knobs[(size_t) k].setBounds (x + 80 * k, 28, 72, 54);
    }
}

void SidebarSectionComponent::paint (juce::Graphics& g)
{
    // The header line stops 4 px short of the switch, so it never runs under it.
    drawSectionHeader (g, *lookAndFeel, 0, 2, getWidth() - (sectionSwitch.getWidth() + 4), contents.title);
}
