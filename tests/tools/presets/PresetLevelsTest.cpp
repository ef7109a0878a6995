// The factory presets' levels on the demo phrase, measured again: each keeps the peak and loudness
// limits, and docs/presets.md still says what they are, so a voicing change that moves them fails here.
#include "tools/presets/PresetLevels.h"
#include "plugin/MonolithFactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using amp_presets::PresetLevels;

std::unique_ptr<juce::AudioProcessor> createProcessor()
{
    return std::unique_ptr<juce::AudioProcessor>(createPluginFilter());
}

TEST(PresetLevelsTest, EveryPresetKeepsTheLimitsAndTheRecordedFigures)
{
    const auto levels = PresetLevels::measureAll(createProcessor);
    const auto median = PresetLevels::medianLoudness(levels);
    const auto recorded =
        PresetLevels::readTable(juce::File(CINDERPEAK_SOURCE_DIR "/docs/presets.md").loadFileAsString());
    ASSERT_EQ(levels.size(), MonolithFactoryPresets::all().size());
    ASSERT_EQ(recorded.size(), levels.size()) << "docs/presets.md lists another set of presets";

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& level = levels[i];
        SCOPED_TRACE(level.name);
        ASSERT_TRUE(level.error.isEmpty()) << level.error;
        EXPECT_LE(level.peak, PresetLevels::peakLimit);
        EXPECT_LE(std::abs(level.loudness - median), PresetLevels::loudnessSpread);

        // The table rounds to 0.1: within 0.1 LU and dB of it, with the rounding's half step.
        EXPECT_EQ(recorded[i].name, level.name);
        EXPECT_NEAR(recorded[i].loudness, level.loudness, 0.15);
        EXPECT_NEAR(recorded[i].peak, level.peak, 0.15);
    }
}
} // namespace
