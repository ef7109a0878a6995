#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// The processor as a plug-in wrapper makes it: the wrapper type set first, as JUCE's
// createPluginFilterOfType does, and cleared again.
std::unique_ptr<juce::AudioProcessor> processorFor(Wrapper wrapper)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    return processor;
}

struct BusesCase
{
    Wrapper wrapper;
    int inputs;
};

class StandaloneBuses : public testing::TestWithParam<BusesCase>
{
};
} // namespace

// JUCE's Standalone opens as many device inputs as the default input bus has channels and its settings
// let the user pick no more: the Standalone's processor takes one, every plug-in host's two. Each gives
// two outputs, and each still accepts any mix of mono and stereo.
TEST_P(StandaloneBuses, DefaultLayoutFollowsTheWrapper)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto processor = processorFor(GetParam().wrapper);

    ASSERT_EQ(processor->wrapperType, GetParam().wrapper);
    ASSERT_EQ(processor->getBusCount(true), 1);
    ASSERT_EQ(processor->getBusCount(false), 1);
    EXPECT_EQ(processor->getBus(true, 0)->getDefaultLayout().size(), GetParam().inputs);
    EXPECT_EQ(processor->getMainBusNumInputChannels(), GetParam().inputs);
    EXPECT_EQ(processor->getBus(false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor->getMainBusNumOutputChannels(), 2);

    for (const auto& in : {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()})
        for (const auto& out : {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()})
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add(in);
            layout.outputBuses.add(out);
            EXPECT_TRUE(processor->checkBusesLayoutSupported(layout))
                << in.getDescription() << " to " << out.getDescription();
        }
}

INSTANTIATE_TEST_SUITE_P(Wrappers, StandaloneBuses,
                         testing::Values(BusesCase{juce::AudioProcessor::wrapperType_Standalone, 1},
                                         BusesCase{juce::AudioProcessor::wrapperType_VST3, 2},
                                         BusesCase{juce::AudioProcessor::wrapperType_LV2, 2},
                                         BusesCase{juce::AudioProcessor::wrapperType_Undefined, 2}));
