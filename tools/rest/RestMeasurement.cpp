/*
 * Renders synthetic signals offline through freshly built processors and reduces each output to a
 * few figures. Each measurement gets its instances from makeProcessor, feeds them through play and
 * then scans or subtracts the returned samples. All circuit state lives in the processor, so
 * successive play calls on one instance continue a single performance, while a new instance starts
 * a new one.
 */
#include "tools/rest/RestMeasurement.h"

#include "processor/AmpPluginProcessorBase.h"
#include "processor/ParameterIDs.h"
#include "tools/render/ParameterSetter.h"
#include "tools/render/PluckedString.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace amp_rest
{
namespace
{
// Shared by makeProcessor, which sets it as the input gain, and smallSignalGain, which divides it
// out again; the two must agree or the computed gain is off.
constexpr float mostGainfulInputDb = 24.0f;

juce::String indexText(int value)
{
    return juce::String(value);
}
} // namespace

// The factory must return a non-null processor. Layout, parameters and the rest detection switch
// are all set before prepareToPlay, so preparation already sees the final configuration.
std::unique_ptr<juce::AudioProcessor> RestMeasurement::makeProcessor(const ProcessorFactory& factory,
                                                                     const Settings& settings)
{
    auto processor = factory();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    processor->setBusesLayout(layout);

    using namespace amp_ui;
    std::vector<amp_render::ParameterAssignment> assignments = {
        {ParameterIDs::inputGain, juce::String(mostGainfulInputDb)},
        {ParameterIDs::gateThreshold, "-80"},
        {ParameterIDs::osFactor, indexText(settings.factor)},
        {ParameterIDs::osMode, indexText(settings.mode)},
        {ParameterIDs::cabBypass, settings.cabinetBypassed ? "on" : "off"},
        {ParameterIDs::irAStock, indexText(settings.stockA)},
        {ParameterIDs::irBlend, juce::String(settings.blend)},
        {ParameterIDs::postHpf, "40"},
        {ParameterIDs::postLpf, "18000"},
        {ParameterIDs::outputLevel, "24"},
        {"mn_gain", "10"},
        {"mn_bass", "10"},
        {"mn_middle", "10"},
        {"mn_treble", "10"},
        {"mn_hf_drive", "10"},
        {"mn_master", "10"},
        {"mn_master_bypass", "off"},
    };
    // A non-empty report becomes an exception, so no figure is taken from settings that were only
    // partly applied.
    const auto problem = amp_render::ParameterSetter(*processor).apply(assignments);
    if (problem.isNotEmpty())
        throw std::runtime_error(problem.toStdString());

    // Measured as continuous processing plays.
    if (auto* base = dynamic_cast<amp_ui::AmpPluginProcessorBase*>(processor.get()))
        base->setRestDetectionEnabled(false);
    processor->prepareToPlay(sampleRate, blockSize);
    // The stock cabinets load on the loader's worker; a render waits for them as a host's bounce would
    // find them loaded.
    juce::Thread::sleep(300);
    return processor;
}

juce::AudioBuffer<float> RestMeasurement::loudChord(double seconds)
{
    constexpr double frequencies[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    const auto length = static_cast<int>(std::lround(seconds * sampleRate));
    juce::AudioBuffer<float> chord(2, length);
    chord.clear();
    // The fixed seed gives every call the same random starting point, keeping chords comparable
    // between cases and runs.
    juce::Random random(28);
    for (const auto frequency : frequencies)
    {
        amp_render::PluckSettings settings;
        settings.frequency = frequency;
        settings.pickHardness = 1.0;
        amp_render::PluckedString string(sampleRate, settings, random);
        for (int n = 0; n < length; ++n)
            chord.addSample(0, n, string.nextSample());
    }
    // Channel 0 alone holds the mix here, so it is scaled before being copied to channel 1. A peak
    // of 2.8 gives a gain of 0.25; a silent chord gets 0 instead of a division by zero.
    const auto peak = chord.getMagnitude(0, 0, chord.getNumSamples());
    chord.applyGain(0, 0, chord.getNumSamples(), peak > 0.0f ? 0.7f / peak : 0.0f);
    chord.copyFrom(1, 0, chord, 0, 0, chord.getNumSamples());
    return chord;
}

// Does not reset the processor, so whatever an earlier call left ringing carries into this one.
std::vector<float> RestMeasurement::play(juce::AudioProcessor& processor,
                                         const juce::AudioBuffer<float>& input, double silenceSeconds)
{
    const auto total = input.getNumSamples() + static_cast<int>(std::lround(silenceSeconds * sampleRate));
    std::vector<float> output(static_cast<size_t>(total));
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = std::min(blockSize, total - start);
        // The last block may be shorter: 432000 samples make 843 full blocks and one of 384. The
        // final argument lets the buffer keep its allocation.
        block.setSize(2, length, false, false, true);
        block.clear();
        // Only the part still covered by the input is copied. For a 48000-sample input, the block
        // starting at 47616 takes 384 samples, and its other 128 stay zero from the clear above.
        for (int c = 0; c < 2; ++c)
            if (start < input.getNumSamples())
                block.copyFrom(c, 0, input, c, start, std::min(length, input.getNumSamples() - start));
        processor.processBlock(block, midi);
        std::copy_n(block.getReadPointer(0), length, output.begin() + start);
    }
    return output;
}

RestMeasurement::Settling RestMeasurement::measureSettling(const ProcessorFactory& factory,
                                                           const Settings& settings)
{
    auto processor = makeProcessor(factory, settings);
    const auto chord = loudChord(1.0);
    const auto output = play(*processor, chord, 8.0);

    Settling settling;
    constexpr float thresholds[] = {1.0e-3f, 1.0e-5f, 1.0e-7f};
    for (size_t t = 0; t < 3; ++t)
    {
        // Scanning from the end means a late swell above the threshold still counts. `last` ends
        // one past the final loud sample: 72000 with a 48000-sample chord gives 0.5 s, and a value
        // of 8 s means the output never settled.
        auto last = output.size();
        while (last > 0 && std::abs(output[last - 1]) < thresholds[t])
            --last;
        settling.seconds[t] = (static_cast<double>(last) - chord.getNumSamples()) / sampleRate;
    }
    const auto lastSecond = output.end() - static_cast<std::ptrdiff_t>(sampleRate);
    for (auto it = lastSecond; it != output.end(); ++it)
        settling.residual = std::max(settling.residual, std::abs(*it));
    return settling;
}

float RestMeasurement::stateDifferenceAfter(const ProcessorFactory& factory, const Settings& settings,
                                            double gapSeconds)
{
    const auto chord = loudChord(1.0);
    // Scaled from a peak of 0.7 to 0.007.
    auto note = loudChord(0.3);
    note.applyGain(0.01f);
    // Each gap needs its own processor. The first play only brings up the state and its output is
    // dropped; the second returns exactly the note's length, so both results can be compared index
    // by index.
    const auto noteAfter = [&](double gap)
    {
        auto processor = makeProcessor(factory, settings);
        play(*processor, chord, gap);
        return play(*processor, note, 0.0);
    };

    const auto rested = noteAfter(12.0);
    const auto played = noteAfter(gapSeconds);
    float largest = 0.0f;
    for (size_t n = 0; n < played.size(); ++n)
        largest = std::max(largest, std::abs(played[n] - rested[n]));
    return largest;
}

double RestMeasurement::smallSignalGain(const ProcessorFactory& factory, const Settings& settings,
                                        double amplitude)
{
    // The impulse sits on the last sample of this buffer, index 96000, and play appends the
    // silence in which its response rings out.
    const auto settle = static_cast<int>(2.0 * sampleRate);
    juce::AudioBuffer<float> silence(2, settle + 1);
    silence.clear();
    auto impulse = silence;
    // 24 dB is a factor of about 15.85, so an amplitude of 1e-9 at the amplifier needs about
    // 6.3e-11 at the input.
    const auto atInput = amplitude / std::pow(10.0, mostGainfulInputDb / 20.0);
    for (int c = 0; c < 2; ++c)
        impulse.setSample(c, settle, static_cast<float>(atInput));

    // Subtracting an identical render without the impulse removes whatever the circuit puts out on
    // its own.
    auto quiet = makeProcessor(factory, settings);
    auto struck = makeProcessor(factory, settings);
    const auto without = play(*quiet, silence, 3.0);
    const auto with = play(*struck, impulse, 3.0);

    double sum = 0.0;
    for (size_t n = static_cast<size_t>(settle); n < with.size(); ++n)
        sum += std::abs(static_cast<double>(with[n]) - without[n]);
    return sum / amplitude;
}
} // namespace amp_rest
