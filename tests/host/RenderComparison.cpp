/*
 * Reads two WAV files, finds the widest gap between samples at the same position and judges it
 * against a tolerance from the command line. The steps in run depend on their order: arguments are
 * checked before files are read, and the shapes are compared before largestDifference, which takes
 * its bounds from the first buffer and indexes the second with them. The exit code tells a
 * malformed command from a read error, a shape mismatch or a verdict that went against the files.
 */
#include "RenderComparison.h"

#include "WavFiles.h"

#include <cmath>
#include <iostream>

namespace host_checks
{
namespace
{
struct Difference
{
    double largest = 0.0;
    int channel = 0;
    int sample = 0;
    double peak = 0.0; // the loudest sample of either file, for scale
};

Difference largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference difference;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double x = a.getSample(channel, i);
            const double y = b.getSample(channel, i);
            // A NaN compares false with everything: it counts as the largest difference there is.
            const auto gap = std::isfinite(x) && std::isfinite(y) ? std::abs(x - y) : HUGE_VAL;
            // The strict comparison keeps the earliest position when several gaps tie. The whole
            // struct is replaced here, so the peak found so far has to be carried over.
            if (gap > difference.largest)
                difference = {gap, channel, i, difference.peak};
            difference.peak = juce::jmax(difference.peak, std::abs(x), std::abs(y));
        }
    return difference;
}

juce::String describeShape(const WavFiles::Audio& audio)
{
    return juce::String(audio.samples.getNumChannels()) + " channels, " +
           juce::String(audio.samples.getNumSamples()) + " samples at " + juce::String(audio.sampleRate) +
           " Hz";
}
} // namespace

int RenderComparison::run(const juce::StringArray& args)
{
    // Text that is not a number converts to 0, so the tolerance test below rejects it together
    // with zero and negative values.
    const auto tolerance = args.size() == 5 ? args[4].getDoubleValue() : 0.0;
    const bool within = args.size() == 5 && args[3] == "--within";
    const bool beyond = args.size() == 5 && args[3] == "--beyond";
    if (args[0] != "--compare" || (!within && !beyond) || !(tolerance > 0.0))
    {
        std::cerr << "usage: cinderpeak_vst3_host --compare A.wav B.wav (--within | --beyond) TOLERANCE"
                  << std::endl;
        return exitBadCommandLine;
    }

    WavFiles::Audio a, b;
    for (auto [file, audio] : {std::pair{args[1], &a}, std::pair{args[2], &b}})
        if (const auto error =
                WavFiles::read(juce::File::getCurrentWorkingDirectory().getChildFile(file), *audio);
            error.isNotEmpty())
        {
            std::cerr << "compare: " << error.toStdString() << std::endl;
            return exitFailed;
        }

    // Comparing the descriptions covers channel count, length and rate at once, and both texts are
    // then ready for the message.
    if (describeShape(a) != describeShape(b))
    {
        std::cout << "compare: the files differ in shape: " << describeShape(a).toStdString() << " and "
                  << describeShape(b).toStdString() << std::endl;
        return exitFailed;
    }

    const auto difference = largestDifference(a.samples, b.samples);
    // The two modes are exact opposites: a gap equal to the tolerance passes --within and fails
    // --beyond.
    const bool passes = within ? difference.largest <= tolerance : difference.largest > tolerance;
    std::cout << "compare: largest difference " << juce::String(difference.largest, 3, true).toStdString()
              << " (channel " << difference.channel << ", sample " << difference.sample << "; peak "
              << juce::String(difference.peak, 3).toStdString() << "), " << (passes ? "" : "not ")
              << (within ? "within " : "beyond ") << args[4].toStdString() << std::endl;
    return passes ? exitOk : exitFailed;
}
} // namespace host_checks
