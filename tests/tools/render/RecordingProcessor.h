#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// What the stand-in plug-in below reports and does.
struct RecordingBehaviour
{
    double tailSeconds = 0.0;
    int latencySamples = 0;
    int nonFiniteSamplesToEmit = 0; // written as NaN at the start of the first block
    bool acceptsAnyLayout = true;
};

// A stand-in plug-in that notes how a host drives it. It accepts mono or stereo with as many
// outputs as inputs, and passes its input through, delayed by the latency it reports.
class RecordingProcessor : public juce::AudioProcessor
{
public:
    struct Record
    {
        bool prepared = false;
        bool preparedNonRealtime = false;
        double preparedRate = 0.0;
        int preparedBlockSize = 0;
        bool processedBeforePrepare = false;
        bool released = false;
        std::vector<int> blockSizes;
        std::vector<juce::int64> playHeadTimes;
        int channelsSeen = 0;
    };

    explicit RecordingProcessor(RecordingBehaviour behaviourToUse = {});

    const Record& getRecord() const { return record; }

    const juce::String getName() const override { return "Recording"; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return behaviour.tailSeconds; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    void recordBlock(const juce::AudioBuffer<float>& buffer);
    void delay(juce::AudioBuffer<float>& buffer);

    RecordingBehaviour behaviour;
    Record record;
    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
    int nonFiniteLeft = 0;
};
