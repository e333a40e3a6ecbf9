/*
 * Shows the current preset's name on a button and offers three ways to change preset: a popup menu
 * grouped by category, previous/next stepping through the library's menu order, and a save overlay
 * for user presets. The component listens to the session, so the button text follows any change of
 * preset. Every load goes through loadPreset, which asks the controller to choose the preset and
 * then calls onPresetLoaded. buildPresetMenu and steppedPresetIndex depend only on their
 * arguments.
 */
#include "editor/PresetBrowserComponent.h"

#include "editor/EditorWidgets.h"

#include <algorithm>

namespace
{
// Layout in the component (px): the caption over the preset button, the step buttons and Save
// beside it.
constexpr int labelHeight = 12;
constexpr int controlY = 14;
constexpr int controlHeight = 22;
constexpr int presetWidth = 120;
// Ties the declared height to the layout: the controls end exactly at the bottom of the component.
static_assert (PresetBrowserComponent::preferredHeight == controlY + controlHeight);
} // namespace

PresetBrowserComponent::PresetBrowserComponent (const EditorContext& contextToUse) : context (contextToUse)
{
    styleTopBarLabel (presetLabel, "PRESET", *lookAndFeel);
    presetLabel.setLookAndFeel (&lookAndFeel.get());
    addAndMakeVisible (presetLabel);

    presetButton.setComponentID ("presetButton");
    for (auto* button : { &presetButton, &previousButton, &nextButton, &saveButton })
    {
        button->setLookAndFeel (&lookAndFeel.get());
        addAndMakeVisible (*button);
    }
    presetButton.onClick = [this] { showPresetMenu(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    saveButton.onClick = [this] { showSaveOverlay(); };

    showPresetName();
    // The listener is registered after the first name is shown and removed first in the
    // destructor.
    context.session.addListener (this);
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    context.session.removeListener (this);
    // Closes an open overlay, because its onSave lambda captures this and must not run after
    // destruction.
    if (saveOverlay.isOnDesktop())
        saveOverlay.close();
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void PresetBrowserComponent::sessionChanged()
{
    showPresetName();
}

void PresetBrowserComponent::showPresetName()
{
    const auto& presets = context.controller.getPresetLibrary().getPresets();
    const auto index = context.session.getCurrentPresetIndex();
    // An index outside the list, such as -1 or one past the end, shows "Preset..." instead.
    const auto text = juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name
                                                                             : juce::String ("Preset...");
    // The text is set only when it differs, which avoids needless repaints on every session
    // change.
    if (presetButton.getButtonText() != text)
        presetButton.setButtonText (text);
}

juce::PopupMenu PresetBrowserComponent::buildPresetMenu (const std::vector<CategorizedPreset>& presets,
                                                         int currentPresetIndex)
{
    juce::PopupMenu menu, subMenu;
    juce::String category;
    bool hasFactory = false, hasUser = false, hasUserCategory = false;

    // Closes the current category: its submenu is added only when the category has a name and at
    // least one item. The factory/user flags are reset for the next category.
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
        // Records whether any entry is in "User"; this decides whether the placeholder submenu is
        // added below.
        hasUserCategory = hasUserCategory || entry.category == "User";

        // Adds one separator before the first user item that follows a factory item in the same
        // category. For example, factory A, factory B, user C gives A, B, separator, C.
        if (! entry.isFactory && ! hasUser && hasFactory)
            subMenu.addSeparator();
        // Item IDs are presetIndex + 1, because a result of 0 means the menu was dismissed;
        // showPresetMenu subtracts the 1 again. The current preset is ticked.
        subMenu.addItem (entry.presetIndex + 1, entry.name, true, entry.presetIndex == currentPresetIndex);
        (entry.isFactory ? hasFactory : hasUser) = true;
    }
    flush();

    // A "User" submenu is always present; with no user presets it holds a single disabled
    // "(empty)" item.
    if (! hasUserCategory)
    {
        juce::PopupMenu empty;
        empty.addItem (-1, "(empty)", false, false);
        menu.addSubMenu ("User", empty);
    }
    return menu;
}

void PresetBrowserComponent::showPresetMenu()
{
    auto menu = buildPresetMenu (context.controller.getPresetLibrary().getCategorizedPresets(),
                                 context.session.getCurrentPresetIndex());
    menu.setLookAndFeel (&lookAndFeel.get());

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&presetButton)
                            .withMinimumWidth (presetButton.getWidth())
                            .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards),
                        [safeThis = juce::Component::SafePointer<PresetBrowserComponent> (this)] (int result) {
                            // SafePointer covers the component being deleted while the menu is
                            // open. Results of 0 or less are ignored.
                            if (safeThis != nullptr && result > 0)
                                safeThis->loadPreset (result - 1);
                        });
}

int PresetBrowserComponent::steppedPresetIndex (const std::vector<int>& menuOrder, int currentIndex, int direction)
{
    const auto n = (int) menuOrder.size();
    // An empty order returns -1, and stepPreset then loads nothing.
    if (n == 0)
        return -1;

    const auto found = std::find (menuOrder.begin(), menuOrder.end(), currentIndex);
    // When the current index is not in the order (for example -1), previous picks the last entry
    // and next picks the second. With n = 1, 1 % n gives entry 0.
    if (found == menuOrder.end())
        return direction < 0 ? menuOrder[(size_t) (n - 1)] : menuOrder[(size_t) (1 % n)];

    const auto position = (int) std::distance (menuOrder.begin(), found);
    // Steps one place and wraps both ways; only the sign of direction counts. With n = 4 and
    // position 0, previous gives ((0 - 1) % 4 + 4) % 4 = 3, the last entry.
    return menuOrder[(size_t) (((position + (direction < 0 ? -1 : 1)) % n + n) % n)];
}

void PresetBrowserComponent::stepPreset (int direction)
{
    const auto index = steppedPresetIndex (context.controller.getPresetLibrary().getPresetMenuOrder(),
                                           context.session.getCurrentPresetIndex(), direction);
    if (index >= 0)
        loadPreset (index);
}

void PresetBrowserComponent::loadPreset (int presetIndex)
{
    // The load zeroes the global offsets; the drawer's knobs follow their parameters.
    context.controller.choosePreset (presetIndex);
    // onPresetLoaded is optional and is called only when set.
    if (onPresetLoaded)
        onPresetLoaded();
}

void PresetBrowserComponent::showSaveOverlay()
{
    // A user preset that is current offers its name; a factory preset offers none.
    juce::String defaultName;
    const auto& library = context.controller.getPresetLibrary();
    const auto current = context.session.getCurrentPresetIndex();
    // Looks for a user entry at the current index. The bounds check keeps a categorized index past
    // the end of getPresets from being read.
    for (const auto& entry : library.getCategorizedPresets())
    {
        if (! entry.isFactory && entry.presetIndex == current)
        {
            if (juce::isPositiveAndBelow (entry.presetIndex, (int) library.getPresets().size()))
                defaultName = library.getPresets()[(size_t) entry.presetIndex].name;
            break;
        }
    }

    // The list may change under an unchanged index, so the name is shown again.
    saveOverlay.onSave = [this] (const juce::String& name) {
        // Saves always go into the "User" category.
        context.controller.saveUserPreset (name, "User");
        showPresetName();
    };
    // The overlay is placed using the screen bounds of the window that contains this component.
    saveOverlay.show (windowOf (*this).getScreenBounds(), defaultName, *lookAndFeel);
}

void PresetBrowserComponent::resized()
{
    // Fixed positions: the 22 px step buttons sit side by side at 122 and 144, and Save starts 2
    // px after them at 168.
    presetLabel.setBounds (0, 0, presetWidth, labelHeight);
    presetButton.setBounds (0, controlY, presetWidth, controlHeight);
    previousButton.setBounds (122, controlY, 22, controlHeight);
    nextButton.setBounds (144, controlY, 22, controlHeight);
    saveButton.setBounds (168, controlY, 40, controlHeight);
}
