#pragma once

#include "dsp/AmpEngine.h"
#include "dsp/SampleRateRule.h"
#include "processor/BypassPath.h"
#include "processor/DeferredParameterDispatch.h"
#include "processor/ParameterChangeWatch.h"
#include "processor/ProcessingChain.h"
#include "processor/RestDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace amp_ui
{
// Everything a plug-in needs that does not depend on the amplifier model: the host-facing answers,
// the common parameters, the signal chain around the engine and the saved state. A model derives
// from it, supplies its name, parameters, engine and editor, and forwards its own parameters to the
// engine in pushModelParameters.
class AmpPluginProcessorBase : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    // Root tag of the saved state, and the properties on it that hold the cabinet slots' file paths.
    static constexpr const char* stateType = "CORVANE_STATE";
    static constexpr const char* irAPathProperty = "irAPath";
    static constexpr const char* irBPathProperty = "irBPath";
    static constexpr double tailLengthSeconds = 2.5;
    // Hosts announcing smaller blocks get every stage prepared for this many samples.
    static constexpr int smallestBlockSize = 64;
    // Hosts announcing larger blocks get every stage prepared for this many samples, so that the
    // buffers sized by the block (oversampling, convolution) stop growing with the announcement;
    // longer blocks run in pieces.
    static constexpr int largestBlockSize = 8192;

    AmpPluginProcessorBase(const juce::String& name,
                           juce::AudioProcessorValueTreeState::ParameterLayout layout,
                           std::unique_ptr<amp_dsp::AmpEngine> engine);
    ~AmpPluginProcessorBase() override;

    // Appends the twelve parameters every model shares, after the model's own.
    static void addCommonParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass: the dry input delayed by the reported latency, crossfaded with the processed
    // signal when the host switches between the two calls.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Sends the model's parameters to the engine; called once per block right after the common
    // parameters are read, and in prepareToPlay before the engine is prepared.
    virtual void pushModelParameters() = 0;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    amp_dsp::AmpEngine* getEngine() const noexcept { return chain.engine.get(); }
    amp_dsp::DualIRLoader& getIRLoader() noexcept { return chain.irLoader; }
    // Message thread: the stock cabinet a slot's choice already holds, chosen again. While a user file
    // plays in the slot (its choice still showing the last stock cabinet), that cabinet replaces the
    // file; while a refused file's message stands, the choice clears it; otherwise nothing changes.
    void chooseShownStockCabinet(amp_dsp::DualIRLoader::Slot slot);
    float getSagLevel() const noexcept { return sagLevel.load(std::memory_order_relaxed); }

    // Any thread, for the tests and the benchmarks: with rest detection off the whole chain runs on
    // every block, silence or not. On by default.
    void setRestDetectionEnabled(bool shouldDetect) noexcept { rest.setEnabled(shouldDetect); }

    struct TestProbe
    {
        static const RestDetector& restDetector(const AmpPluginProcessorBase& processor) noexcept
        {
            return processor.rest;
        }
        // Samples of quiet the chain needs before it rests, as the last block found them.
        static std::int64_t restHoldSamples(const AmpPluginProcessorBase& processor) noexcept
        {
            return processor.restHoldSamples();
        }
    };

private:
    static juce::AudioProcessor::BusesProperties makeBusesProperties();
    // The host's rate, block size (within smallestBlockSize..largestBlockSize) and output channels as
    // every stage is prepared for them.
    juce::dsp::ProcessSpec makeProcessSpec(double sampleRate, int samplesPerBlock) const;
    // Reads the common parameters into the stages; at the top of every block and in prepareToPlay.
    void pullParameters() noexcept;
    void fixUpChannels(juce::AudioBuffer<float>& buffer) const;
    // One block of either host call. The chain runs while bypassed too, so that un-bypassing blends in
    // what the current input and settings play, never a tail left from before the bypass.
    void renderBlock(juce::AudioBuffer<float>& buffer, BypassPath::Route route) noexcept;
    // The input stage always runs; the rest of the chain only while it is awake (see RestDetector).
    void runChain(juce::dsp::AudioBlock<float>& block) noexcept;
    // Nothing changing that the chain must run for: no parameter moved this block, no variant switch or
    // fade, no cabinet waiting or crossfading, every glide arrived.
    bool isChainSettled() const noexcept;
    // How long the input and output must stay quiet before the chain may rest: the engine's settling,
    // the oversampling filters' memory and the longer cabinet response. (The post filters need no time
    // of their own: what they hold shows at the output, which must stay quiet all that time too.)
    std::int64_t restHoldSamples() const noexcept;
    // After a restore, gives every switch and choice exactly its restored value.
    void settleSteppedParameters();
    // A restored slot plays its file when it exists, otherwise its restored stock choice.
    void restoreSlot(amp_dsp::DualIRLoader::Slot slot, const juce::String& path,
                     const std::atomic<float>* stock);
    bool mayDispatchAtOnce() const noexcept;
    // A listened parameter's change on the message thread, or its deferral from any other thread.
    void stockChanged(amp_dsp::DualIRLoader::Slot slot, float choice);
    void oversamplingChanged();
    // Asks the loader for a stock cabinet when the slot's stock choice really changed.
    void requestStockIfChanged(amp_dsp::DualIRLoader::Slot slot, int index);
    // Posts a message-thread task that reports the latency of the chosen oversampling variant.
    void postLatencyUpdate();
    void updateLatency();

    juce::AudioProcessorValueTreeState valueTreeState;
    ProcessingChain chain;
    BypassPath bypassPath;
    juce::String pluginName;
    std::shared_ptr<std::atomic<bool>> aliveFlag;
    std::atomic<float> sagLevel{0.0f};
    RestDetector rest;
    ParameterChangeWatch parameterWatch;
    // Whether a parameter moved before this block; set at the top of each block.
    bool parametersMoved = false;
    // The engine's settling time at the prepared rate, in samples.
    std::int64_t engineSettlingSamples = 0;
    // The stock choice of each slot last requested from the loader by a parameter change, or given by
    // a restore.
    std::array<std::atomic<int>, 2> stockChoices{};
    // True while a restore applies its parameters: it requests each slot's source itself afterwards.
    std::atomic<bool> restoringState{false};
    // Declared after the chain, so that its timer stops before the loader goes.
    DeferredParameterDispatch deferredDispatch;

    std::atomic<float>* inputGain = nullptr;
    std::atomic<float>* gateThreshold = nullptr;
    std::atomic<float>* osFactor = nullptr;
    std::atomic<float>* osMode = nullptr;
    std::atomic<float>* cabBypass = nullptr;
    std::atomic<float>* irBlend = nullptr;
    std::atomic<float>* irPhaseInvert = nullptr;
    std::atomic<float>* irAStock = nullptr;
    std::atomic<float>* irBStock = nullptr;
    std::atomic<float>* postHpf = nullptr;
    std::atomic<float>* postLpf = nullptr;
    std::atomic<float>* outputLevel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpPluginProcessorBase)
};
} // namespace amp_ui
