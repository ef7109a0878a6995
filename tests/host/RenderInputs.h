#pragma once

#include <juce_core/juce_core.h>

namespace host_checks
{
// Writes the files that renders of both builds start from, once, on one machine, so that neither
// build's own arithmetic goes into its input:
//
//   cinderpeak_vst3_host --write-render-inputs FOLDER
//
// FOLDER/phrase.wav: the demo phrase's opening, mono, 32-bit float at the host's rate;
// FOLDER/user-cabinet.wav: a cabinet file of a user's, mono, 24-bit at 44.1 kHz, so that loading it
// converts its rate.
class RenderInputs
{
public:
    static constexpr double phraseSeconds = 2.5; // the single notes and the first power chord
    static constexpr double cabinetSampleRate = 44100.0;
    static constexpr int cabinetLength = 4096;
    static constexpr const char* phraseFileName = "phrase.wav";
    static constexpr const char* cabinetFileName = "user-cabinet.wav";

    // args: "--write-render-inputs" and the folder.
    static int run(const juce::StringArray& args);
};
} // namespace host_checks
