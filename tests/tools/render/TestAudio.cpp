/*
 * Makes test tones, reads rendered WAV files back and measures them. The level and pitch
 * measurements take a span in seconds, which one shared helper turns into a clamped sample range
 * before the samples are looked at. Levels pass through a common decibel conversion with a floor,
 * so silence still gives a finite number.
 */
#include "TestAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Returns the first sample and the length. At 48000 Hz, 0.5 to 1.0 s of a 36000-sample buffer
// gives 24000 and 12000, as the end is cut to the buffer. An end before the start gives length 0,
// because the first sample is the lower limit of the last.
std::pair<int, int> rangeOf(const juce::AudioBuffer<float>& audio, double sampleRate, double start,
                            double end)
{
    const auto first = juce::jlimit(0, audio.getNumSamples(), static_cast<int>(start * sampleRate));
    const auto last = juce::jlimit(first, audio.getNumSamples(), static_cast<int>(end * sampleRate));
    return {first, last - first};
}

// Walks the RIFF chunks to the `fmt ` chunk; JUCE's reader does not tell which tag it found.
int formatTagOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return -1;

    const auto* data = static_cast<const char*>(bytes.getData());
    // Chunks start after the 12-byte RIFF/WAVE header. Ten bytes must remain: four of ID, four of
    // size and the two of the tag.
    for (size_t position = 12; position + 10 <= bytes.getSize();)
    {
        if (std::memcmp(data + position, "fmt ", 4) == 0)
            return juce::ByteOrder::littleEndianShort(data + position + 8);

        const auto size = juce::ByteOrder::littleEndianInt(data + position + 4);
        // Chunk data is padded to an even length that the size field leaves out: a 5-byte chunk
        // takes 8 + 5 + 1 = 14 bytes.
        position += 8 + size + (size & 1);
    }
    return -1;
}

// The floor of 1e-12 makes silence -240 dB instead of minus infinity.
double toDecibels(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-12));
}
} // namespace

// Channel n, counted from 0, runs at n + 1 times the frequency: 440 Hz gives 440 in the first and
// 880 in the second.
juce::AudioBuffer<float> TestAudio::sine(int numChannels, int numSamples, double sampleRate, double frequency)
{
    juce::AudioBuffer<float> audio(numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample(channel, i,
                            static_cast<float>(0.25 * std::sin(juce::MathConstants<double>::twoPi *
                                                               frequency * (channel + 1) * i / sampleRate)));
    return audio;
}

TestAudio::WavContents TestAudio::readWav(const juce::File& file)
{
    WavContents contents;
    // The released stream belongs to the reader from here on; the final true has it deleted if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return contents;

    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = static_cast<int>(reader->bitsPerSample);
    contents.usesFloatingPoint = reader->usesFloatingPointData;
    contents.formatTag = formatTagOf(file);
    contents.audio.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    // Set last, so ok stays false unless the samples themselves were read.
    contents.ok = reader->read(&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    return contents;
}

double TestAudio::peakDecibels(const juce::AudioBuffer<float>& audio, double sampleRate, double start,
                               double end)
{
    const auto [first, length] = rangeOf(audio, sampleRate, start, end);
    return toDecibels(audio.getMagnitude(first, length));
}

// Averages power, not level, across channels: RMS values of 0.3 and 0.4 give sqrt((0.09 + 0.16) /
// 2) = 0.354, about -9 dB.
double TestAudio::rmsDecibels(const juce::AudioBuffer<float>& audio, double sampleRate, double start,
                              double end)
{
    const auto [first, length] = rangeOf(audio, sampleRate, start, end);
    double sum = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        sum += std::pow(audio.getRMSLevel(channel, first, length), 2.0);
    return toDecibels(std::sqrt(sum / audio.getNumChannels()));
}

double TestAudio::pitchOf(const juce::AudioBuffer<float>& audio, double sampleRate, double start, double end)
{
    const auto [first, length] = rangeOf(audio, sampleRate, start, end);
    const auto* samples = audio.getReadPointer(0, first);
    // Searches periods from 1500 Hz down to 50 Hz, which is lags 32 to 960 at 48000 Hz. The range
    // must hold at least twice the shortest lag, and 1920 samples to reach 50 Hz.
    const auto shortestLag = static_cast<int>(sampleRate / 1500.0);
    const auto longestLag = std::min(length / 2, static_cast<int>(sampleRate / 50.0));

    // Normalised by the overlap so that long lags are not favoured or penalised.
    std::vector<double> correlation(static_cast<size_t>(longestLag + 2), 0.0);
    // Goes one lag beyond each end, because the peak test and the refinement read both neighbours.
    for (int lag = shortestLag - 1; lag <= longestLag + 1; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < length; ++i)
            sum += static_cast<double>(samples[i]) * samples[i + lag];
        correlation[static_cast<size_t>(lag)] = sum / (length - lag);
    }

    // The first lag that comes close to the best one is the period: later ones are its multiples.
    const auto best =
        *std::max_element(correlation.begin() + shortestLag, correlation.begin() + longestLag + 1);
    auto lag = shortestLag;
    // With a period of 100 samples, lags 100, 200 and 300 score almost alike and the best may be
    // 300; the first local peak above 90% of it is 100.
    while (lag < longestLag &&
           !(correlation[static_cast<size_t>(lag)] > 0.9 * best &&
             correlation[static_cast<size_t>(lag)] >= correlation[static_cast<size_t>(lag + 1)] &&
             correlation[static_cast<size_t>(lag)] >= correlation[static_cast<size_t>(lag - 1)]))
        ++lag;

    const auto before = correlation[static_cast<size_t>(lag - 1)];
    const auto at = correlation[static_cast<size_t>(lag)];
    const auto after = correlation[static_cast<size_t>(lag + 1)];
    // Vertex of the parabola through the three points: 0.8, 1.0 and 0.9 give +0.167, so lag 100
    // becomes 100.167.
    const auto offset = 0.5 * (before - after) / (before - 2.0 * at + after);
    return sampleRate / (lag + offset);
}

// Comparing bytes tells 0.0 from -0.0 and accepts identical NaNs. The sizes are checked first so
// that memcmp stays inside both buffers.
bool TestAudio::sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;
    return true;
}
