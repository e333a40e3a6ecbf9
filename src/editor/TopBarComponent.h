#pragma once

#include "editor/CRVLookAndFeel.h"
#include "editor/ConfigurationSelectorsComponent.h"
#include "editor/EditorContext.h"
#include "editor/HistoryButton.h"
#include "editor/PresetBrowserComponent.h"
#include "editor/StyledButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// The bar across the top of the window: the maker's link button, the title and version, the
// preset controls, undo and redo, and the configuration selectors, with a separator before each
// group. Laid out over the full width and the header's height (820 x 52 in the editor); the
// window paints the bar's background. Message thread only.
class TopBarComponent : public juce::Component
{
public:
    static constexpr int preferredHeight = 52;

    // The maker's web page. Empty while it is not settled: the link button then shows the
    // about bubble instead of opening a browser.
    static const char* const makerWebPage;

    explicit TopBarComponent (const EditorContext& context);
    ~TopBarComponent() override;

    // One step back or forward through the undo history.
    void undo();
    void redo();
    // Undo and redo are enabled where the history has a step to take, and drawn at alpha 0.3
    // where not.
    void updateUndoButtons();

    void paint (juce::Graphics& g) override;
    void resized() override;

    StyledButton& getLinkButton() noexcept { return linkButton; }
    PresetBrowserComponent& getPresetBrowser() noexcept { return presetBrowser; }
    HistoryButton& getUndoButton() noexcept { return undoButton; }
    HistoryButton& getRedoButton() noexcept { return redoButton; }
    ConfigurationSelectorsComponent& getSelectors() noexcept { return selectors; }
    juce::Component* getAboutBubble() const noexcept { return aboutBubble.get(); }

private:
    void linkButtonClicked();
    void showAboutBubble();
    int linkButtonWidth() const;

    EditorContext context;
    juce::SharedResourcePointer<CRVLookAndFeel> lookAndFeel;
    StyledButton linkButton;
    PresetBrowserComponent presetBrowser;
    HistoryButton undoButton, redoButton;
    ConfigurationSelectorsComponent selectors;
    std::unique_ptr<juce::BubbleMessageComponent> aboutBubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBarComponent)
};
