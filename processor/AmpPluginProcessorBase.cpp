#include "processor/AmpPluginProcessorBase.h"
#include "dsp/SampleRateRule.h"

#include "processor/CommonParameters.h"
#include "processor/ParameterIDs.h"
#include "processor/RestoredState.h"
#include "processor/StateBlockParser.h"

#include <array>
#include <cmath>

namespace amp_ui
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Parameters whose changes are dispatched as they happen rather than read once per block.
constexpr std::array<const char*, 4> listenedParameters = {ParameterIDs::irAStock, ParameterIDs::irBStock,
                                                           ParameterIDs::osFactor, ParameterIDs::osMode};

bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

AmpPluginProcessorBase::AmpPluginProcessorBase(const juce::String& name, Layout layout,
                                               std::unique_ptr<amp_dsp::AmpEngine> engine)
    : juce::AudioProcessor(makeBusesProperties()),
      valueTreeState(*this, nullptr, stateType, std::move(layout)), chain(std::move(engine)),
      pluginName(name), aliveFlag(std::make_shared<std::atomic<bool>>(true)),
      deferredDispatch([this](amp_dsp::DualIRLoader::Slot slot, int index)
                       { requestStockIfChanged(slot, index); },
                       [this] { updateLatency(); })
{
    inputGain = valueTreeState.getRawParameterValue(ParameterIDs::inputGain);
    gateThreshold = valueTreeState.getRawParameterValue(ParameterIDs::gateThreshold);
    osFactor = valueTreeState.getRawParameterValue(ParameterIDs::osFactor);
    osMode = valueTreeState.getRawParameterValue(ParameterIDs::osMode);
    cabBypass = valueTreeState.getRawParameterValue(ParameterIDs::cabBypass);
    irBlend = valueTreeState.getRawParameterValue(ParameterIDs::irBlend);
    irPhaseInvert = valueTreeState.getRawParameterValue(ParameterIDs::irPhaseInvert);
    irAStock = valueTreeState.getRawParameterValue(ParameterIDs::irAStock);
    irBStock = valueTreeState.getRawParameterValue(ParameterIDs::irBStock);
    postHpf = valueTreeState.getRawParameterValue(ParameterIDs::postHpf);
    postLpf = valueTreeState.getRawParameterValue(ParameterIDs::postLpf);
    outputLevel = valueTreeState.getRawParameterValue(ParameterIDs::outputLevel);

    // The chain has asked the loader for its default cabinets, which are the stock parameters' defaults.
    stockChoices[0].store(chain.defaultStockA);
    stockChoices[1].store(chain.defaultStockB);

    for (const auto* id : listenedParameters)
        valueTreeState.addParameterListener(id, this);

    std::vector<const std::atomic<float>*> values;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            values.push_back(valueTreeState.getRawParameterValue(ranged->paramID));
    parameterWatch.watch(std::move(values));
}

AmpPluginProcessorBase::~AmpPluginProcessorBase()
{
    // Tasks already posted to the message thread hold a copy of the flag and do nothing once it drops.
    aliveFlag->store(false);

    for (const auto* id : listenedParameters)
        valueTreeState.removeParameterListener(id, this);

    aliveFlag.reset();
}

juce::AudioProcessor::BusesProperties AmpPluginProcessorBase::makeBusesProperties()
{
    // The Standalone plays one guitar, from the interface input its audio settings pick, in both
    // speakers. JUCE's Standalone opens as many device inputs as the default input bus has channels and
    // lets the user pick no more: with a stereo bus a guitar on the second input reached the right
    // speaker alone. Plug-in wrappers set the wrapper type before they make the processor.
    const bool standalone =
        juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    return BusesProperties()
        .withInput("Input", standalone ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(),
                   true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

void AmpPluginProcessorBase::addCommonParameters(Layout& layout)
{
    for (const auto& parameter : CommonParameters::all)
        layout.add(parameter.createParameter());
}

const juce::String AmpPluginProcessorBase::getName() const
{
    return pluginName;
}

juce::dsp::ProcessSpec AmpPluginProcessorBase::makeProcessSpec(double sampleRate, int samplesPerBlock) const
{
    const auto rate = amp_dsp::usableSampleRate(sampleRate);
    const auto block = juce::jlimit(smallestBlockSize, largestBlockSize, samplesPerBlock);
    const auto channels = juce::jlimit(1, 2, getTotalNumOutputChannels());
    return {rate, static_cast<juce::uint32>(block), static_cast<juce::uint32>(channels)};
}

void AmpPluginProcessorBase::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const auto spec = makeProcessSpec(sampleRate, samplesPerBlock);

    // Everything below starts from the current parameter values.
    pullParameters();
    pushModelParameters();

    chain.input.prepare(spec);
    chain.amp.prepare(spec);
    chain.irLoader.prepare(spec);
    chain.post.prepare(spec);
    bypassPath.prepare(spec, chain.amp.getLargestLatencySamples(), chain.computeLatencySamples());
    engineSettlingSamples =
        chain.engine != nullptr
            ? static_cast<std::int64_t>(std::ceil(chain.engine->getSettlingSeconds() * spec.sampleRate))
            : 0;
    rest.reset();

    setLatencySamples(chain.computeLatencySamples());
}

void AmpPluginProcessorBase::releaseResources()
{
    // Clears the running state only: everything stays allocated for the next prepareToPlay.
    chain.input.reset();
    chain.amp.reset();
    chain.irLoader.reset();
    chain.post.reset();
    bypassPath.reset();
    rest.reset();
}

void AmpPluginProcessorBase::pullParameters() noexcept
{
    auto read = [](const std::atomic<float>* value) { return value->load(std::memory_order_relaxed); };
    auto index = [&read](const std::atomic<float>* value) { return static_cast<int>(read(value)); };

    if (inputGain != nullptr)
        chain.input.setInputGainDb(read(inputGain));
    if (gateThreshold != nullptr)
        chain.input.setGateThresholdDb(read(gateThreshold));
    if (osFactor != nullptr && osMode != nullptr)
        chain.amp.setRequested(index(osFactor), index(osMode));
    if (cabBypass != nullptr)
        chain.irLoader.setCabBypass(read(cabBypass) >= 0.5f);
    if (irBlend != nullptr)
        chain.irLoader.setBlend(read(irBlend));
    if (irPhaseInvert != nullptr)
        chain.irLoader.setPhaseInvertB(read(irPhaseInvert) >= 0.5f);
    if (postHpf != nullptr)
        chain.post.setHighPassHz(read(postHpf));
    if (postLpf != nullptr)
        chain.post.setLowPassHz(read(postLpf));
    if (outputLevel != nullptr)
        chain.post.setOutputLevelDb(read(outputLevel));
}

void AmpPluginProcessorBase::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    renderBlock(buffer, BypassPath::Route::processed);
}

void AmpPluginProcessorBase::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    renderBlock(buffer, BypassPath::Route::bypassed);
}

void AmpPluginProcessorBase::renderBlock(juce::AudioBuffer<float>& buffer, BypassPath::Route route) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    fixUpChannels(buffer);
    pullParameters();
    pushModelParameters();
    parametersMoved = parameterWatch.takeChanges();

    const auto channels =
        static_cast<size_t>(juce::jmin(getTotalNumOutputChannels(), 2, buffer.getNumChannels()));
    auto block = juce::dsp::AudioBlock<float>(buffer).getSubsetChannelBlock(0, channels);

    // The dry delay follows the variant the chain has just run: the one the parameters chose, whose
    // latency the message thread reports. Processed and bypassed output always share one latency.
    bypassPath.setRoute(route);
    if (!bypassPath.isMixing())
    {
        bypassPath.writeDry(block);
        runChain(block);
        bypassPath.setDelay(chain.computeLatencySamples());
    }
    else
    {
        const auto pieceLength = bypassPath.getPieceLength();
        for (size_t start = 0; start < block.getNumSamples(); start += pieceLength)
        {
            auto piece = block.getSubBlock(start, juce::jmin(pieceLength, block.getNumSamples() - start));
            bypassPath.writeDry(piece);
            runChain(piece);
            bypassPath.setDelay(chain.computeLatencySamples());
            bypassPath.mix(piece);
        }
    }

    sagLevel.store(chain.engine != nullptr ? chain.engine->getSagLevel() : 0.0f, std::memory_order_relaxed);
}

void AmpPluginProcessorBase::runChain(juce::dsp::AudioBlock<float>& block) noexcept
{
    chain.input.process(block);

    const auto length = block.getNumSamples();
    const auto inputQuiet = RestDetector::quietSamplesAtEnd(block, RestDetector::inputThreshold);
    const auto settled = isChainSettled();
    if (rest.isResting())
    {
        if (rest.staysAtRest(inputQuiet, length, settled))
        {
            // Every state stays as it stood, at its resting point: what continuous processing would
            // give from here is silence, within rounding.
            block.clear();
            return;
        }
        // The circuits run sample by sample and go on where they stopped; the convolution's
        // partitions are aligned to its input's position, which moves on by the silence skipped.
        chain.irLoader.skipSilence(rest.getRestLength());
    }

    chain.amp.process(block);
    chain.irLoader.process(block);
    chain.post.process(block);

    const auto outputQuiet = RestDetector::quietSamplesAtEnd(block, RestDetector::outputThreshold);
    if (rest.beginsRest(juce::jmin(inputQuiet, outputQuiet), length, settled, restHoldSamples()))
        chain.irLoader.clearHistory();
}

bool AmpPluginProcessorBase::isChainSettled() const noexcept
{
    return !parametersMoved && chain.amp.isSettled() && chain.irLoader.isSettled() && chain.post.isSettled();
}

std::int64_t AmpPluginProcessorBase::restHoldSamples() const noexcept
{
    return engineSettlingSamples + chain.amp.getFilterMemorySamples() +
           chain.irLoader.getLongestResponseLength();
}

void AmpPluginProcessorBase::fixUpChannels(juce::AudioBuffer<float>& buffer) const
{
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    // A mono input feeding a stereo output is processed as two identical channels.
    if (ins == 1 && outs == 2)
    {
        buffer.copyFrom(1, 0, buffer, 0, 0, numSamples);
        return;
    }

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear(channel, 0, numSamples);
}

double AmpPluginProcessorBase::getTailLengthSeconds() const
{
    return tailLengthSeconds;
}
bool AmpPluginProcessorBase::acceptsMidi() const
{
    return false;
}
bool AmpPluginProcessorBase::producesMidi() const
{
    return false;
}
bool AmpPluginProcessorBase::hasEditor() const
{
    return true;
}
int AmpPluginProcessorBase::getNumPrograms()
{
    return 1;
}
int AmpPluginProcessorBase::getCurrentProgram()
{
    return 0;
}
void AmpPluginProcessorBase::setCurrentProgram(int) {}
const juce::String AmpPluginProcessorBase::getProgramName(int)
{
    return "Default";
}
void AmpPluginProcessorBase::changeProgramName(int, const juce::String&) {}

void AmpPluginProcessorBase::getStateInformation(juce::MemoryBlock& destData)
{
    using Slot = amp_dsp::DualIRLoader::Slot;
    // A stock choice the host automated a moment ago is requested first, so that the paths saved
    // agree with the choices saved.
    if (deferredDispatch.isMessageThread())
        deferredDispatch.dispatchNow();

    auto state = valueTreeState.copyState();
    state.setProperty(irAPathProperty, chain.irLoader.getFilePath(Slot::A), nullptr);
    state.setProperty(irBPathProperty, chain.irLoader.getFilePath(Slot::B), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void AmpPluginProcessorBase::setStateInformation(const void* data, int sizeInBytes)
{
    // Some wrappers pass a negative size for a damaged state block: that is no data at all.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Never JUCE's getXmlFromBinary on a project's bytes: the parser sees only text checked first, and
    // the tree applied holds playable values only, so that the next save writes what plays.
    const auto xml = StateBlockParser::parse(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(valueTreeState.state.getType()))
        return;

    const auto state = RestoredState::rebuild(*xml, *this, {irAPathProperty, irBPathProperty});
    const auto pathA = state.getProperty(irAPathProperty).toString();
    const auto pathB = state.getProperty(irBPathProperty).toString();

    // The parameters first, so that each slot falls back to the stock choice just restored. Their
    // changes request no cabinet: each slot's source is requested afterwards, from the restored path
    // or stock choice, which also supersede any stock choice still waiting for the message thread.
    restoringState.store(true);
    valueTreeState.replaceState(state);
    settleSteppedParameters();
    restoringState.store(false);
    restoreSlot(amp_dsp::DualIRLoader::Slot::A, pathA, irAStock);
    restoreSlot(amp_dsp::DualIRLoader::Slot::B, pathB, irBStock);
}

void AmpPluginProcessorBase::settleSteppedParameters()
{
    // A switch keeps the number a host last sent (0.31 plays as off), and the tree leaves a parameter
    // alone on a restore when its rounded value does not change, so the host would go on reading 0.31.
    // Setting the parameter's own value, not notifying anyone, gives the host exactly what was restored
    // when it reads the parameters back, and sends it no edit of its own.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const bool stepped = dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr ||
                             dynamic_cast<juce::AudioParameterChoice*>(parameter) != nullptr;
        if (ranged == nullptr || !stepped)
            continue;

        const auto* restored = valueTreeState.getRawParameterValue(ranged->getParameterID());
        if (restored == nullptr)
            continue;

        const auto value = ranged->convertTo0to1(restored->load());
        if (ranged->getValue() != value)
            ranged->setValue(value);
    }
}

void AmpPluginProcessorBase::restoreSlot(amp_dsp::DualIRLoader::Slot slot, const juce::String& path,
                                         const std::atomic<float>* stock)
{
    // juce::File wants an absolute path; a relative one names no file of ours.
    const auto file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
    if (stock == nullptr)
        return;

    // A missing or unreadable file (an unmounted drive, a project moved to another machine) is stood in
    // for by the stock choice, but its path stays in the saved state so that the file comes back where
    // it exists.
    const auto stockIndex = static_cast<int>(stock->load());
    stockChoices[static_cast<size_t>(slot)].store(stockIndex);
    deferredDispatch.discardStock(slot);
    if (file.existsAsFile())
        chain.irLoader.loadRestoredFile(slot, file, stockIndex);
    else
        chain.irLoader.loadStockInPlaceOf(slot, stockIndex, path);
}

bool AmpPluginProcessorBase::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return isMonoOrStereo(layouts.getMainInputChannelSet()) &&
           isMonoOrStereo(layouts.getMainOutputChannelSet());
}

void AmpPluginProcessorBase::parameterChanged(const juce::String& parameterID, float newValue)
{
    using Slot = amp_dsp::DualIRLoader::Slot;
    if (parameterID == ParameterIDs::irAStock)
        stockChanged(Slot::A, newValue);
    else if (parameterID == ParameterIDs::irBStock)
        stockChanged(Slot::B, newValue);
    else if (parameterID == ParameterIDs::osFactor || parameterID == ParameterIDs::osMode)
        oversamplingChanged();
}

// Hosts apply automation inside their audio callback, and some set parameters from threads of their
// own: only the message thread may request a cabinet (which locks) or post a task (which allocates,
// locks and writes to a socket). Without any message manager there is no message thread to wait for.
bool AmpPluginProcessorBase::mayDispatchAtOnce() const noexcept
{
    return deferredDispatch.isMessageThread() ||
           juce::MessageManager::getInstanceWithoutCreating() == nullptr;
}

void AmpPluginProcessorBase::stockChanged(amp_dsp::DualIRLoader::Slot slot, float choice)
{
    const auto index = static_cast<int>(choice);
    if (restoringState.load())
        return;

    if (!mayDispatchAtOnce())
    {
        deferredDispatch.deferStock(slot, index);
        return;
    }
    deferredDispatch.discardStock(slot);
    requestStockIfChanged(slot, index);
}

void AmpPluginProcessorBase::oversamplingChanged()
{
    if (mayDispatchAtOnce())
        postLatencyUpdate();
    else
        deferredDispatch.deferLatency();
}

void AmpPluginProcessorBase::requestStockIfChanged(amp_dsp::DualIRLoader::Slot slot, int index)
{
    // A new stock choice replaces the slot's source, a user file included. JUCE also calls listeners
    // for the first value each parameter is given, changed or not: that one must not replace a user
    // file with the cabinet the parameter already showed.
    if (stockChoices[static_cast<size_t>(slot)].exchange(index) != index)
        chain.irLoader.loadStock(slot, index);
}

void AmpPluginProcessorBase::chooseShownStockCabinet(amp_dsp::DualIRLoader::Slot slot)
{
    // The stock cabinet already plays, unless a user file does, or a refused file's message stands
    // (which a stock choice clears).
    const auto* stock = slot == amp_dsp::DualIRLoader::Slot::A ? irAStock : irBStock;
    if (stock == nullptr ||
        (chain.irLoader.getFilePath(slot).isEmpty() && !chain.irLoader.getRefusal(slot).has_value()))
        return;

    const auto index = static_cast<int>(stock->load());
    stockChoices[static_cast<size_t>(slot)].store(index);
    deferredDispatch.discardStock(slot);
    chain.irLoader.loadStock(slot, index);
}

void AmpPluginProcessorBase::postLatencyUpdate()
{
    // Without a message manager there is nobody to run the task; the next prepareToPlay reports.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync(
        [alive = aliveFlag, this]
        {
            if (alive->load())
                updateLatency();
        });
}

void AmpPluginProcessorBase::updateLatency()
{
    // The variant the parameters choose, which the audio thread switches to at its next block: a change
    // made while no audio runs, or just before the next block, is reported right all the same.
    if (osFactor == nullptr || osMode == nullptr)
        return;

    const auto latency =
        chain.amp.getLatencySamplesFor(static_cast<int>(osFactor->load()), static_cast<int>(osMode->load()));
    if (latency != getLatencySamples())
        setLatencySamples(latency);
}
} // namespace amp_ui
