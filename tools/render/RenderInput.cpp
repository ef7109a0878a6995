#include "tools/render/RenderInput.h"

namespace amp_render
{
RenderInput RenderInput::fromWavFile(const juce::File& file)
{
    const auto name = file.getFullPathName();

    if (file.isDirectory())
        return failure(name + " is a folder, not a WAV file");

    if (!file.existsAsFile())
        return failure("cannot find the input file " + name);

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return failure("cannot read the input file " + name);

    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return failure(name + " is not a WAV file");

    if (reader->numChannels > static_cast<unsigned int>(maxChannels))
        return failure(name + " has " + juce::String(reader->numChannels) +
                       " channels; only mono and stereo files can be rendered");

    RenderInput input;
    input.sampleRate = reader->sampleRate;
    input.numChannels = static_cast<int>(reader->numChannels);
    input.source = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
    return input;
}

RenderInput RenderInput::fromBuffer(juce::AudioBuffer<float>& audio, double sampleRate)
{
    RenderInput input;
    input.sampleRate = sampleRate;
    input.numChannels = audio.getNumChannels();
    input.source = std::make_unique<juce::MemoryAudioSource>(audio, true, false);
    return input;
}

RenderInput RenderInput::failure(const juce::String& reason)
{
    RenderInput input;
    input.error = reason;
    return input;
}
} // namespace amp_render
