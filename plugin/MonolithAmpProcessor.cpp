#include "plugin/MonolithAmpProcessor.h"

#include "dsp/MonolithAmpEngine.h"
#include "editor/AmpEditorBase.h"
#include "plugin/MonolithParameterIDs.h"
#include "processor/ParameterIDs.h"

namespace
{
// The knobs run 0..10 in the host and 0..1 inside the engine.
constexpr float knobToEngine = 0.1f;
constexpr float knobMaximum = 10.0f;
constexpr float knobInterval = 0.05f;

struct KnobDefinition
{
    const char* id;
    const char* name;
    float defaultValue;
};

constexpr KnobDefinition knobs[] = {
    {MonolithParameterIDs::gain, "Gain", 6.5f},        {MonolithParameterIDs::bass, "Bass", 5.5f},
    {MonolithParameterIDs::middle, "Middle", 6.0f},    {MonolithParameterIDs::treble, "Treble", 5.8f},
    {MonolithParameterIDs::hfDrive, "HF Drive", 5.0f}, {MonolithParameterIDs::master, "Master Volume", 6.0f},
};

juce::ParameterID makeID(const char* id)
{
    return juce::ParameterID{id, amp_ui::ParameterIDs::versionHint};
}
} // namespace

MonolithAmpProcessor::MonolithAmpProcessor()
    : AmpPluginProcessorBase(pluginName, createParameterLayout(),
                             std::make_unique<amp_dsp::MonolithAmpEngine>())
{
    for (size_t i = 0; i < modelParameters.size(); ++i)
        modelParameters[i] = getValueTreeState().getRawParameterValue(MonolithParameterIDs::all[i]);
}

juce::AudioProcessorValueTreeState::ParameterLayout MonolithAmpProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& knob : knobs)
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            makeID(knob.id), knob.name, juce::NormalisableRange<float>{0.0f, knobMaximum, knobInterval},
            knob.defaultValue));

    layout.add(std::make_unique<juce::AudioParameterBool>(makeID(MonolithParameterIDs::masterBypass),
                                                          "Master Bypass", false));

    addCommonParameters(layout);
    return layout;
}

juce::AudioProcessorEditor* MonolithAmpProcessor::createEditor()
{
    return new amp_ui::AmpEditorBase(*this, editorTitle, juce::String::fromUTF8(editorSubtitle),
                                     createEditorTheme(), createEditorSpecs());
}

std::vector<amp_ui::AmpKnobSpec> MonolithAmpProcessor::createEditorSpecs()
{
    namespace id = MonolithParameterIDs;
    return {
        {id::gain, "GAIN"},
        {id::bass, "BASS"},
        {id::middle, "MIDDLE"},
        {id::treble, "TREBLE"},
        {id::hfDrive, "HF DRIVE"},
        {id::master, "MASTER"},
        {id::masterBypass, "MV BYPASS", true, false},
    };
}

amp_ui::AmpTheme MonolithAmpProcessor::createEditorTheme()
{
    amp_ui::AmpTheme theme;
    theme.background = juce::Colour(0xff16120f);
    theme.panel = juce::Colour(0xffc85f1c);
    theme.panelOutline = juce::Colour(0xff18120e);
    theme.extraColour1 = juce::Colour(0xff18120e);
    theme.accent = juce::Colour(0xffff2e1a);
    theme.knobBody = juce::Colour(0xff181716);
    theme.knobRing = juce::Colour(0xff3a3530);
    theme.knobPointer = juce::Colour(0xfff4ece0);
    theme.panelText = juce::Colour(0xff16110d);
    theme.extraColour2 = juce::Colour(0xff2d2016);
    theme.cabinetPanel = juce::Colour(0xff120f0d);
    return theme;
}

void MonolithAmpProcessor::pushModelParameters()
{
    auto* engine = getEngine();
    if (engine == nullptr)
        return;

    for (size_t i = 0; i < modelParameters.size(); ++i)
    {
        if (modelParameters[i] == nullptr)
            continue;

        const auto raw = modelParameters[i]->load(std::memory_order_relaxed);
        const bool isKnob = i < std::size(knobs);
        engine->setParameter((int)i, isKnob ? raw * knobToEngine : raw);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MonolithAmpProcessor();
}
