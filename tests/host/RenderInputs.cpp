/*
 * Generates a short guitar phrase and a synthetic cabinet response and writes them as WAV files
 * into one folder. Both signals are computed without any plug-in, and the cabinet is written
 * twice, under a plain name and under a non-ASCII path. An error text is handed along through run:
 * while it is empty the next step goes ahead, and the first failure skips the remaining writes and
 * sets the exit code.
 */
#include "RenderInputs.h"

#include "WavFiles.h"

#include "tools/render/DemoPhrase.h"

#include <cmath>
#include <iostream>

namespace host_checks
{
namespace
{
constexpr int cabinetBitsPerSample = 24;
constexpr int phraseBitsPerSample = 32;

juce::AudioBuffer<float> phraseOpening()
{
    const auto phrase = amp_render::DemoPhrase::render();
    // Length in samples: at 48 kHz, for example, 2.5 seconds give 120000. The rendered phrase must
    // be at least this long, since the copy below takes that many samples from it.
    const auto length = static_cast<int>(RenderInputs::phraseSeconds * amp_render::DemoPhrase::sampleRate);
    juce::AudioBuffer<float> opening(1, length);
    opening.copyFrom(0, 0, phrase, 0, 0, length);
    return opening;
}

// A speaker's answer in outline: a decaying noise burst through two resonances, unlike any of the
// built-in cabinets.
juce::AudioBuffer<float> userCabinet()
{
    juce::AudioBuffer<float> response(1, RenderInputs::cabinetLength);
    // The fixed seed repeats the same noise on each call, so both cabinet files get the same
    // samples.
    juce::Random random(20270104);
    juce::IIRFilter low, high;
    low.setCoefficients(juce::IIRCoefficients::makeBandPass(RenderInputs::cabinetSampleRate, 180.0, 2.0));
    high.setCoefficients(juce::IIRCoefficients::makeBandPass(RenderInputs::cabinetSampleRate, 2500.0, 1.2));

    for (int i = 0; i < response.getNumSamples(); ++i)
    {
        // The noise lies between -1 and 1, and its envelope falls to about 0.00004 at the last of
        // the 4096 samples, so the response ends without an audible cut.
        const auto noise = (random.nextFloat() * 2.0f - 1.0f) * std::exp(-0.0025f * static_cast<float>(i));
        response.setSample(
            0, i, 0.6f * low.processSingleSampleRaw(noise) + 0.4f * high.processSingleSampleRaw(noise));
    }
    // Unit energy: a loud input comes out about as loud as through the built-in cabinets.
    float energy = 0.0f;
    for (int i = 0; i < response.getNumSamples(); ++i)
        energy += response.getSample(0, i) * response.getSample(0, i);
    // An energy of 4, for example, gives a gain of 0.5. With the squares adding up to 1, no sample
    // can exceed 1 in magnitude, so the 24-bit file does not clip.
    response.applyGain(1.0f / std::sqrt(energy));
    return response;
}
} // namespace

int RenderInputs::run(const juce::StringArray& args)
{
    if (args.size() != 2)
    {
        std::cerr << "usage: cinderpeak_vst3_host --write-render-inputs FOLDER" << std::endl;
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
    auto error =
        folder.createDirectory().wasOk() ? juce::String() : "cannot create " + folder.getFullPathName();
    if (error.isEmpty())
        error = WavFiles::write(folder.getChildFile(phraseFileName), phraseOpening(),
                                amp_render::DemoPhrase::sampleRate, phraseBitsPerSample);
    for (const auto* name : {cabinetFileName, nonAsciiCabinetPath})
    {
        // The non-ASCII path is stored as UTF-8 bytes and must be decoded as such; it also names a
        // subfolder, which has to exist before the file is written.
        const auto file = folder.getChildFile(juce::String::fromUTF8(name));
        if (error.isEmpty() && !file.getParentDirectory().createDirectory())
            error = "cannot create " + file.getParentDirectory().getFullPathName();
        if (error.isEmpty())
            error = WavFiles::write(file, userCabinet(), cabinetSampleRate, cabinetBitsPerSample);
    }

    if (error.isNotEmpty())
    {
        std::cerr << "render inputs: " << error.toStdString() << std::endl;
        return 1;
    }
    std::cout << "render inputs: wrote " << folder.getFullPathName().toStdString() << std::endl;
    return 0;
}
} // namespace host_checks
