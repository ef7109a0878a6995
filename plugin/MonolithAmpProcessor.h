#pragma once

#include "processor/AmpPluginProcessorBase.h"

#include <array>

// The Cinderpeak plug-in: the Monolith amplifier model on the shared processor base.
class MonolithAmpProcessor final : public amp_ui::AmpPluginProcessorBase
{
public:
    static constexpr const char* pluginName = "Cinderpeak";

    MonolithAmpProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorEditor* createEditor() override;
    void pushModelParameters() override;

private:
    // Raw values of mn_gain … mn_master_bypass, in engine index order.
    std::array<std::atomic<float>*, 7> modelParameters{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MonolithAmpProcessor)
};
