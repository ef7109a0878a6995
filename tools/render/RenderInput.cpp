/*
 * Builds the audio source for a render from a WAV file or from a buffer in memory, so that later
 * code can treat both alike. A file passes the opening, format and channel checks in turn, and the
 * first failure yields an input with no source, only an error.
 */
#include "tools/render/RenderInput.h"

#include "tools/render/ReadableFile.h"

#include "dsp/cabinet/StrictWavReader.h"

namespace amp_render
{
RenderInput RenderInput::fromWavFile(const juce::File& file)
{
    const auto name = file.getFullPathName();
    auto opened = ReadableFile::open(file, maxFileBytes, "input file", "WAV file");
    if (opened.source == nullptr)
        return failure(opened.error);

    amp_dsp::StrictWavReader::Format format;
    if (!amp_dsp::StrictWavReader::readFormat(*opened.source, format))
        return failure(name + " is not a WAV file the renderer can read");

    if (format.numChannels > maxChannels)
        return failure(name + " has " + juce::String(format.numChannels) +
                       " channels; only mono and stereo files can be rendered");

    RenderInput input;
    input.sampleRate = format.sampleRate;
    input.numChannels = format.numChannels;
    input.path = name;
    auto source = std::make_unique<WavFileAudioSource>(std::move(opened.source), format);
    // The plain pointer is taken before ownership passes to the base-class pointer. It stays valid
    // when the input is moved, because the object on the heap stays where it is.
    input.file = source.get();
    input.source = std::move(source);
    return input;
}

RenderInput RenderInput::fromBuffer(juce::AudioBuffer<float>& audio, double sampleRate)
{
    RenderInput input;
    input.sampleRate = sampleRate;
    input.numChannels = audio.getNumChannels();
    // true copies the samples and false leaves looping off. file stays null, so getReadError() has
    // nothing to report for this input.
    input.source = std::make_unique<juce::MemoryAudioSource>(audio, true, false);
    return input;
}

juce::String RenderInput::getReadError() const
{
    if (file == nullptr || !file->hasFailedToRead())
        return {};
    return "could not read the input file " + path + " to its end; it was changed during the render";
}

RenderInput RenderInput::failure(const juce::String& reason)
{
    RenderInput input;
    input.error = reason;
    return input;
}
} // namespace amp_render
