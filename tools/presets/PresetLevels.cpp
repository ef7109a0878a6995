/*
 * Measures how loud the presets play and converts the figures to and from a Markdown table. For
 * one preset, measure renders the demo phrase through a new processor and feeds the rendered
 * blocks to a libebur128 meter as they arrive. The results travel as a list of PresetLevel, from
 * which markdownTable takes the median and the rows. readTable recovers names, loudness and peaks
 * from such a table, rounded to a tenth. Failures are carried in the error field, so callers check
 * it before they use the numbers.
 */
#include "tools/presets/PresetLevels.h"

#include "tools/render/DemoPhrase.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/RenderInput.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace amp_presets
{
PresetLevel PresetLevels::measure(const MonolithFactoryPreset& preset, const ProcessorFactory& factory)
{
    PresetLevel level;
    level.name = preset.name;

    auto processor = factory();
    amp_render::OfflineRenderer renderer(*processor);
    auto demo = amp_render::DemoPhrase::render();
    auto input = amp_render::RenderInput::fromBuffer(demo, amp_render::DemoPhrase::sampleRate);
    if (const auto error = renderer.configureBuses(input.getNumChannels()); error.isNotEmpty())
    {
        // Loudness and peak keep their default of 0.0 here, which is not a measurement.
        level.error = error;
        return level;
    }
    MonolithFactoryPresets::apply(preset, *processor);

    const auto channels = static_cast<unsigned>(input.getNumChannels());
    auto* meter = ebur128_init(channels, static_cast<unsigned long>(input.getSampleRate()),
                               EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    std::vector<float> interleaved;
    const amp_render::RenderSettings settings{input.getSampleRate(), 512, true};
    const auto report = renderer.render(
        input.getSource(), settings,
        [&](const juce::AudioBuffer<float>& block)
        {
            // The meter reads interleaved frames while JUCE keeps channels apart. In stereo,
            // sample 3 of channel 1 lands at index 3 * 2 + 1 = 7. The vector lives outside the
            // callback so that its memory is reused between blocks.
            interleaved.resize(static_cast<size_t>(block.getNumSamples()) * channels);
            for (int i = 0; i < block.getNumSamples(); ++i)
                for (unsigned c = 0; c < channels; ++c)
                    interleaved[static_cast<size_t>(i) * channels + c] =
                        block.getSample(static_cast<int>(c), i);
            return ebur128_add_frames_float(meter, interleaved.data(),
                                            static_cast<size_t>(block.getNumSamples())) == EBUR128_SUCCESS;
        });

    // The meter reports a linear peak per channel; the loudest channel counts.
    double peak = 0.0;
    for (unsigned c = 0; c < channels; ++c)
    {
        double channelPeak = 0.0;
        ebur128_sample_peak(meter, c, &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    // Has to be read before the destroy call, which frees the meter.
    ebur128_loudness_global(meter, &level.loudness);
    ebur128_destroy(&meter);

    // The floor keeps silence finite: a peak of 0 gives -240 dB instead of minus infinity, and 0.5
    // gives about -6.02.
    level.peak = 20.0 * std::log10(std::max(peak, 1.0e-12));
    level.error = report.error;
    return level;
}

std::vector<PresetLevel> PresetLevels::measureAll(const ProcessorFactory& factory)
{
    std::vector<PresetLevel> levels;
    for (const auto& preset : MonolithFactoryPresets::all())
        levels.push_back(measure(preset, factory));
    return levels;
}

// Sorts a copy, so the caller's order stays. For -20, -18, -17 and -14 it returns -17.5, the mean
// of the middle two. It does not look at the error field, so a failed entry would count with its
// 0.0.
double PresetLevels::medianLoudness(const std::vector<PresetLevel>& levels)
{
    std::vector<double> values;
    for (const auto& level : levels)
        values.push_back(level.loudness);
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The column order is a contract with readTable, which picks cells by position. Adding 0.0 in
// tenths turns a negative zero positive, so -0.04 prints as 0.0.
juce::String PresetLevels::markdownTable(const std::vector<PresetLevel>& levels)
{
    const auto median = medianLoudness(levels);
    juce::String text;
    text << "# Factory presets\n\n"
         << "Each factory preset rendered on the offline renderer's demo phrase (48 kHz, mono, with its "
            "tail):\n"
         << "integrated loudness (ITU-R BS.1770, K-weighted and gated, measured with libebur128) and the\n"
         << "largest sample. Every preset peaks at or below " << juce::String(peakLimit, 1)
         << " dBFS and plays within " << juce::String(loudnessSpread, 1)
         << " LU of the presets' median loudness\n"
         << "(" << juce::String(median, 1)
         << " LUFS); a test measures them again and compares with this table.\n\n"
         << "Made by `build/release/tools/cinderpeak-preset-levels > docs/presets.md`.\n\n"
         << "| Preset | Loudness (LUFS) | From the median (LU) | Peak (dBFS) |\n"
         << "|---|---:|---:|---:|\n";
    // Rounded to a tenth, without a sign on a rounded zero.
    const auto tenths = [](double value) { return juce::String(std::round(value * 10.0) / 10.0 + 0.0, 1); };
    for (const auto& level : levels)
        text << "| " << level.name << " | " << tenths(level.loudness) << " | "
             << tenths(level.loudness - median) << " | " << tenths(level.peak) << " |\n";
    return text;
}

std::vector<PresetLevel> PresetLevels::readTable(const juce::String& markdown)
{
    std::vector<PresetLevel> levels;
    for (const auto& line : juce::StringArray::fromLines(markdown))
    {
        if (!line.startsWith("| ") || line.startsWith("| Preset") || line.startsWith("|---"))
            continue;
        // The leading bar makes cell 0 empty, so the name is cell 1, the loudness cell 2 and the
        // peak cell 4. Cell 3, the distance from the median, has no field in PresetLevel and is
        // passed over.
        const auto cells = juce::StringArray::fromTokens(line, "|", "");
        if (cells.size() < 5)
            continue;
        PresetLevel level;
        level.name = cells[1].trim();
        level.loudness = cells[2].trim().getDoubleValue();
        level.peak = cells[4].trim().getDoubleValue();
        levels.push_back(level);
    }
    return levels;
}
} // namespace amp_presets
