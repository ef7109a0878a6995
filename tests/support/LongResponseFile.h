#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

// A two-second stereo WAV file in the temporary folder, deleted with the object: a decaying noise
// burst like a long cabinet or room response, the longest the cabinet stage plays.
class LongResponseFile
{
public:
    LongResponseFile(double rate, int bitsPerSample, int seed)
    {
        const auto length = static_cast<int>(2.0 * rate);
        juce::AudioBuffer<float> samples(2, length);
        juce::Random random(seed);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < length; ++n)
                samples.setSample(c, n, (random.nextFloat() - 0.5f) * std::exp(-(float)n / 20000.0f));

        juce::WavAudioFormat format;
        auto stream = file.getFile().createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream.get(), rate, 2, bitsPerSample, {}, 0));
        if (writer != nullptr)
        {
            stream.release(); // the writer owns it now
            written = writer->writeFromAudioSampleBuffer(samples, 0, length);
        }
    }

    juce::File getFile() const { return file.getFile(); }
    bool isWritten() const noexcept { return written; }

private:
    juce::TemporaryFile file{".wav"};
    bool written = false;
};
