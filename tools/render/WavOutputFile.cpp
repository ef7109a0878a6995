#include "tools/render/WavOutputFile.h"

namespace amp_render
{
WavOutputFile::WavOutputFile(const juce::File& targetFile, double sampleRate, int numChannels,
                             SampleFormat sampleFormat)
    : target(targetFile), format(sampleFormat), temporary(targetFile, juce::TemporaryFile::useHiddenFile)
{
    if (target.isDirectory())
    {
        error = target.getFullPathName() + " is a folder";
        return;
    }

    if (!target.getParentDirectory().isDirectory())
    {
        error = "the output folder " + target.getParentDirectory().getFullPathName() + " does not exist";
        return;
    }

    // JUCE's WAV writer stores 32 bits as IEEE floats, copied bit for bit from the buffer; for mono
    // and stereo it writes a plain `fmt ` chunk, so the format tag is 1 (PCM) or 3 (IEEE float).
    auto stream = temporary.getFile().createOutputStream();
    if (stream != nullptr)
        writer.reset(juce::WavAudioFormat().createWriterFor(
            stream.get(), sampleRate, static_cast<unsigned int>(numChannels), bitsPerSample(format), {}, 0));

    // The writer owns the stream once it exists; otherwise the stream is ours to close.
    if (writer != nullptr)
        stream.release();
    else
        error = "cannot write in the folder " + target.getParentDirectory().getFullPathName();
}

bool WavOutputFile::write(const juce::AudioBuffer<float>& block)
{
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(block, 0, block.getNumSamples()))
    {
        error = "cannot write " + temporary.getFile().getFullPathName();
        return false;
    }

    return true;
}

juce::String WavOutputFile::commit()
{
    if (error.isNotEmpty())
        return error;

    // Closing the writer completes the WAV header.
    writer.reset();

    if (!temporary.overwriteTargetFileWithTemporary())
        error = "cannot replace " + target.getFullPathName();

    return error;
}
} // namespace amp_render
