/*
 * Joins the Monolith engine to the shared processor base and describes its window. The rows of
 * monolithParameters drive the sound side: createParameterLayout turns them into host parameters,
 * the constructor finds the raw value behind each, and pushModelParameters carries those values to
 * the engine. The base makes that push in prepareToPlay and at the start of each rendered block,
 * so it must neither lock nor allocate.
 */
#include "plugin/MonolithAmpProcessor.h"

#include "dsp/MonolithAmpEngine.h"
#include "editor/AmpEditorBase.h"
#include "plugin/MonolithParameter.h"
#include "plugin/MonolithParameterIDs.h"

MonolithAmpProcessor::MonolithAmpProcessor()
    : AmpPluginProcessorBase(pluginName, createParameterLayout(),
                             std::make_unique<amp_dsp::MonolithAmpEngine>()),
      // The base owns the engine made just above, so its type is known.
      engine(static_cast<amp_dsp::MonolithAmpEngine&>(*getEngine()))
{
    // Looked up once, so that the audio thread needs no search by id; the pointers last as long as
    // the base's parameter tree.
    for (const auto& parameter : monolithParameters)
        modelParameters[parameter.index] = getValueTreeState().getRawParameterValue(parameter.host.id);
}

// Static because its result is an argument to the base's constructor, before this object's own
// members exist.
juce::AudioProcessorValueTreeState::ParameterLayout MonolithAmpProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& parameter : monolithParameters)
        layout.add(parameter.host.createParameter());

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
    for (const auto& parameter : monolithParameters)
    {
        const auto* raw = modelParameters[parameter.index];
        // A gain of 6.5 times 0.1 arrives as about 0.65; the bypass switch, with factor 1, arrives
        // unchanged.
        if (raw != nullptr)
            engine.setParameter(parameter.index, raw->load(std::memory_order_relaxed) * parameter.toEngine);
    }
}

// JUCE's plug-in wrappers call this for a new instance, which the caller then owns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MonolithAmpProcessor();
}
