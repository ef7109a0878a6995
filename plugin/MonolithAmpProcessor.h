#pragma once

#include "dsp/MonolithAmpEngine.h"
#include "editor/AmpKnobSpec.h"
#include "editor/AmpTheme.h"
#include "processor/AmpPluginProcessorBase.h"

#include <array>
#include <vector>

// The Cinderpeak plug-in: the Monolith amplifier model on the shared processor base.
class MonolithAmpProcessor final : public amp_ui::AmpPluginProcessorBase
{
public:
    static constexpr const char* pluginName = "Cinderpeak";
    // The window's title and subtitle; the subtitle is UTF-8, its separators bullets (U+2022).
    static constexpr const char* editorTitle = "CINDERPEAK";
    static constexpr const char* editorSubtitle =
        "EL34 Stoner Roar  \xe2\x80\xa2  3x Cascading Triodes  \xe2\x80\xa2  Bypassable Master  \xe2\x80\xa2 "
        " Interactive HF Drive";

    MonolithAmpProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorEditor* createEditor() override;
    // What the window shows of this model: its controls, left to right, and its colours.
    static std::vector<amp_ui::AmpKnobSpec> createEditorSpecs();
    static amp_ui::AmpTheme createEditorTheme();
    void pushModelParameters() override;

private:
    amp_dsp::MonolithAmpEngine& engine;
    // Raw values of the model's parameters, by engine parameter index.
    std::array<std::atomic<float>*, amp_dsp::MonolithAmpEngine::numParameters> modelParameters{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MonolithAmpProcessor)
};
