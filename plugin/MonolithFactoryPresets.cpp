/*
 * Holds a constant table of named sounds and puts one onto a processor. An entry lists just the
 * parameters it moves from their defaults, and valueOf fills in the rest, so a preset always
 * describes a complete setting. A caller gets an entry from all or find and hands it to apply,
 * which asks valueOf about each ranged parameter in turn. Entries point into the table and are
 * never copied.
 */
#include "plugin/MonolithFactoryPresets.h"

#include "plugin/MonolithParameterIDs.h"
#include "processor/ParameterIDs.h"

namespace
{
namespace ids = MonolithParameterIDs;
namespace common = amp_ui::ParameterIDs;

// Stock cabinet choices, by their index in the stock boxes.
constexpr float openCeramic = 0.0f, openAlnico = 1.0f, closedHeavy = 2.0f;
// Oversampling choices.
constexpr float eightTimes = 2.0f;

// Each preset's output level brings it to the others' loudness on the demo phrase (docs/presets.md,
// measured by cinderpeak-preset-levels).
const std::vector<MonolithFactoryPreset> presets{
    {"Edge of Break-up",
     {{ids::gain, 3.0f},
      {ids::bass, 5.0f},
      {ids::middle, 6.0f},
      {ids::treble, 6.5f},
      {ids::hfDrive, 4.0f},
      {ids::master, 5.0f},
      {common::irAStock, openAlnico},
      {common::outputLevel, -9.2f}}},
    {"Classic Crunch",
     {{ids::gain, 5.5f},
      {ids::bass, 5.5f},
      {ids::middle, 6.5f},
      {ids::treble, 6.0f},
      {ids::hfDrive, 5.0f},
      {common::outputLevel, -13.2f}}},
    {"Tight Rhythm",
     {{ids::gain, 7.5f},
      {ids::bass, 4.5f},
      {ids::middle, 5.5f},
      {ids::treble, 6.5f},
      {ids::hfDrive, 6.0f},
      {common::gateThreshold, -60.0f},
      {common::postHpf, 140.0f},
      {common::outputLevel, -14.6f}}},
    {"Saturated Lead",
     {{ids::gain, 8.5f},
      {ids::bass, 5.0f},
      {ids::middle, 7.5f},
      {ids::treble, 5.5f},
      {ids::hfDrive, 8.5f},
      {ids::master, 6.5f},
      {common::gateThreshold, -65.0f},
      {common::osFactor, eightTimes},
      {common::postLpf, 9000.0f},
      {common::outputLevel, -16.4f}}},
    {"Doom",
     {{ids::gain, 9.0f},
      {ids::bass, 8.0f},
      {ids::middle, 3.5f},
      {ids::treble, 4.5f},
      {ids::hfDrive, 6.0f},
      {ids::masterBypass, 1.0f},
      {common::postHpf, 50.0f},
      {common::postLpf, 7000.0f},
      {common::outputLevel, -15.5f}}},
    {"Clean-ish",
     {{ids::gain, 1.5f},
      {ids::bass, 5.5f},
      {ids::middle, 5.0f},
      {ids::treble, 6.5f},
      {ids::hfDrive, 2.5f},
      {ids::master, 4.0f},
      {common::irAStock, openCeramic},
      {common::outputLevel, -1.5f}}},
    {"Two Cabinets",
     {{ids::gain, 6.5f},
      {common::irAStock, closedHeavy},
      {common::irBStock, openAlnico},
      {common::irBlend, 0.5f},
      {common::irPhaseInvert, 1.0f},
      {common::outputLevel, -3.8f}}},
    {"Scooped",
     {{ids::gain, 8.0f},
      {ids::bass, 7.0f},
      {ids::middle, 2.5f},
      {ids::treble, 7.0f},
      {ids::hfDrive, 7.0f},
      {common::gateThreshold, -55.0f},
      {common::postHpf, 110.0f},
      {common::outputLevel, -14.8f}}},
};
} // namespace

// The table is filled during static initialisation, so another static object's constructor must
// not rely on it.
const std::vector<MonolithFactoryPreset>& MonolithFactoryPresets::all()
{
    return presets;
}

// The match is exact and case-sensitive: "Doom" is found, "doom" gives nullptr. The pointer leads
// into the table, so the caller must not delete it.
const MonolithFactoryPreset* MonolithFactoryPresets::find(const juce::String& name)
{
    for (const auto& preset : presets)
        if (name == preset.name)
            return &preset;
    return nullptr;
}

// The result is in the parameter's own units, not 0..1. Were an id listed twice in a preset, the
// first entry would win.
float MonolithFactoryPresets::valueOf(const MonolithFactoryPreset& preset,
                                      const juce::RangedAudioParameter& parameter)
{
    for (const auto& value : preset.values)
        if (parameter.getParameterID() == value.id)
            return value.value;
    // JUCE keeps defaults normalised to 0..1, hence the conversion. "Classic Crunch" lists no
    // master, for example, so master comes back as its default, 6.
    return parameter.convertFrom0to1(parameter.getDefaultValue());
}

// Walks the processor's parameters rather than the preset's list, so that nothing from an earlier
// preset lingers: "Classic Crunch" after "Doom" also switches the master bypass off again. An id
// in the table that no parameter carries has no effect, and parameters that are not ranged are
// left alone.
void MonolithFactoryPresets::apply(const MonolithFactoryPreset& preset, juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ranged->setValueNotifyingHost(ranged->convertTo0to1(valueOf(preset, *ranged)));
}
