#pragma once

#include "dsp/cabinet/DualIRLoader.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace amp_ui
{
// The text of a cabinet slot's status line: what the slot plays and the rate of its source, or, while
// a refusal of the slot's last requested file stands, why that file cannot be used and what plays
// instead.
struct CabinetStatusText
{
    // "IR A: 1x12 Open Ceramic (48000 Hz)", or "IR A: cannot use 'x.mp3' (not a WAV file), playing
    // 4x12 Closed Heavy".
    static juce::String make(const char* prefix, const juce::String& playingName, int sourceRate,
                             const std::optional<amp_dsp::DualIRLoader::Refusal>& refusal);

    // Why a file was refused, in the words the status line uses; empty for a source that decoded or a
    // load that was given up.
    static juce::String describe(amp_dsp::IRDecodeResult reason);
};
} // namespace amp_ui
