#include "dsp/cabinet/ImpulseResponsePreparation.h"

#include "dsp/cabinet/MemoryByteSource.h"
#include "dsp/cabinet/RegularFileSource.h"
#include "dsp/cabinet/StockCabinet.h"
#include "dsp/cabinet/StrictWavReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace amp_dsp
{
namespace
{
// The 64 kernel weights for one output position, indexed by source offset k - n + 31. A tap whose
// distance reaches the window's edge weighs nothing.
class KernelWeights
{
public:
    explicit KernelWeights(double cutoffToUse)
        : cutoff(cutoffToUse), norm(1.0 / besselI0(ResamplerKernel::kaiserBeta))
    {
    }

    void compute(double fraction, double* weights) const
    {
        constexpr int half = ResamplerKernel::halfTaps;
        for (int offset = -(half - 1); offset <= half; ++offset)
            weights[offset + half - 1] = weightAt(fraction - offset);
    }

private:
    double weightAt(double x) const
    {
        const double u = x / ResamplerKernel::halfTaps;
        if (std::abs(u) >= 1.0)
            return 0.0;

        const double a = juce::MathConstants<double>::pi * cutoff * x;
        const double sinc = std::abs(a) < 1.0e-12 ? 1.0 : std::sin(a) / a;
        const double window =
            besselI0(ResamplerKernel::kaiserBeta * std::sqrt(std::max(0.0, 1.0 - u * u))) * norm;
        return window * sinc;
    }

    double cutoff;
    double norm;
};

// For a rational rate step the fractional source position repeats every few output samples (every
// 160 from 44.1 to 48 kHz), so the kernels of one period are computed once and looked up. Returns
// the period, or 0 when there is none short enough.
int findKernelPeriod(double ratio)
{
    constexpr int maxPeriod = 4096;
    for (int period = 1; period <= maxPeriod; ++period)
    {
        const double step = period / ratio;
        if (std::abs(step - std::round(step)) < 1.0e-9)
            return period;
    }
    return 0;
}

// Kernels by output index modulo the period, each computed on first use. An entry is only reused
// for the same fractional position as the one it was computed for, so that rounding in j / ratio
// (a position just below a whole sample, say) never picks a neighbouring kernel.
class KernelCache
{
public:
    KernelCache(const KernelWeights& weightsToUse, int periodToUse)
        : weights(weightsToUse), period(periodToUse), fractions((size_t)periodToUse, -1.0),
          table((size_t)periodToUse * numTaps)
    {
    }

    const double* kernelFor(int outputIndex, double fraction, double* scratch)
    {
        if (period == 0)
        {
            weights.compute(fraction, scratch);
            return scratch;
        }

        const auto slot = (size_t)(outputIndex % period);
        double* entry = table.data() + slot * numTaps;
        if (fractions[slot] == fraction)
            return entry;
        if (fractions[slot] < 0.0)
        {
            weights.compute(fraction, entry);
            fractions[slot] = fraction;
            return entry;
        }
        if (isSameKernel(fractions[slot], fraction))
            return entry;

        weights.compute(fraction, scratch);
        return scratch;
    }

    static constexpr int numTaps = 2 * ResamplerKernel::halfTaps;

private:
    // Positions a hair apart share a kernel, except that a position exactly on a source sample
    // leaves out the tap at the window's far edge (x = -32), which any later position takes in.
    static bool isSameKernel(double cached, double fraction)
    {
        return std::abs(cached - fraction) < 1.0e-9 && (cached == 0.0) == (fraction == 0.0);
    }

    const KernelWeights& weights;
    int period;
    std::vector<double> fractions;
    std::vector<double> table;
};

// Output samples converted between two looks at the stop check.
constexpr int stopCheckInterval = 4096;

void removeDcOffset(juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        double sum = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += samples[i];

        const auto mean = (float)(sum / buffer.getNumSamples());
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] -= mean;
    }
}
} // namespace

namespace
{
IRDecodeResult refusalOfFile(RegularFileSource::Refusal refusal)
{
    using Refusal = RegularFileSource::Refusal;
    switch (refusal)
    {
    case Refusal::missing:
        return IRDecodeResult::missing;
    case Refusal::folder:
    case Refusal::notRegular:
        return IRDecodeResult::notRegularFile;
    case Refusal::tooLarge:
        return IRDecodeResult::fileTooLarge;
    case Refusal::none:
    case Refusal::cannotOpen:
        break;
    }
    return IRDecodeResult::unreadable;
}

IRDecodeResult readResponse(const IRLoadRequest& request, StrictWavReader::Response& response,
                            juce::String& name, const StopCheck& shouldStop)
{
    if (request.isFile)
    {
        name = juce::File::createFileWithoutCheckingPath(request.path).getFileNameWithoutExtension();
        auto refusal = RegularFileSource::Refusal::none;
        const auto file = RegularFileSource::open(request.path.toStdString(),
                                                  ImpulseResponseLimits::maxFileBytes, &refusal);
        if (file == nullptr)
            return refusalOfFile(refusal);
        return StrictWavReader::readImpulseResponse(*file, response, shouldStop);
    }

    const auto cabinet = getStockCabinet(request.stockIndex);
    name = cabinet.name;
    MemoryByteSource bytes(cabinet.data, static_cast<std::size_t>(cabinet.size));
    return StrictWavReader::readImpulseResponse(bytes, response, shouldStop);
}
} // namespace

IRDecodeResult decodeImpulseResponse(const IRLoadRequest& request, juce::AudioBuffer<float>& buffer,
                                     double& sourceRate, juce::String& name, const StopCheck& shouldStop)
{
    StrictWavReader::Response response;
    if (const auto result = readResponse(request, response, name, shouldStop);
        result != IRDecodeResult::decoded)
        return result;

    const auto channels = static_cast<int>(response.channels.size());
    const auto length = static_cast<int>(response.channels.front().size());
    buffer.setSize(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom(channel, 0, response.channels[static_cast<size_t>(channel)].data(), length);

    sourceRate = response.sampleRate;
    return IRDecodeResult::decoded;
}

bool isPlayableResponse(const juce::AudioBuffer<float>& response) noexcept
{
    if (response.getNumChannels() == 0 || response.getNumSamples() == 0)
        return false;

    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const auto* samples = response.getReadPointer(channel);
        for (int i = 0; i < response.getNumSamples(); ++i)
            if (!std::isfinite(samples[i]))
                return false;
    }
    return true;
}

juce::AudioBuffer<float> resampleImpulseResponse(const juce::AudioBuffer<float>& input, double sourceRate,
                                                 double targetRate, const StopCheck& shouldStop)
{
    const double ratio = targetRate / sourceRate;
    if (!(sourceRate > 0.0 && targetRate > 0.0 && std::isfinite(ratio)))
        return input; // no conversion is defined between these rates

    const int inputLength = input.getNumSamples();
    const int channels = input.getNumChannels();
    const int outputLength = std::max(1, (int)std::ceil(inputLength * ratio));

    juce::AudioBuffer<float> output(channels, outputLength);
    output.clear();

    const double cutoff = std::min(ResamplerKernel::passBandFraction * ratio, 1.0);
    const double gain = (sourceRate / targetRate) * cutoff;
    const KernelWeights weights(cutoff);
    KernelCache cache(weights, findKernelPeriod(ratio));

    constexpr int half = ResamplerKernel::halfTaps;
    double scratch[KernelCache::numTaps];

    for (int j = 0; j < outputLength; ++j)
    {
        // A kernel without a short period costs 64 Bessel series per output sample: a long conversion
        // looks up now and then whether it is still wanted.
        if (j % stopCheckInterval == 0 && shouldStopNow(shouldStop))
            return {};

        const double t = j / ratio;
        const double n = std::floor(t);
        const double* kernel = cache.kernelFor(j, t - n, scratch);

        // Taps outside the source are left out, as if it were surrounded by silence.
        const auto first = (int)std::max(0.0, n - (half - 1));
        const auto last = (int)std::min(n + half, (double)(inputLength - 1));
        const int kernelOffset = first - (int)n + (half - 1);

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* source = input.getReadPointer(channel);
            double sum = 0.0;
            for (int k = first; k <= last; ++k)
                sum += kernel[k - first + kernelOffset] * source[k];
            output.setSample(channel, j, (float)(sum * gain));
        }
    }

    removeDcOffset(output);
    return output;
}

double besselI0(double x)
{
    constexpr int maxTerms = 24;
    const double halfX = x / 2.0;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= maxTerms; ++k)
    {
        term *= halfX / k;
        const double squared = term * term;
        sum += squared;
        if (squared < 1.0e-18 * sum)
            break;
    }
    return sum;
}
} // namespace amp_dsp
