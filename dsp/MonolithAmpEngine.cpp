#include "dsp/MonolithAmpEngine.h"
#include "dsp/SampleRateRule.h"

#include "dsp/monolith/MasterLaw.h"
#include "dsp/monolith/PreampGainLaw.h"
#include "dsp/monolith/Voicing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace amp_dsp
{
namespace
{
// The engine runs every stage at full headroom.
constexpr double headroomScale = 1.0;

using monolith::MasterLaw;
using monolith::PreampGainLaw;
using monolith::Voicing;

template <typename Circuits> void prepareCircuits(Circuits& circuits, double rate)
{
    circuits.stage1.prepare(rate);
    circuits.stage2.prepare(rate);
    circuits.stage3.prepare(rate);
    circuits.toneStack.prepare(rate);
    circuits.power.prepare(rate);
    circuits.outputHighPass.prepare(rate);
    circuits.outputHighPass.setCutoff(Voicing::outputHighPassHz, Voicing::outputHighPassResistance);
}
} // namespace

MonolithAmpEngine::Channel::Channel()
{
    Voicing::apply(*this);
}

void MonolithAmpEngine::Channel::prepare(double rate)
{
    prepareCircuits(*this, rate);
}

void MonolithAmpEngine::Channel::reset() noexcept
{
    stage1.reset();
    stage2.reset();
    stage3.reset();
    toneStack.reset();
    power.reset();
    outputHighPass.reset();
}

MonolithAmpEngine::ChannelPair::ChannelPair()
{
    Voicing::apply(*this);
}

void MonolithAmpEngine::ChannelPair::prepare(double rate)
{
    prepareCircuits(*this, rate);
}

void MonolithAmpEngine::ChannelPair::takeOver(Channel& first, Channel& second) noexcept
{
    using wdflib::LaneTransfer;

    const auto& a = first.toneStack;
    const auto& b = second.toneStack;
    sharedToneStack =
        a.getBass() == b.getBass() && a.getMiddle() == b.getMiddle() && a.getTreble() == b.getTreble();
    if (sharedToneStack)
    {
        // The same positions give the same matrix, whichever stack solves it.
        toneStack.adoptKnobs(a.getBass(), a.getMiddle(), a.getTreble());
        LaneTransfer::load(toneStack, first.toneStack, second.toneStack);
    }

    LaneTransfer::load(stage1, first.stage1, second.stage1);
    LaneTransfer::load(stage2, first.stage2, second.stage2);
    LaneTransfer::load(stage3, first.stage3, second.stage3);
    LaneTransfer::load(power, first.power, second.power);
    LaneTransfer::load(outputHighPass, first.outputHighPass, second.outputHighPass);
}

void MonolithAmpEngine::ChannelPair::handBack(Channel& first, Channel& second) noexcept
{
    using wdflib::LaneTransfer;
    LaneTransfer::store(stage1, first.stage1, second.stage1);
    LaneTransfer::store(stage2, first.stage2, second.stage2);
    LaneTransfer::store(stage3, first.stage3, second.stage3);
    LaneTransfer::store(power, first.power, second.power);
    LaneTransfer::store(outputHighPass, first.outputHighPass, second.outputHighPass);
    if (sharedToneStack)
    {
        LaneTransfer::store(toneStack, first.toneStack, second.toneStack);
        first.toneStack.adoptKnobs(toneStack.getBass(), toneStack.getMiddle(), toneStack.getTreble());
        second.toneStack.adoptKnobs(toneStack.getBass(), toneStack.getMiddle(), toneStack.getTreble());
    }
    first.power.setHfDrive(power.getHfDrive());
    second.power.setHfDrive(power.getHfDrive());
}

void MonolithAmpEngine::ChannelPair::beginChunk(wdflib::Double2* samples, size_t count) noexcept
{
    stage1.processBlock(samples, count, headroomScale);
}

inline void MonolithAmpEngine::ChannelPair::runToneStacks(wdflib::Double2* samples, ChunkControls controls,
                                                          size_t count, Channel& first,
                                                          Channel& second) noexcept
{
    using wdflib::Double2;

    // The tone stacks take their knobs sample by sample, before the sample enters: a knob that moved
    // beyond the stack's tolerance re-solves it. The stack and the power stage take any input and
    // give finite output, so nothing is checked between them.
    if (sharedToneStack)
    {
        for (size_t n = 0; n < count; ++n)
        {
            const auto& c = controls[n];
            if (!c.repeatsPrevious)
                toneStack.setTone(c.bass, c.middle, c.treble);
            samples[n] = toneStack.process(samples[n]);
        }
    }
    else
    {
        for (size_t n = 0; n < count; ++n)
        {
            const auto& c = controls[n];
            if (!c.repeatsPrevious)
            {
                first.toneStack.setTone(c.bass, c.middle, c.treble);
                second.toneStack.setTone(c.bass, c.middle, c.treble);
            }
            samples[n] = Double2(first.toneStack.process(samples[n].lane0()),
                                 second.toneStack.process(samples[n].lane1()));
        }
    }
}

inline void MonolithAmpEngine::ChannelPair::runPowerStageBesideNextFirstStage(wdflib::Double2* samples,
                                                                              ChunkControls controls,
                                                                              size_t count,
                                                                              wdflib::Double2* next,
                                                                              size_t nextCount) noexcept
{
    using wdflib::Double2;

    // The power stage's feedback makes each of its samples wait for the one before, so the next
    // chunk's first stage fills the waits, its curve one sample behind its grid pass. Pass n, left
    // to right:
    //
    //     power stage    beginSample(n) ---+--- driveGrid(n) ---+--- completeSample(n), high-pass(n)
    //     next stage 1                gridPass(n)     completeSample(n - 1)
    //
    // gridPass runs for n < nextCount and completeSample for 1 <= n <= nextCount; the next chunk's
    // last sample is completed after the loop when that chunk is as long as this one.
    const auto& curve = stage1.curveFor(headroomScale);
    for (size_t n = 0; n < count; ++n)
    {
        if (!controls[n].repeatsPrevious)
            power.setHfDrive(controls[n].hfDrive);
        auto pending = power.beginSample(samples[n] * Double2(controls[n].masterFactor));
        if (n < nextCount)
            next[n] = stage1.gridPass(next[n]);
        power.driveGrid(pending);
        if (n > 0 && n <= nextCount)
            next[n - 1] = stage1.completeSample(next[n - 1], curve);
        const Double2 powered = power.completeSample(pending);
        samples[n] = outputHighPass.process(powered);
    }

    // The next chunk is never longer than this one, so at most its last curve is left.
    jassert(nextCount <= count);
    if (nextCount > 0 && nextCount == count)
        next[count - 1] = stage1.completeSample(next[count - 1], curve);
}

void MonolithAmpEngine::ChannelPair::finishChunk(wdflib::Double2* samples, ChunkControls controls,
                                                 size_t count, wdflib::Double2* next, size_t nextCount,
                                                 Channel& first, Channel& second) noexcept
{
    using wdflib::Double2;

    for (size_t n = 0; n < count; ++n)
        samples[n] *= Double2(controls[n].interstage.first);
    stage2.processBlock(samples, count, headroomScale);
    for (size_t n = 0; n < count; ++n)
        samples[n] *= Double2(controls[n].interstage.second);
    stage3.processBlock(samples, count, headroomScale);
    runToneStacks(samples, controls, count, first, second);
    runPowerStageBesideNextFirstStage(samples, controls, count, next, nextCount);
}

MonolithAmpEngine::MonolithAmpEngine() = default;

void MonolithAmpEngine::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = usableSampleRate(spec.sampleRate);

    for (auto& channel : channels)
        channel.prepare(sampleRate);
    spareChannel.prepare(sampleRate);
    channelPair.prepare(sampleRate);

    for (int i = 0; i < numParameters; ++i)
    {
        auto& smoother = smoothers[(size_t)i];
        smoother.reset(sampleRate, rampSeconds[(size_t)i]);
        smoother.setCurrentAndTargetValue(smootherTarget(i, parameters[(size_t)i]));
    }
    lastControlsCurrent = false;

    reset();
}

void MonolithAmpEngine::reset()
{
    for (auto& channel : channels)
        channel.reset();
}

void MonolithAmpEngine::setParameter(int index, float value)
{
    if (index < 0 || index >= numParameters)
        return;

    const auto clamped = juce::jlimit(0.0f, 1.0f, value);
    parameters[(size_t)index] = clamped;
    smoothers[(size_t)index].setTargetValue(smootherTarget(index, clamped));
    lastControlsCurrent = false;
}

float MonolithAmpEngine::smootherTarget(int index, float value) noexcept
{
    if (index == masterBypass)
        return value >= 0.5f ? 1.0f : 0.0f;
    return value;
}

void MonolithAmpEngine::process(juce::dsp::AudioBlock<float>& block)
{
    const auto numSamples = block.getNumSamples();
    if (numSamples == 0)
        return;

    const auto numChannels = juce::jmin<size_t>(block.getNumChannels(), channels.size());
    std::array<float*, 2> samples{};
    for (size_t c = 0; c < numChannels; ++c)
        samples[c] = block.getChannelPointer(c);

    const double gainTaperSpan = PreampGainLaw::taperSpan();
    const double masterLawSpan = MasterLaw::span();

    // A block without channels only advances the glides.
    if (numChannels == 0)
    {
        for (size_t n = 0; n < numSamples; ++n)
            nextControls(gainTaperSpan, masterLawSpan);
        return;
    }

    // Both channels run on the lanes of the channel pair. A mono block runs channel 0 on both lanes
    // (the two-lane path is faster than one channel alone) and hands lane 1 to the spare channel, so
    // that channel 1 stays frozen.
    const bool stereo = numChannels == 2;
    Channel& second = stereo ? channels[1] : spareChannel;
    const float* secondInput = samples[stereo ? 1 : 0];
    std::array<std::array<wdflib::Double2, ChannelPair::maxChunk>, 2> buffers;
    std::array<SampleControls, ChannelPair::maxChunk> chunkControls;
    auto load = [&](wdflib::Double2* chunk, size_t start, size_t count)
    {
        for (size_t n = 0; n < count; ++n)
            chunk[n] = wdflib::Double2((double)samples[0][start + n], (double)secondInput[start + n]);
    };

    channelPair.takeOver(channels[0], stereo ? channels[1] : channels[0]);
    wdflib::Double2* chunk = buffers[0].data();
    wdflib::Double2* next = buffers[1].data();
    load(chunk, 0, juce::jmin(ChannelPair::maxChunk, numSamples));
    channelPair.beginChunk(chunk, juce::jmin(ChannelPair::maxChunk, numSamples));

    for (size_t start = 0; start < numSamples; start += ChannelPair::maxChunk)
    {
        const size_t count = juce::jmin(ChannelPair::maxChunk, numSamples - start);
        ChannelPair::ChunkControls controls{chunkControls.data(), 1};
        // A block's first sample applies its controls whatever came before: the channels may
        // have seen different blocks (a mono block leaves channel 1 behind). Later chunks whose
        // controls repeat share one copy.
        if (start > 0 && controlsRepeat())
        {
            chunkControls[0] = nextControls(gainTaperSpan, masterLawSpan);
            controls.stride = 0;
        }
        else
        {
            for (size_t n = 0; n < count; ++n)
                chunkControls[n] = nextControls(gainTaperSpan, masterLawSpan);
            if (start == 0)
                chunkControls[0].repeatsPrevious = false;
        }

        const size_t nextStart = start + count;
        const size_t nextCount = juce::jmin(ChannelPair::maxChunk, numSamples - nextStart);
        load(next, nextStart, nextCount);
        channelPair.finishChunk(chunk, controls, count, next, nextCount, channels[0], second);
        for (size_t n = 0; n < count; ++n)
            samples[0][start + n] = (float)chunk[n].lane0();
        if (stereo)
            for (size_t n = 0; n < count; ++n)
                samples[1][start + n] = (float)chunk[n].lane1();
        std::swap(chunk, next);
    }
    channelPair.handBack(channels[0], second);
}

MonolithAmpEngine::SampleControls MonolithAmpEngine::nextControls(double gainTaperSpan,
                                                                  double masterLawSpan) noexcept
{
    // While every smoother rests, advancing them changes nothing and the controls repeat.
    if (controlsRepeat())
    {
        SampleControls repeated = lastControls;
        repeated.repeatsPrevious = true;
        return repeated;
    }

    // The smoothers advance once per sample for all channels together, even for a block without
    // channels, so that the glides keep time with the host.
    std::array<double, numParameters> smoothed{};
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothed[i] = (double)smoothers[i].getNextValue();

    if (smoothed[gain] != knobLaws.gain)
    {
        knobLaws.gain = smoothed[gain];
        knobLaws.interstage = PreampGainLaw::interstageGains(smoothed[gain], gainTaperSpan);
    }
    if (smoothed[master] != knobLaws.master)
    {
        knobLaws.master = smoothed[master];
        knobLaws.masterGain = MasterLaw::gain(smoothed[master], masterLawSpan);
    }

    SampleControls controls;
    controls.interstage = knobLaws.interstage;
    controls.masterFactor = MasterLaw::factorForGain(knobLaws.masterGain, smoothed[masterBypass]);
    auto unit = [](double v) { return juce::jlimit(0.0, 1.0, v); };
    controls.bass = unit(smoothed[bass]);
    controls.middle = unit(smoothed[middle]);
    controls.treble = unit(smoothed[treble]);
    controls.hfDrive = unit(smoothed[hfDrive]);

    lastControls = controls;
    lastControlsCurrent = true;
    return controls;
}

bool MonolithAmpEngine::controlsRepeat() const noexcept
{
    return lastControlsCurrent && std::none_of(smoothers.begin(), smoothers.end(),
                                               [](const auto& smoother) { return smoother.isSmoothing(); });
}

float MonolithAmpEngine::getSagLevel() const
{
    // Channel 1's sag is computed too, but the meter shows channel 0's.
    return channels[0].power.getSagLevelDb();
}

const char* MonolithAmpEngine::getDescription() const
{
    return "Cinderpeak WDF (Cinderpeak)";
}
} // namespace amp_dsp
