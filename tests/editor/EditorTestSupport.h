#pragma once

#include "editor/AmpEditorBase.h"
#include "plugin/MonolithAmpProcessor.h"
#include "tests/support/ProcessorTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace editor_test
{
using Slot = amp_dsp::DualIRLoader::Slot;

constexpr int loadTimeoutMilliseconds = 5000;

// An editor made by the processor the way a host asks for one, closed the way a host closes it.
class OpenEditor
{
public:
    explicit OpenEditor(juce::AudioProcessor& processor);
    ~OpenEditor();

    amp_ui::AmpEditorBase& operator*() const { return *editor; }
    amp_ui::AmpEditorBase* operator->() const { return editor; }

private:
    juce::AudioProcessor& processor;
    amp_ui::AmpEditorBase* editor = nullptr;
};

// A direct child of the editor by its component ID, as the type it must be; the test fails (on an
// exception, which GoogleTest reports) when there is none.
template <typename ComponentType>
ComponentType& child(juce::Component& editor, const juce::String& componentId)
{
    auto* found = dynamic_cast<ComponentType*>(editor.findChildWithID(componentId));
    if (found == nullptr)
        throw std::runtime_error(("no child " + componentId + " of the expected type").toStdString());
    return *found;
}

juce::Rectangle<int> boundsOf(juce::Component& editor, const juce::String& componentId);

// The whole editor, children included, painted into an image of its size.
juce::Image paintEditor(juce::Component& editor);
juce::uint32 pixelAt(const juce::Image& image, int x, int y);

using test_support::deliverPendingMessages;
using test_support::pumpMessages;

// A processor of the shared base whose engine reports a chosen sag level (or that has no engine at
// all), and whose model has a knob, a second knob, a choice and a switch of its own. Its editor shows
// the controls it is given in the Monolith model's colours.
class TestProcessor : public amp_ui::AmpPluginProcessorBase
{
public:
    static constexpr const char* knobId = "t_knob";
    static constexpr const char* otherKnobId = "t_other_knob";
    static constexpr const char* choiceId = "t_choice";
    static constexpr const char* switchId = "t_switch";
    static inline const juce::StringArray choiceTexts{"Low", "Mid", "High", "Max"};

    // With withEngine false the processor has no engine.
    explicit TestProcessor(std::vector<amp_ui::AmpKnobSpec> specs, bool withEngine = true);

    void setEngineSagLevel(float decibels) noexcept;
    // One short block, which stores the engine's sag level for the editor.
    void processOneBlock();

    juce::AudioProcessorEditor* createEditor() override;
    void pushModelParameters() override {}

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    std::vector<amp_ui::AmpKnobSpec> specs;
};

// A user impulse response: a short mono WAV at the given rate, in a folder removed with the object.
class UserFiles
{
public:
    UserFiles();

    juce::File write(const juce::String& fileName, int sampleRate = 48000) const;
    juce::File writeUndecodable(const juce::String& fileName) const;
    const juce::File& getFolder() const noexcept { return folder.getFolder(); }

private:
    test_support::TemporaryFolder folder;
};
} // namespace editor_test
