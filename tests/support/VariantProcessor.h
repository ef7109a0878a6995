#pragma once

#include "plugin/MonolithAmpProcessor.h"
#include "processor/ParameterIDs.h"

// A processor set up as a benchmark or a reference render plays it: the channel layout (mono or
// stereo, in and out alike), an oversampling variant by its choices' indices (factor 0..2 for 2x..8x,
// mode 0 IIR, 1 linear phase), prepared, with its stock cabinets loaded.
inline void prepareVariant(MonolithAmpProcessor& processor, int channels, int factor, int mode, double rate,
                           int blockSize)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    processor.setBusesLayout(layout);

    auto& parameters = processor.getValueTreeState();
    for (const auto& [id, index] :
         {std::pair{amp_ui::ParameterIDs::osFactor, factor}, std::pair{amp_ui::ParameterIDs::osMode, mode}})
    {
        auto* parameter = parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1((float)index));
    }
    processor.prepareToPlay(rate, blockSize);
    processor.getIRLoader().waitUntilLoaded(5000);
}
