#include "dsp/MonolithAmpEngine.h"
#include "dsp/SampleRateRule.h"

#include "dsp/wdf/PowerStageVoicing.h"
#include "dsp/wdf/PreampGainLaw.h"
#include "dsp/wdf/ToneStackVoicing.h"
#include "dsp/wdf/TriodeVoicings.h"

#include <cmath>

namespace amp_dsp
{
namespace
{
// The engine runs every stage at full headroom.
constexpr double headroomScale = 1.0;

double finiteOrZero(double x) noexcept
{
    return std::isfinite(x) ? x : 0.0;
}
} // namespace

// The Monolith voicing: every circuit starts from its construction defaults and then takes its
// record.
MonolithAmpEngine::Channel::Channel()
{
    stage1.setParameters(wdf::monolithStage1Voicing);
    stage2.setParameters(wdf::monolithStage2Voicing);
    stage3.setParameters(wdf::monolithStage3Voicing);
    toneStack.setParameters(wdf::monolithToneStackVoicing);
    power.setParameters(wdf::monolithPowerVoicing);
    power.setHfDrive(0.5);
}

void MonolithAmpEngine::Channel::prepare(double rate)
{
    stage1.prepare(rate);
    stage2.prepare(rate);
    stage3.prepare(rate);
    toneStack.prepare(rate);
    power.prepare(rate);
    outputHighPass.prepare(rate);
    outputHighPass.setCutoff(outputHighPassHz, outputHighPassResistance);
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

void MonolithAmpEngine::Channel::applyControls(const SampleControls& controls) noexcept
{
    // A tone knob that moved beyond the stack's tolerance re-solves it before this sample enters.
    toneStack.setTone(controls.bass, controls.middle, controls.treble);
    power.setHfDrive(controls.hfDrive);
}

double MonolithAmpEngine::Channel::process(double x, const SampleControls& controls) noexcept
{
    applyControls(controls);

    double y = stage1.process(x, headroomScale);
    y = stage2.process(y * controls.interstage.first, headroomScale);
    y = stage3.process(y * controls.interstage.second, headroomScale);
    y = finiteOrZero(toneStack.process(finiteOrZero(y)));
    y = power.process(finiteOrZero(y * controls.masterFactor));
    return outputHighPass.process(finiteOrZero(y));
}

void MonolithAmpEngine::Channel::processPair(Channel& first, Channel& second, double& x0, double& x1,
                                             const SampleControls& controls) noexcept
{
    first.applyControls(controls);
    second.applyControls(controls);

    wdf::WdfTriodeStage::processPair(first.stage1, second.stage1, x0, x1, headroomScale);
    x0 *= controls.interstage.first;
    x1 *= controls.interstage.first;
    wdf::WdfTriodeStage::processPair(first.stage2, second.stage2, x0, x1, headroomScale);
    x0 *= controls.interstage.second;
    x1 *= controls.interstage.second;
    wdf::WdfTriodeStage::processPair(first.stage3, second.stage3, x0, x1, headroomScale);

    x0 = finiteOrZero(first.toneStack.process(finiteOrZero(x0)));
    x1 = finiteOrZero(second.toneStack.process(finiteOrZero(x1)));

    x0 = finiteOrZero(x0 * controls.masterFactor);
    x1 = finiteOrZero(x1 * controls.masterFactor);
    wdf::WdfPowerStage::processPair(first.power, second.power, x0, x1);

    x0 = first.outputHighPass.process(finiteOrZero(x0));
    x1 = second.outputHighPass.process(finiteOrZero(x1));
}

MonolithAmpEngine::MonolithAmpEngine() = default;

void MonolithAmpEngine::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = usableSampleRate(spec.sampleRate);

    for (auto& channel : channels)
        channel.prepare(sampleRate);

    for (int i = 0; i < numParameters; ++i)
    {
        auto& smoother = smoothers[(size_t)i];
        smoother.reset(sampleRate, rampSeconds[(size_t)i]);
        smoother.setCurrentAndTargetValue(smootherTarget(i, parameters[(size_t)i]));
    }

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

    const double preampTaperSpan = wdf::preampTaperSpan();
    const double masterLawSpan = wdf::WdfPowerStage::masterLawSpan();

    // Stereo runs both channels through each stage together; channel 1 of a mono block stays frozen.
    if (numChannels == 2)
    {
        for (size_t n = 0; n < numSamples; ++n)
        {
            const auto controls = nextControls(preampTaperSpan, masterLawSpan);
            double x0 = (double)samples[0][n];
            double x1 = (double)samples[1][n];
            Channel::processPair(channels[0], channels[1], x0, x1, controls);
            samples[0][n] = (float)x0;
            samples[1][n] = (float)x1;
        }
        return;
    }

    for (size_t n = 0; n < numSamples; ++n)
    {
        const auto controls = nextControls(preampTaperSpan, masterLawSpan);

        for (size_t c = 0; c < numChannels; ++c)
            samples[c][n] = (float)channels[c].process((double)samples[c][n], controls);
    }
}

MonolithAmpEngine::SampleControls MonolithAmpEngine::nextControls(double preampTaperSpan,
                                                                  double masterLawSpan) noexcept
{
    // The smoothers advance once per sample for all channels together, even for a block without
    // channels, so that the glides keep time with the host.
    std::array<double, numParameters> smoothed{};
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothed[i] = (double)smoothers[i].getNextValue();

    if (smoothed[gain] != knobLaws.gain)
    {
        knobLaws.gain = smoothed[gain];
        knobLaws.interstage = wdf::preampInterstageGains(smoothed[gain], preampTaperSpan);
    }
    if (smoothed[master] != knobLaws.master)
    {
        knobLaws.master = smoothed[master];
        knobLaws.masterLaw = wdf::WdfPowerStage::masterLaw(smoothed[master], masterLawSpan);
    }

    SampleControls controls;
    controls.interstage = knobLaws.interstage;
    controls.masterFactor =
        wdf::WdfPowerStage::masterFactorForLaw(knobLaws.masterLaw, smoothed[masterBypass]);
    auto unit = [](double v) { return juce::jlimit(0.0, 1.0, v); };
    controls.bass = unit(smoothed[bass]);
    controls.middle = unit(smoothed[middle]);
    controls.treble = unit(smoothed[treble]);
    controls.hfDrive = unit(smoothed[hfDrive]);
    return controls;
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
