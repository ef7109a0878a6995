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
// converts its rate; the same file in a folder named in Cyrillic, under a name with umlauts
// (nonAsciiCabinetPath).
class RenderInputs
{
public:
    static constexpr double phraseSeconds = 2.5; // the single notes and the first power chord
    static constexpr double cabinetSampleRate = 44100.0;
    static constexpr int cabinetLength = 4096;
    static constexpr const char* phraseFileName = "phrase.wav";
    static constexpr const char* cabinetFileName = "user-cabinet.wav";
    static constexpr const char* nonAsciiCabinetPath =
        "\xd0\x9a\xd0\xb0\xd0\xb1\xd0\xb8\xd0\xbd\xd0\xb5\xd1\x82\xd1\x8b/Kabinett-Gr\xc3\xb6\xc3\x9f"
        "e-\xc3\xbc.wav"; // UTF-8

    // args: "--write-render-inputs" and the folder.
    static int run(const juce::StringArray& args);
};
} // namespace host_checks
