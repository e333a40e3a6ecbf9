#pragma once

#include "state/OscSessionSettings.h"
#include "vocabulary/SessionSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>

// The session's settings that are not host parameters: the configuration the audio thread
// renders with (input and output format, algorithm, HRTF profile), the current preset and the
// drawer's open state.
//
// The configuration and the current preset are properties of a child of the parameter tree's
// state, so a copy of that state (an undo snapshot) carries them and replacing the state with
// one (an undo step, a host restore) brings them back. Every writer goes through the setters,
// which clamp once; a child brought in by a replaced state is clamped the same way. One
// listener on the child publishes the configuration for the audio thread, raises the request
// to tell the host about the change and tells the owner and the listeners. The same request
// follows every finished parameter gesture that changed a value, whoever made it (a control of
// the window, the drawer, a preset load), so no writer has to remember it.
//
// The setters may be called from any thread: off the message thread they leave the value for
// the message thread, which writes it into the tree (the tree and its listeners are the
// message thread's). Everything else runs on the message thread, except readPublished (audio
// thread) and the output facts the processor publishes (wherever the host prepares it).
class SessionModel :
    private juce::ValueTree::Listener,
    private juce::AudioProcessorParameter::Listener,
    private juce::AsyncUpdater
{
public:
    static const juce::Identifier treeType;

    static constexpr int numInputFormats = 2;

    explicit SessionModel (juce::AudioProcessorValueTreeState& parameters);
    ~SessionModel() override;

    //==============================================================================
    // The configuration. Out-of-range values are clamped into range. A setter called off the
    // message thread takes effect when the message thread has written it (the last value
    // wins); getSettings shows it from then on.
    const SessionSettings& getSettings() const noexcept { return settings; }
    void setInputFormat (int inputFormat);
    void setOutputFormat (int outputFormat);
    void setAlgorithm (RenderAlgorithm algorithm);
    void setHrtfProfile (int hrtfProfile);
    static SessionSettings clamped (const StoredSessionSettings& stored) noexcept;

    // The algorithm belongs to the family of the rendered format (an OutputFormat id): a
    // stereo format takes a stereo encoding (else equal power), a loudspeaker layout a panner
    // (else constant power); binaural and Ambisonic formats use none and keep it.
    static RenderAlgorithm algorithmForFormat (RenderAlgorithm algorithm, int format) noexcept;
    void matchAlgorithmToFormat (int format);

    // The configuration as last published, read once per block by the audio thread.
    SessionSettings readPublished() const noexcept;

    // Index into the preset list, kept as given: consumers look presets up with a bounds check.
    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }
    void setCurrentPresetIndex (int index);

    // The user's SOFA file the "Custom SOFA" profile holds (full path and ContentHash::sha256 of
    // its bytes), stored with the session; empty when none.
    const juce::String& getCustomHrtfPath() const noexcept { return customHrtfPath; }
    const juce::String& getCustomHrtfHash() const noexcept { return customHrtfHash; }
    void setCustomHrtf (const juce::String& path, const juce::String& hash);

    // The last word about the HRTF profile for the user (a custom set that could not be used
    // and the profile taken instead); empty when there is nothing to say. Told to the listeners.
    const juce::String& getHrtfNotice() const noexcept { return hrtfNotice; }
    void setHrtfNotice (const juce::String& notice);

    bool isDrawerOpen() const noexcept { return drawerOpen; }
    void setDrawerOpen (bool shouldBeOpen) noexcept { drawerOpen = shouldBeOpen; }

    //==============================================================================
    // What the processor publishes about the output: the host bus's channel count (from
    // prepareToPlay, on any thread) and the output format it renders (wherever it activates
    // one). A change is told to the listeners on the message thread.
    void setHostOutputChannels (int channels);
    int getHostOutputChannels() const noexcept { return hostOutputChannels.load(); }
    void setActiveOutputFormat (int format);
    int getActiveOutputFormat() const noexcept { return activeOutputFormat.load(); }

    //==============================================================================
    // While an instance lives, a whole state (a host restore or an undo snapshot) is being
    // applied: the changes it causes are not user edits, so they record no undo step and
    // tell the host nothing.
    class ScopedStateApplication
    {
    public:
        explicit ScopedStateApplication (SessionModel& model) noexcept;
        ~ScopedStateApplication();
        ScopedStateApplication (const ScopedStateApplication&) = delete;
        ScopedStateApplication& operator= (const ScopedStateApplication&) = delete;

    private:
        SessionModel& model;
    };

    bool isApplyingState() const noexcept { return stateApplications > 0; }

    //==============================================================================
    // Telling the host that state outside the parameters changed, so it marks the session as
    // edited. Nothing is sent while a state is being applied, nor to the Audio Unit wrappers,
    // which do not take this notice.
    void notifyHostOfStateChange();
    // Raised by every change of the configuration, by every finished parameter gesture that
    // changed a value (and by the OSC settings); taken by the processor's timer, which then
    // notifies the host.
    void requestHostNotification() noexcept { hostNotificationRequested.store (true); }
    bool takeHostNotificationRequest() noexcept { return hostNotificationRequested.exchange (false); }

    //==============================================================================
    // The owner's rules that follow from a changed configuration (the processor activates
    // the output format); called before the listeners.
    std::function<void()> onSettingsChanged;

    // Views that show the session: told after any change of the configuration, the preset, the
    // HRTF notice or the output facts, always on the message thread.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sessionChanged() = 0;
    };
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    // Host state. write puts the session's attributes on the root of a copy of the parameter
    // state, in the order hosts have always stored them, and takes the child out. read brings
    // a restored tree of any earlier version to the current layout and turns the stored
    // attributes into the child, so that replacing the parameter state with it restores the
    // session; it takes the drawer's state and returns the stored OSC settings.
    void writeHostState (juce::ValueTree& state, const OscSessionSettings& osc) const;
    OscSessionSettings readHostState (juce::ValueTree& state);

private:
    // The values a setter may write, in the order the message thread applies them.
    enum class Field
    {
        inputFormat,
        outputFormat,
        algorithm,
        hrtfProfile,
        presetIndex
    };
    static constexpr int numFields = 5;
    // A pending slot holding this has nothing to apply.
    static constexpr int nothingPending = std::numeric_limits<int>::min();

    void write (Field field, int value);
    void outputFactChanged();
    void apply (Field field, int value);
    void setSetting (int StoredSessionSettings::*field, const juce::Identifier& key, int value);
    void setProperty (const juce::Identifier& key, int value);
    void handleAsyncUpdate() override;
    void bindToState();
    void readChild();
    void settingsChanged();
    void publish() noexcept;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::AudioProcessorValueTreeState& parameters;
    juce::ValueTree child;

    SessionSettings settings;
    int currentPresetIndex = 0;
    bool drawerOpen = false;
    juce::String hrtfNotice;
    juce::String customHrtfPath, customHrtfHash;
    int stateApplications = 0;
    bool readingChild = false;

    std::atomic<std::uint32_t> published { 0 };
    std::atomic<int> hostOutputChannels { 0 };
    std::atomic<int> activeOutputFormat { 0 };
    std::atomic<bool> hostNotificationRequested { false };
    std::atomic<bool> valueChangedInGesture { false };
    std::atomic<bool> outputFactsToTell { false };
    std::array<std::atomic<int>, numFields> pending;

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (SessionModel)
};
