/*
 * Records a processor's output block by block as one continuous response, and reduces two such
 * responses to a single figure for comparison.
 */
#include "ImpulseResponse.h"

#include "HostedPlugin.h"

namespace host_checks
{
std::vector<float> impulseResponseOf(juce::AudioProcessor& instance)
{
    constexpr int length = 8 * testBlockSize;
    juce::AudioBuffer<float> buffer(2, testBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> response;
    for (int start = 0; start < length; start += testBlockSize)
    {
        // processBlock leaves its output in this buffer, so without clearing, each block's output
        // would become the next one's input.
        buffer.clear();
        if (start == 0)
        {
            buffer.setSample(0, 0, 1.0f);
            buffer.setSample(1, 0, 1.0f);
        }
        instance.processBlock(buffer, midi);
        response.insert(response.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + testBlockSize);
    }
    return response;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    // Different lengths start at 1.0e9, which ordinary sample differences cannot exceed; two empty
    // responses give 0.
    double largest = a.size() == b.size() ? 0.0 : 1.0e9;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = juce::jmax(largest, std::abs(double(a[i]) - double(b[i])));
    return largest;
}
} // namespace host_checks
