#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/EditorContext.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>

// The top bar's four selectors of the session's configuration: INPUT (mono or stereo), OUTPUT
// (the output format), and in one place either ALGORITHM or, while the rendered format is
// binaural, PROFILE (the HRTF profile). A choice goes through the session model's setters;
// what the selectors show follows the model's listener, so a change from OSC, undo, a preset,
// a state restore or the host's bus shows at once, and showing it never writes back. Message
// thread only.
class ConfigurationSelectorsComponent : public juce::Component, private SessionModel::Listener
{
public:
    static constexpr int preferredWidth = 302;
    static constexpr int preferredHeight = 36;

    // The profile menu's last item, which opens a file chooser.
    static constexpr int loadSofaItemId = 100;

    explicit ConfigurationSelectorsComponent (const EditorContext& context);
    ~ConfigurationSelectorsComponent() override;

    // Brings every selector to what the session holds; touches a control only where it differs.
    void refresh();

    // What the chooser does with the chosen file: the profile menu shows the result, and the
    // message about a refused file shows in a bubble under the menu.
    void loadSofaFile (const juce::File& file);

    // Left edges of the three groups (input, output, algorithm or profile), for the top bar's
    // separators.
    std::array<int, 3> getGroupLefts() const;

    void resized() override;

    juce::ComboBox& getInputFormatBox() noexcept { return inputFormatBox; }
    juce::ComboBox& getOutputFormatBox() noexcept { return outputFormatBox; }
    juce::ComboBox& getAlgorithmBox() noexcept { return algorithmBox; }
    juce::ComboBox& getProfileBox() noexcept { return profileBox; }
    juce::Label& getAlgorithmLabel() noexcept { return algorithmLabel; }
    juce::Label& getProfileLabel() noexcept { return profileLabel; }
    juce::Component* getHrtfNoticeBubble() const noexcept { return hrtfNoticeBubble.get(); }

private:
    // Which items the algorithm box holds.
    enum class AlgorithmItems
    {
        none,
        ambisonicText,
        stereoEncodings,
        panners
    };

    void sessionChanged() override;
    void refreshOutputFormatItems();
    void refreshAlgorithm();
    void refreshHrtfProfile();
    void chooseSofaFile();

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    juce::Label inputFormatLabel, outputFormatLabel, algorithmLabel, profileLabel;
    juce::ComboBox inputFormatBox, outputFormatBox, algorithmBox, profileBox;

    std::unique_ptr<juce::BubbleMessageComponent> hrtfNoticeBubble;
    std::unique_ptr<juce::FileChooser> sofaChooser;
    juce::String shownHrtfNotice;
    int shownHostOutputChannels = -1;
    AlgorithmItems shownAlgorithmItems = AlgorithmItems::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfigurationSelectorsComponent)
};
